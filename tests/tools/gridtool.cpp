// Test driver for the Geosoft grid routines, for the oracle scripts.
//
//   gridtool write OUT NC NR VALUES [options]
//       VALUES: a text file (".txt", numbers separated by white space) or a
//       raw file of little-endian float32, NC x NR values, bottom row first,
//       column index fastest (or as the --igrid source expects).
//       options: --igrid N (0, -1, < -1; "spool" reads VALUES as a row spool
//       through an open handle), --idir D, --iglog L, --dval V,
//       --xo X --yo Y --dx DX --dy DY
//       prints "status datmin datmax"
//   gridtool header FILE        every field of the 512-byte header
//   gridtool record FILE        the grid header record filled by the format-2 reader
//   gridtool limits FILE        "ixs ixe iys iye status"
//   gridtool trim IN OUT        "status"
//   gridtool flip IN OUT        "status"
//   gridtool valid FILE         "status"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/formats/format.hpp"
#include "grid/geosoft.hpp"
#include "grid/grdhdr_steps.hpp"
#include "minc/geoout.hpp"
#include "minc/geotransform.hpp"
#include "platform/file.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: gridtool write|header|record|limits|trim|flip|valid ...\n");
    return 2;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool load_values(const std::string& path, std::vector<float>& out) {
    if (ends_with(path, ".txt")) {
        std::ifstream in(path);
        if (!in) return false;
        double v;
        while (in >> v) out.push_back(static_cast<float>(v));
        return in.eof();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.resize(bytes.size() / 4);
    const std::span<const unsigned char> b(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = geosoft::get_f32(b, 4 * k);
    return true;
}

int cmd_write(int argc, char** argv) {
    if (argc < 6) return usage();
    const std::string out = argv[2];
    const int nc = std::atoi(argv[3]);
    const int nr = std::atoi(argv[4]);
    const std::string vals = argv[5];
    int igrid = 0, idir = 1, iglog = 0;
    bool spool = false;
    float dval = -99999.0f, xo = 0, yo = 0, dx = 1, dy = 1;
    for (int k = 6; k + 1 < argc; k += 2) {
        const std::string opt = argv[k];
        const std::string v = argv[k + 1];
        if (opt == "--igrid") {
            if (v == "spool")
                spool = true;
            else
                igrid = std::atoi(v.c_str());
        } else if (opt == "--idir") {
            idir = std::atoi(v.c_str());
        } else if (opt == "--iglog") {
            iglog = std::atoi(v.c_str());
        } else if (opt == "--dval") {
            dval = std::strtof(v.c_str(), nullptr);
        } else if (opt == "--xo") {
            xo = std::strtof(v.c_str(), nullptr);
        } else if (opt == "--yo") {
            yo = std::strtof(v.c_str(), nullptr);
        } else if (opt == "--dx") {
            dx = std::strtof(v.c_str(), nullptr);
        } else if (opt == "--dy") {
            dy = std::strtof(v.c_str(), nullptr);
        } else {
            return usage();
        }
    }
    float lo = 0, hi = 0;
    int ierr = 0;
    if (spool) {
        plat::ByteFile f = plat::ByteFile::open(vals, plat::Access::Read);
        if (!f.is_open()) {
            std::fprintf(stderr, "cannot open %s\n", vals.c_str());
            return 1;
        }
        GEOOUT(f.fd(), out, {}, nc, nr, {}, xo, yo, dx, dy, iglog, idir, dval, lo, hi, ierr);
    } else {
        std::vector<float> g;
        if (!load_values(vals, g)) {
            std::fprintf(stderr, "cannot read %s\n", vals.c_str());
            return 1;
        }
        GEOOUT(igrid, out, {}, nc, nr, g, xo, yo, dx, dy, iglog, idir, dval, lo, hi, ierr);
    }
    std::printf("%d %.9g %.9g\n", ierr, lo, hi);
    return 0;
}

int cmd_header(const std::string& path) {
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    geosoft::Header h;
    if (!f.is_open() || !geosoft::read_header(f.fd(), h)) {
        std::fprintf(stderr, "cannot read the header of %s\n", path.c_str());
        return 1;
    }
    std::printf("element_size %d\nvalue_kind %d\nline_length %d\nline_count %d\nscan_sense %d\n", h.element_size,
                h.value_kind, h.line_length, h.line_count, h.scan_sense);
    std::printf("line_spacing %.17g\nbetween_lines %.17g\nx0 %.17g\ny0 %.17g\n", h.line_spacing, h.between_lines,
                h.x0, h.y0);
    std::printf("rotation %.17g\nbase %.17g\nmultiplier %.17g\n", h.rotation, h.base, h.multiplier);
    std::printf("zmin %.9g\nzmax %.9g\nmedian %.9g\nmean %.9g\nvariance %.17g\n", h.zmin(), h.zmax(), h.median,
                h.mean, h.variance);
    return 0;
}

int cmd_record(const std::string& path) {
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    std::array<unsigned char, 120> probe{};
    int variant = 0;
    if (!f.is_open() || !f.read_exact(probe.data(), probe.size()) ||
        !geosoft_content_test(probe, variant, GrdEdition::Current)) {
        std::fprintf(stderr, "not a Geosoft grid: %s\n", path.c_str());
        return 1;
    }
    Igr IGR;
    Rgr RGR;
    Pixstr PIXSTR;
    int IERR = 0;
    IGR(igr::FORMAT) = 2;
    IGR(igr::BANDS) = variant;
    grdhdr_entry(IGR);
    grdhdr_presets(RGR);
    HeaderJob<float> job{.name = path, .fd = f.fd(), .IGR = IGR, .RGR = RGR, .PIXSTR = PIXSTR, .IERR = IERR};
    read_header_geosoft(job);
    f.close();
    grdhdr_exit(IGR, RGR);
    std::printf("status %d\n", IERR);
    for (int s = 1; s <= Igr::kSlots; ++s) std::printf("IGR %d %d\n", s, IGR(s));
    for (int s = 1; s <= Rgr::kSlots; ++s) std::printf("RGR %d %.9g\n", s, RGR(s));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string cmd = argv[1];
    if (cmd == "write") return cmd_write(argc, argv);
    if (cmd == "header") return cmd_header(argv[2]);
    if (cmd == "record") return cmd_record(argv[2]);
    int ierr = 0;
    if (cmd == "limits") {
        int ixs, ixe, iys, iye;
        GEOLIMITS(argv[2], ixs, ixe, iys, iye, ierr);
        std::printf("%d %d %d %d %d\n", ixs, ixe, iys, iye, ierr);
        return 0;
    }
    if (cmd == "valid") {
        GEOVALID(argv[2], ierr);
        std::printf("%d\n", ierr);
        return 0;
    }
    if (argc < 4) return usage();
    if (cmd == "trim")
        GEOTRIM(argv[2], argv[3], ierr);
    else if (cmd == "flip")
        GEOFLIP(argv[2], argv[3], ierr);
    else
        return usage();
    std::printf("%d\n", ierr);
    return 0;
}
