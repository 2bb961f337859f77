/*
 * Finds the largest differences between observed and modelled values in a table of IpRecords. With
 * DORXDIFF the maxima are kept per receiver dipole, in the first record whose four electrode
 * coordinates match; otherwise there is one maximum per run. Per-receiver maxima are stored
 * rounded as written, with the run's origin. A result file read back by read_receiver_file and
 * folded in by merge_receiver_rows therefore keeps the largest over runs. receiver_file_lines
 * writes the first NDMAX records, then the old rows that matched no record.
 */
#include "obsmerge/lib/maxdiff.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/blanks.hpp"
#include "platform/textfile.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

namespace obsmerge {

using survey::present;

const std::string MAXDIFF_HEADER = "         X         Y           Vmax          IPmax";
const std::string RECEIVER_HEADER =
    "       p1x       p1y       p2x       p2y    pltptx    pltpty           Vmax            XVP            YVP"
    "          IPmax            XIP            YIP";

namespace {

const textio::Layout LINE_LAYOUT("(2F10.1,2(1X,E14.4))");
const textio::Layout ROW_LAYOUT("(4F10.1,2F10.0,8(1X,E14.5))");

// A result line may end in blanks, tabs, CRs and NULs.
constexpr std::string_view LINE_END = plat::BLANK_TAB_CR_NUL;

// Exactly twelve numbers separated by blanks or commas.
bool twelve_numbers(const std::string& line, std::array<float, 12>& v) {
    // Runs of separators give no empty tokens. A count other than twelve, a token that is not a
    // free-format real, or an infinite or NaN value refuses the line.
    std::vector<std::string> tokens;
    std::string tok;
    for (char c : line) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
            if (!tok.empty()) tokens.push_back(tok);
            tok.clear();
        } else {
            tok += c;
        }
    }
    if (!tok.empty()) tokens.push_back(tok);
    if (tokens.size() != v.size()) return false;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (!textio::is_free_number(tokens[k], textio::Target::Kind::Real)) return false;
        if (textio::read_free(tokens[k], {textio::Target(v[k])}) != textio::ReadStatus::Ok) return false;
        if (!std::isfinite(v[k])) return false;
    }
    return true;
}

// Without DOTXDIFF every source takes part; with it, only the sources listed in NTXUSE.
bool takes_part(int source, const MaxDiffOptions& opt) {
    if (!opt.DOTXDIFF) return true;
    return std::find(opt.NTXUSE.begin(), opt.NTXUSE.end(), source) != opt.NTXUSE.end();
}

// Both potentials present and of magnitude below 0.1.
bool small_potentials(float obs, float mod) {
    // Example: obs 0.05 and mod -0.02 pass; obs 0.1 fails because the bounds are strict.
    return present(obs) && present(mod) && obs > -0.1f && obs < 0.1f && mod > -0.1f && mod < 0.1f;
}

// A per-receiver maximum as the result file holds it (five significant
// digits), so that a difference found again in a later run compares equal
// to the stored one instead of exceeding its rounded copy.
float as_written(float v) {
    char buf[32];
    // Example: 0.0123456 prints as 1.2346e-02 and reads back as 0.012346, the value a later run
    // finds in the file.
    std::snprintf(buf, sizeof buf, "%.4e", static_cast<double>(v));
    return std::strtof(buf, nullptr);
}

// A difference against the largest so far: with a receiver record, its
// stored maximum (field MAXF) and the origin where that occurred (the two
// fields after it); otherwise the run's maximum RUNMAX.
void take_difference(float d, IpRecord* best, int MAXF, const MaxDiffOptions& opt, float& RUNMAX) {
    // The run maximum stays unrounded; only per-receiver values are rounded. The comparison is
    // strict, so on a tie the earlier origin stays.
    if (best == nullptr) {
        if (d > RUNMAX) RUNMAX = d;
        return;
    }
    d = as_written(d);
    if (d > (*best)(MAXF)) {
        (*best)(MAXF) = d;
        (*best)(MAXF + 1) = opt.XORIGIN;
        (*best)(MAXF + 2) = opt.YORIGIN;
    }
}

}  // namespace

int receiver_position(const std::vector<IpRecord>& table, float P1, float P1Y, float P2, float P2Y) {
    // The first record whose summed absolute offset is below 1.0 wins. The result is 1-based, 0
    // for none. Example: offsets of 0.4 in P1 and 0.5 in P2Y sum to 0.9 and match.
    for (std::size_t k = 0; k < table.size(); ++k) {
        const IpRecord& r = table[k];
        const float d = std::fabs(r(ipf::P1) - P1) + std::fabs(r(ipf::P1Y) - P1Y) + std::fabs(r(ipf::P2) - P2) +
                        std::fabs(r(ipf::P2Y) - P2Y);
        if (d < 1.0f) return static_cast<int>(k) + 1;
    }
    return 0;
}

MaxDiffResult scan_max_diff(std::vector<IpRecord>& table, const std::vector<int>& IPTXID,
                            const MaxDiffOptions& opt) {
    MaxDiffResult res;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // A record past the end of IPTXID counts as source 0.
        const int source = i < IPTXID.size() ? IPTXID[i] : 0;
        if (!takes_part(source, opt)) continue;
        // A copy, so the values read stay fixed while best writes maxima into table, possibly into
        // this same entry.
        const IpRecord rec = table[i];
        IpRecord* best = nullptr;
        if (opt.DORXDIFF) {
            const int K = receiver_position(table, rec(ipf::P1), rec(ipf::P1Y), rec(ipf::P2), rec(ipf::P2Y));
            // The record itself always matches, so K is at most i + 1.
            best = &table[static_cast<std::size_t>(K - 1)];
            // NDMAX is the highest receiver position used, which is the number of leading records
            // receiver_file_lines writes.
            res.NDMAX = std::max(res.NDMAX, K);
        }
        // Resistivity differences count only for small potentials; IP differences count whenever
        // both values are present.
        if (small_potentials(rec(ipf::RES_OBS), rec(ipf::RES_MOD)))
            take_difference(std::fabs(rec(ipf::RES_OBS) - rec(ipf::RES_MOD)), best, ipf::RES_MAXDIFF, opt,
                            res.RESMAXDIFF);
        if (present(rec(ipf::IP_OBS)) && present(rec(ipf::IP_MOD)))
            take_difference(std::fabs(rec(ipf::IP_OBS) - rec(ipf::IP_MOD)), best, ipf::IP_MAXDIFF, opt,
                            res.PHZMAXDIFF);
    }
    return res;
}

std::string maxdiff_line(float x, float y, float resmax, float phzmax) {
    return LINE_LAYOUT.format({x, y, resmax, phzmax}).lines.at(0);
}

std::string receiver_row(const IpRecord& r) {
    // The dipole's midpoint fills the plot-point columns. The twelve values follow
    // RECEIVER_HEADER's column order, the order read_receiver_file reads back.
    const float midx = (r(ipf::P1) + r(ipf::P2)) / 2.0f;
    const float midy = (r(ipf::P1Y) + r(ipf::P2Y)) / 2.0f;
    return ROW_LAYOUT
        .format({r(ipf::P1), r(ipf::P1Y), r(ipf::P2), r(ipf::P2Y), midx, midy, r(ipf::RES_MAXDIFF), r(ipf::RES_MAXX),
                 r(ipf::RES_MAXY), r(ipf::IP_MAXDIFF), r(ipf::IP_MAXX), r(ipf::IP_MAXY)})
        .lines.at(0);
}

plat::Failed read_receiver_file(const std::string& path, std::vector<ReceiverRow>& rows) {
    rows.clear();
    plat::TextReader in;
    if (!in.open(path)) return plat::error({" cannot open result file : " + path});
    std::string line;
    plat::LineResult lr = in.read_line(line);
    if (lr == plat::LineResult::Error) return plat::error({" error reading result file : " + path});
    // An empty file is no error and gives no rows.
    if (lr == plat::LineResult::Eof) return std::nullopt;
    // The header must equal RECEIVER_HEADER apart from its line end.
    if (plat::trim_right(line, LINE_END) != plat::trim_right(RECEIVER_HEADER, LINE_END))
        return plat::error({" not a receiver result file (-R) : " + path});
    for (;;) {
        lr = in.read_line(line);
        if (lr == plat::LineResult::Eof) break;
        if (lr == plat::LineResult::Error) return plat::error({" error reading result file : " + path});
        if (plat::is_blank(line, LINE_END)) continue;
        ReceiverRow row;
        if (!twelve_numbers(line, row.v))
            return plat::error(
                {" error decoding line " + std::to_string(in.line_number()) + " of result file : " + path});
        // The trimmed text is kept so that an unmatched row is written back unchanged.
        row.text = plat::trim_right(line, LINE_END);
        rows.push_back(std::move(row));
    }
    return std::nullopt;
}

std::vector<ReceiverRow> merge_receiver_rows(std::vector<IpRecord>& table, const std::vector<ReceiverRow>& rows,
                                             int& NDMAX) {
    std::vector<ReceiverRow> kept;
    for (const ReceiverRow& row : rows) {
        // A row matching no record is kept, to be written after the table's rows; a matching row
        // folds into that record.
        const int K = receiver_position(table, row.v[0], row.v[1], row.v[2], row.v[3]);
        if (K == 0) {
            kept.push_back(row);
            continue;
        }
        IpRecord& rec = table[static_cast<std::size_t>(K - 1)];
        // The comparison is strict, so an equal stored maximum leaves the record's own origin.
        // Example: a stored 0.02 against the record's 0.015 replaces it, along with the row's
        // position.
        if (row.v[6] > rec(ipf::RES_MAXDIFF)) {
            rec(ipf::RES_MAXDIFF) = row.v[6];
            rec(ipf::RES_MAXX) = row.v[7];
            rec(ipf::RES_MAXY) = row.v[8];
        }
        if (row.v[9] > rec(ipf::IP_MAXDIFF)) {
            rec(ipf::IP_MAXDIFF) = row.v[9];
            rec(ipf::IP_MAXX) = row.v[10];
            rec(ipf::IP_MAXY) = row.v[11];
        }
        // The matched record must be written, so NDMAX reaches its position.
        NDMAX = std::max(NDMAX, K);
    }
    return kept;
}

std::vector<std::string> receiver_file_lines(const std::vector<IpRecord>& table, int NDMAX,
                                             const std::vector<ReceiverRow>& kept) {
    std::vector<std::string> lines{RECEIVER_HEADER};
    // The clamp stops an NDMAX larger than the table from indexing past its end.
    const int n = std::min<int>(NDMAX, static_cast<int>(table.size()));
    for (int k = 0; k < n; ++k) lines.push_back(receiver_row(table[static_cast<std::size_t>(k)]));
    for (const ReceiverRow& row : kept) lines.push_back(row.text);
    return lines;
}

}  // namespace obsmerge
