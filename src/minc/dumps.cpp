/*
 * Writes gridder arrays to dump files. Each writer first checks N against its spans and, when the
 * check fails, sets minc_status::BAD_ARGS and creates no file. Otherwise it builds the whole file
 * content in memory and passes it, with a name from wrblk_name or wrblk2_name, to write_file,
 * which sets IERR. Text dumps format each value through REAL2CHAR, while the binary dump copies
 * the float bytes as they lie in memory.
 */
#include "minc/dumps.hpp"

#include "platform/output.hpp"
#include "textio/fields.hpp"
#include "textio/real2char.hpp"

namespace {

// Iw.w: w digits with leading zeros, asterisks when the value does not fit.
std::string zero_filled(int v, int w) {
    std::string s = std::to_string(v);
    // A negative value always gives asterisks, so -1 at width 2 gives "**". A value wider than w
    // does the same (123 at width 2 gives "**"), while 7 at width 2 gives "07".
    if (v < 0 || static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), '0') + s;
}

std::string value_lines(int n, std::span<const float> v) {
    std::string out;
    std::string field;
    for (int k = 0; k < n; ++k) {
        // The same field string is reused for every value, so REAL2CHAR is relied on to overwrite
        // it fully each time.
        REAL2CHAR(v[static_cast<std::size_t>(k)], 12, 4, field);
        out += field;
        out += "  \r\n";
    }
    return out;
}

void write_file(const std::string& name, const std::string& bytes, int& IERR) {
    plat::OutputFile f;
    // The checks short-circuit, so a failed create skips the write and the commit. A failure in
    // any of the three steps sets IO_FAIL.
    if (!f.create(name) || !f.write_all(bytes.data(), bytes.size()) || !f.commit()) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    IERR = 0;
}

}  // namespace

std::string wrblk_name(std::string_view PREFIX, int I, int J) {
    // A longer PREFIX is cut to five characters and a shorter one is padded with blanks, so "ab"
    // with I 3 and J 12 gives "ab   _0312.dat".
    std::string p(PREFIX.substr(0, 5));
    p.resize(5, ' ');
    return p + "_" + zero_filled(I, 2) + zero_filled(J, 2) + ".dat";
}

std::string wrblk2_name(int IREC) { return "wblkxyz_" + zero_filled(IREC, 3) + ".dat"; }

void WRBLKTXT(std::string_view PREFIX, int I, int J, int N, std::span<const float> VALUES, int& IERR) {
    if (N < 0 || static_cast<std::size_t>(N) > VALUES.size()) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    write_file(wrblk_name(PREFIX, I, J), value_lines(N, VALUES), IERR);
}

void WRBLKBIN(std::string_view PREFIX, int I, int J, int N, std::span<const float> A1, std::span<const float> A2,
              int& IERR) {
    if (N < 0 || static_cast<std::size_t>(N) > A1.size() || static_cast<std::size_t>(N) > A2.size()) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    // Copies N * 4 bytes from each span with no byte-order conversion, so the file holds the
    // host's float representation.
    std::string bytes(reinterpret_cast<const char*>(A1.data()), static_cast<std::size_t>(N) * 4);
    bytes.append(reinterpret_cast<const char*>(A2.data()), static_cast<std::size_t>(N) * 4);
    write_file(wrblk_name(PREFIX, I, J), bytes, IERR);
}

void WRBLK2TXT(MincContext& C, int /*LURAND*/, int IREC, int NEXT, int NDP, int N, std::span<const float> XYZ,
               int& IERR) {
    if (N < 0 || static_cast<std::size_t>(N) > XYZ.size()) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    // IRLEN comes from the shared context C, not from the arguments.
    std::string bytes = textio::fmt_I(NEXT, 6) + textio::fmt_I(NDP, 6) + textio::fmt_I(C.IORECL.IRLEN, 6) + "\r\n";
    bytes += value_lines(N, XYZ);
    write_file(wrblk2_name(IREC), bytes, IERR);
}
