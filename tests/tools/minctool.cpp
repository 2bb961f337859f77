// Runs the gridder on a point file with every argument on the command line:
//   minctool OUTFIL XOI YOI DELXI DELYI NCI NRI RADIUSI DATFIL IZCHANI DVALI
//            MAXCHN IGLOG IDIR GRDROT IERR [current|obsmerge|meshexport|ipdgrids]
// and prints "IERR DATMIN DATMAX".
//
//   minctool sweep
// prints the form of the relaxation sweep a run would take (scalar, sse2 or
// avx2; the environment variable IPS_MINC_SWEEP may name one).
//
//   minctool mask IN IWIND NP OUT_REM OUT_MSK [OUT_CLP]
// runs RADREM, RADMSK (and RADCLP) on a mask given as int32 NC, NR and NR rows
// of NC flags (bottom row first), writing each stage's flags in the same
// layout, and prints the statuses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "minc/curvmn.hpp"
#include "minc/minc.hpp"
#include "minc/radclp.hpp"
#include "minc/radmask.hpp"
#include "minc/workfiles.hpp"
#include "platform/file.hpp"

namespace {

bool dump_mask(MincContext& C, int fd, int nc, int nr, const std::string& out) {
    std::vector<std::int32_t> all = {nc, nr};
    std::vector<std::int32_t> row(static_cast<std::size_t>(nc));
    for (int r = 1; r <= nr; ++r) {
        int st = 0;
        ROWDA(C, fd, nc, row, 1, r, st);
        if (st != 0) return false;
        all.insert(all.end(), row.begin(), row.end());
    }
    plat::ByteFile f = plat::ByteFile::create(out);
    return f.write_all(all.data(), all.size() * 4) && f.close();
}

int mask_mode(int argc, char** argv) {
    if (argc < 7) return 2;
    plat::ByteFile in = plat::ByteFile::open(argv[2], plat::Access::Read);
    std::int32_t head[2];
    if (!in.read_exact(head, sizeof head)) return 3;
    const int nc = head[0], nr = head[1];
    std::vector<std::int32_t> flags(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr));
    if (!in.read_exact(flags.data(), flags.size() * 4)) return 3;
    const int iwind = std::atoi(argv[3]), np = std::atoi(argv[4]);
    MincContext C;
    C.IORECL.IMLEN = std::max(nc + 1, 30);
    const std::string work = std::string(argv[5]) + ".mask";
    plat::ByteFile m = plat::ByteFile::create(work);
    std::int32_t h7[7] = {nc, nr, 1, 0, 0, 0, 0};
    if (!m.write_all(h7, sizeof h7)) return 3;
    for (int r = 1; r <= nr; ++r) {
        int st = 0;
        ROWDA(C, m.fd(), nc, std::span<std::int32_t>(flags.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(nc), static_cast<std::size_t>(nc)), 0, r, st);
        if (st != 0) return 3;
    }
    std::vector<std::int32_t> msum(static_cast<std::size_t>(nc)), mout(static_cast<std::size_t>(nc)),
        mbuff(static_cast<std::size_t>(iwind) * static_cast<std::size_t>(nc));
    int e1 = 0, e2 = 0, e3 = 0;
    RADREM(C, np, m.fd(), nc, iwind, msum, mout, mbuff, e1);
    if (!dump_mask(C, m.fd(), nc, nr, argv[5])) return 3;
    RADMSK(C, np, m.fd(), nc, iwind, msum, mout, mbuff, e2);
    if (!dump_mask(C, m.fd(), nc, nr, argv[6])) return 3;
    if (argc > 7) {
        const int maxbuf = 2 * (nc + nr);
        std::vector<std::int32_t> lr(2 * static_cast<std::size_t>(nr)), ud(2 * static_cast<std::size_t>(nc)),
            mb(2 * static_cast<std::size_t>(maxbuf));
        RADCLP(C, m.fd(), nc, nr, iwind, maxbuf, mout, lr, ud, mb, 0.0f, 0.0f, 1.0f, e3);
        if (!dump_mask(C, m.fd(), nc, nr, argv[7])) return 3;
    }
    m.close();
    plat::delete_file(work);
    std::printf("%d %d %d\n", e1, e2, e3);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "mask") == 0) return mask_mode(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "sweep") == 0) {
        std::printf("%s\n", sweep_kernel_name(sweep_kernel()));
        return 0;
    }
    if (argc < 17) {
        std::fprintf(stderr,
                     "usage: minctool OUTFIL XOI YOI DELXI DELYI NCI NRI RADIUSI DATFIL IZCHANI DVALI MAXCHN IGLOG "
                     "IDIR GRDROT IERR [edition]\n");
        return 2;
    }
    auto f = [&](int i) { return static_cast<float>(std::strtod(argv[i], nullptr)); };
    auto n = [&](int i) { return static_cast<int>(std::strtol(argv[i], nullptr, 10)); };
    MincEdition ed = MincEdition::current();
    if (argc > 17) {
        const std::string e = argv[17];
        if (e == "obsmerge") ed = MincEdition::obsmerge();
        else if (e == "meshexport") ed = MincEdition::meshexport();
        else if (e == "ipdgrids") ed = MincEdition::ipdgrids();
    }
    float datmin = -1.0f, datmax = -1.0f;
    int ierr = n(16);
    MINC(ed, argv[1], f(2), f(3), f(4), f(5), n(6), n(7), f(8), argv[9], n(10), f(11), n(12), n(13), n(14), datmin,
         datmax, f(15), ierr);
    std::printf("%d %.9g %.9g\n", ierr, static_cast<double>(datmin), static_cast<double>(datmax));
    return 0;
}
