// polymask: copies the records of a point data text file that lie inside (or
// outside) a polygon. A parameter file names the data file, its layout and the
// polygon file; polygon corners are planar, or longitude and latitude turned
// into Australian Map Grid eastings and northings (also written to "pol.cnv").
#include "polymask/lib/run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "polymask/lib/pmpoly.hpp"
#include "polymask/lib/records.hpp"
#include "projection/projection.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

using polymask::is_comment_record;
using polymask::join_fields;
using polymask::PM_MAX_FIELDS;
using polymask::PMCNVPOL;
using polymask::PMINPOLY;
using polymask::pmtable_size;
using polymask::split_fields;

namespace {

constexpr int kMaxCorners = 63;
const std::string CONVERTED_POLYGON = "pol.cnv";

using textio::blank_line;
using textio::say_free;

void banner() {
    blank_line();
    const std::string stars(43, '*');
    const std::string empty = "*" + std::string(41, ' ') + "*";
    std::string name = "*" + std::string(15, ' ') + "POLYMASK";
    name += std::string(42 - name.size(), ' ') + "*";
    for (const std::string& line : {stars, empty, name, empty, std::string("*     a program to mask point data files  *"),
                                     std::string("*          using a specified polggon      *"), empty, empty, stars})
        plat::say(std::string(17, ' ') + line);
    blank_line();
    say_free(" Command line input is : polymask input.inp output.dat");
    blank_line();
    say_free(" To get an input file description enter polymask ?");
    blank_line();
}

// The parameter and polygon file formats; with PAUSE, the polygon file's
// after the answer to "pres CR".
void file_description(bool pause) {
    blank_line();
    for (const char* line : {" The parameter file contains the following information:", ""}) {
        if (*line) say_free(line);
        else blank_line();
    }
    for (const char* line :
         {" data file name", " nhdr,nname,nskip,indx,indy : number of header lines,",
          "                        line with data names,", "                        data read increment,",
          "                        location of x and y data",
          " nout : number of data columns to output per line (0 means output entire line)",
          " n1,n2,..  : list of data column numbers to output (skip this line if nout=0)", " polygon file name",
          " mask flag : 0 to include interior, 1 for exterior"})
        say_free(line);
    blank_line();
    if (pause) {
        say_free(" pres CR to display the polygon file format:");
        std::string answer;
        plat::read_answer(answer);
    } else {
        say_free(" The polygon file contains:");
    }
    for (const char* line : {" zoneno : if 0  polygon coords are planar",
                             "          if >0 polygon is geographic (use zone no to convert to amg)",
                             " npts : number of corners definining polygon", " xc1, yc1 : first corner", " ....",
                             " xcn, ycn : last corner"})
        say_free(line);
    blank_line();
}

[[noreturn]] void describe_files() {
    file_description(true);
    plat::finish();
}

// Printed for -h and --help: the opening lines and both file formats.
void usage() {
    banner();
    file_description(false);
}

struct Parameters {
    std::string data_file, polygon_file;
    int nhdr = 0, nname = 0, nskip = 0, indx = 0, indy = 0, nout = 0, mask = 0;
    std::vector<int> columns;
};

// A whole line of the parameter file (a file name), trailing blanks and NULs removed.
std::string read_name(plat::TextReader& in, const char* what) {
    std::string line;
    const plat::LineResult r = in.read_line(line);
    if (r != plat::LineResult::Ok)
        plat::runtime_error(in.path() + ": " + (r == plat::LineResult::Eof ? "ends before the " : "cannot read the ") +
                            what);
    return plat::name_trimmed_nul(line);
}

void read_numbers(plat::TextReader& in, std::initializer_list<textio::Target> targets) {
    std::string why;
    if (textio::read_free(in, targets, &why) != textio::ReadStatus::Ok) plat::runtime_error(why);
}

bool field_number_ok(int c) { return c >= 1 && c <= PM_MAX_FIELDS; }

Parameters read_parameters(const std::string& name) {
    if (!plat::input_exists(name)) plat::fail(" The input parameter file does not exist ", plat::Stream::Err);
    plat::TextReader in;
    if (!in.open(name)) plat::runtime_error(name + ": cannot open the parameter file");
    Parameters p;
    p.data_file = read_name(in, "data file name");
    if (!plat::input_exists(p.data_file)) plat::fail(" The data file does not exist ", plat::Stream::Err);
    plat::register_input(p.data_file);
    read_numbers(in, {p.nhdr, p.nname, p.nskip, p.indx, p.indy});
    if (p.nskip < 1) plat::fail(" the read increment nskip must be 1 or more");
    if (!field_number_ok(p.indx) || !field_number_ok(p.indy))
        plat::fail(" the x and y field numbers must lie between 1 and " + std::to_string(PM_MAX_FIELDS));
    read_numbers(in, {p.nout});
    if (p.nout > PM_MAX_FIELDS)
        plat::fail(" at most " + std::to_string(PM_MAX_FIELDS) + " fields can be written per record");
    if (p.nout > 0) {
        p.columns.assign(static_cast<std::size_t>(p.nout), 0);
        read_numbers(in, {p.columns});
        for (int c : p.columns)
            if (!field_number_ok(c))
                plat::fail(" the output field numbers must lie between 1 and " + std::to_string(PM_MAX_FIELDS));
    }
    p.polygon_file = read_name(in, "polygon file name");
    if (!plat::input_exists(p.polygon_file)) plat::fail(" The polygon file does not exist ", plat::Stream::Err);
    plat::register_input(p.polygon_file);
    read_numbers(in, {p.mask});
    return p;
}

// The polygon file's corners, in grid coordinates.
struct Corners {
    int zone = 0;  // above 0: the file's corners were longitude and latitude
    std::vector<double> x, y;
};

// The polygon file: zone, corner count and corners; geographic corners are
// converted to the grid.
Corners read_corners(const std::string& name) {
    plat::TextReader in;
    if (!in.open(name)) plat::runtime_error(name + ": cannot open the polygon file");
    int zoneno = 0, npts = 0;
    // A file that ends before the corner count (empty, or the zone only)
    // defines no polygon.
    for (int* value : {&zoneno, &npts}) {
        std::string why;
        const textio::ReadStatus st = textio::read_free(in, {*value}, &why);
        if (st == textio::ReadStatus::Error) plat::runtime_error(why);
        if (st == textio::ReadStatus::Eof) plat::fail(" not enough points defined ", plat::Stream::Err);
    }
    if (npts > kMaxCorners) plat::fail(" number of polygon corners is too large");
    if (npts < 3) plat::fail(" number of polygon corners is too small");

    Corners c;
    c.zone = zoneno;
    c.x.assign(static_cast<std::size_t>(npts), 0.0);
    c.y.assign(c.x.size(), 0.0);
    for (int k = 0; k < npts; ++k) {
        double u = 0.0, v = 0.0;
        const textio::ReadStatus r = textio::read_free(in, {u, v});
        if (r == textio::ReadStatus::Eof) plat::fail(" not enough points defined ", plat::Stream::Err);
        if (r != textio::ReadStatus::Ok) plat::fail(" polygon corner " + std::to_string(k + 1) + " cannot be read");
        if (zoneno > 0) {
            double grid[2] = {0.0, 0.0}, geo[2] = {u, v};
            int zone = zoneno, iell = 1, ierr = 0;
            PRJCNV(-1, zone, 1, iell, grid, geo, ierr);
            if (ierr != 0)
                plat::fail(" polygon corner " + std::to_string(k + 1) + " cannot be converted to grid coordinates");
            u = grid[0];
            v = grid[1];
        }
        c.x[static_cast<std::size_t>(k)] = u;
        c.y[static_cast<std::size_t>(k)] = v;
    }
    return c;
}

// "pol.cnv": the converted corners as a planar polygon file.
void write_converted(const Corners& c) {
    plat::TextWriter cnv;
    if (!cnv.open(CONVERTED_POLYGON)) plat::fail_output(plat::OutputStep::Create, "", CONVERTED_POLYGON);
    cnv.write_line((textio::FreeLine() << 0).str());
    cnv.write_line((textio::FreeLine() << static_cast<int>(c.x.size())).str());
    const textio::Layout corner_layout("(1X,F8.1,1X,F9.1)");
    for (std::size_t k = 0; k < c.x.size(); ++k) textio::write(cnv, corner_layout.format({c.x[k], c.y[k]}));
    if (!cnv.close()) plat::fail_output(plat::OutputStep::Write, "", CONVERTED_POLYGON);
}

struct Polygon {
    int n = 0;  // edge count
    std::vector<double> table;
    float tol = 0.0f;
};

Polygon edge_table(const Corners& c) {
    Polygon poly;
    poly.n = static_cast<int>(c.x.size());
    poly.table.assign(pmtable_size(poly.n), 0.0);
    int ierr = 0;
    PMCNVPOL(poly.n, c.x, c.y, poly.table, ierr);
    if (ierr != 0) plat::fail((textio::FreeLine() << " NOT ENOUGH DISTINCT POINTS TO DEFINE POLYGON ").str());
    // A tolerance that only absorbs the rounding of the distance to an edge
    // line: one part in 1e9 of the largest corner coordinate.
    double largest = 1.0;
    for (std::size_t k = 0; k < c.x.size(); ++k) largest = std::max({largest, std::fabs(c.x[k]), std::fabs(c.y[k])});
    poly.tol = static_cast<float>(1.0e-9 * largest);
    return poly;
}

struct Counts {
    long read = 0, written = 0, trimmed = 0;
};

class Pass {
public:
    Pass(const Parameters& p, const Polygon& poly, plat::TextWriter& out) : p_(p), poly_(poly), out_(out) {}

    // The record as written: whole, or rebuilt from the listed fields.
    void write_record(const std::string& record, long line_no) {
        if (p_.nout <= 0) {
            out_.write_line(plat::trim_right(record, plat::BLANK_NUL));
            return;
        }
        split(record, line_no);
        out_.write_line(join_fields(fields_, p_.columns));
    }

    void split(const std::string& record, long line_no) {
        if (!split_fields(record, fields_))
            plat::fail(" data record " + std::to_string(line_no) + " holds more than " +
                       std::to_string(PM_MAX_FIELDS) + " fields");
    }

    // One data record (not a comment): counted, and every nskip-th tested.
    void data_record(const std::string& record, long line_no, Counts& c) {
        ++c.read;
        if ((c.read - 1) % p_.nskip != 0) return;
        split(record, line_no);
        double x = 0.0, y = 0.0;
        if (!number(p_.indx, x) || !number(p_.indy, y)) return;
        const bool inside = PMINPOLY(x, y, poly_.n, poly_.table, poly_.tol);
        if (inside == (p_.mask == 0)) {
            write_record(record, line_no);
            ++c.written;
        } else {
            ++c.trimmed;
        }
        if (c.read % 1000 == 0)
            textio::say(textio::format("(2(A,I8))", {" read : ", c.read, "    written : ", c.written}));
    }

private:
    bool number(int col, double& v) const {
        if (static_cast<std::size_t>(col) > fields_.size()) return false;
        v = std::nan("");
        return textio::read_free(fields_[static_cast<std::size_t>(col) - 1], {v}) == textio::ReadStatus::Ok &&
               std::isfinite(v);
    }

    const Parameters& p_;
    const Polygon& poly_;
    plat::TextWriter& out_;
    std::vector<std::string> fields_;
};

// The pass over the data file, read once from its start so that a pipe or a
// FIFO serves as well as a file: the name record, then the data records after
// the header. False when the file could not be read to its end; the output is
// then given up, so that an earlier file of its name stays as it was.
bool data_pass(const Parameters& p, const Polygon& poly, const std::string& outname, Counts& c) {
    plat::TextReader in;
    if (!in.open(p.data_file)) plat::fail(" cannot open the data file : " + p.data_file);
    plat::TextWriter out;
    if (!out.open(outname)) plat::fail_output(plat::OutputStep::Create, "the output file", outname);
    Pass pass(p, poly, out);

    bool read_ok = true;
    std::string line;
    auto next = [&]() {
        const plat::LineResult r = in.read_line(line);
        if (r == plat::LineResult::Error) read_ok = false;
        return r == plat::LineResult::Ok;
    };
    auto run = [&]() {
        // The records up to the name record; those after the header are
        // data records too, kept to be tested once the name record is written.
        const long first_data = std::max(p.nhdr, 0) + 1;
        std::vector<std::string> kept;
        if (p.nname > 0) {
            while (in.line_number() < p.nname) {
                if (!next()) return;
                if (in.line_number() >= first_data) kept.push_back(line);
            }
            std::string names = line;
            if (!names.empty() && (names[0] == '\\' || names[0] == '#')) names[0] = ' ';
            if (!plat::is_blank(names)) pass.write_record(names, in.line_number());
        }
        for (std::size_t k = 0; k < kept.size(); ++k)
            if (!is_comment_record(kept[k])) pass.data_record(kept[k], first_data + static_cast<long>(k), c);
        while (in.line_number() < p.nhdr)
            if (!next()) return;
        while (next())
            if (!is_comment_record(line)) pass.data_record(line, in.line_number(), c);
    };
    run();
    in.close();
    if (!read_ok) return false;  // the writer, not closed, leaves nothing
    if (!out.close()) plat::fail_output(plat::OutputStep::Write, "the output file", outname);
    return true;
}

void run(const std::vector<std::string>& args) {
    banner();

    std::string parname, outname;
    if (args.size() == 1) {
        const std::string& a = args[0];
        if (!a.empty() && (a[0] == '?' || a[0] == '-')) describe_files();
        plat::fail(" command line is invalid");
    } else if (args.size() > 1) {
        parname = args[0];
        plat::name_input(parname);
        outname = args[1];
        // A blank output name ends at once, as in the dialogue: nothing made.
        if (plat::is_blank(outname, plat::BLANK_NUL)) plat::fail(" no file name supplied ", plat::Stream::Err);
    } else {
        parname = plat::ask(" enter name of input file : ");
        plat::name_input(parname);
        if (plat::is_blank(parname, plat::BLANK_NUL)) plat::fail(" no file name supplied ", plat::Stream::Err);
        plat::register_input(plat::name_trimmed_nul(parname));
        plat::OutputQuestion q;
        q.prompt = " enter name of output file : ";
        q.trim = plat::name_trimmed_nul;
        q.no_name = [] { plat::fail(" no file name supplied ", plat::Stream::Err); };
        outname = plat::ask_output_name(q);
    }
    parname = plat::name_trimmed_nul(parname);
    plat::name_input(parname);
    outname = plat::name_trimmed_nul(outname);

    plat::register_input(parname);
    const Parameters p = read_parameters(parname);
    const Corners corners = read_corners(p.polygon_file);
    const Polygon poly = edge_table(corners);
    // The output and, for a geographic polygon, the converted corners: every
    // name the run makes, before any is made.
    const bool geographic = corners.zone > 0;
    plat::plan_outputs({outname, geographic ? CONVERTED_POLYGON : std::string()});
    if (geographic) write_converted(corners);

    say_free(" processing data file ");
    blank_line();
    Counts c;
    const bool read_ok = data_pass(p, poly, outname, c);
    blank_line();
    say_free({" number data points read    : ", c.read});
    say_free({" number data points written : ", c.written});
    say_free({" number data points trimmed : ", c.trimmed});
    if (!read_ok) plat::fail(" error reading the data file : " + p.data_file);
}

}  // namespace

namespace polymask {

int run(int argc, char** argv) { return plat::run_program({"polymask", usage, ::run}, argc, argv); }

}  // namespace polymask
