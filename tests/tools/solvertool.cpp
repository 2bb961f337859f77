// Test driver for the gridder's solver stages, for the oracle scripts.
//
//   solvertool chain NC NR SLOPE EPSMX NIM CALLS [SWEEPS]
//     reads "x y z" lines (cell units, node (i, j) at (i, j)) from standard
//     input, builds the constraints (ASSIGN, BWTS with IZSET 1), fills the
//     nulls (GRIDR) and relaxes with CURVMN: CALLS calls of at most NIM
//     sweeps, stopping early when a call makes no change. With SWEEPS > 0 the
//     relaxation is instead one call of exactly SWEEPS sweeps (tolerance 0).
//     Prints "i j z code c1 .. c6" per node (B after BWTS), then a line
//     "stats NI IERR W EPS1 DN1 CALLS" for the last call.
//
//   solvertool rejonl NC NR NSEC NTIER LAP MAXBUF EDITION DIR
//     reads "block x y z" lines (block numbered from 1, x and y in fine-grid
//     cells), writes them as data-block chains of MAXBUF points per record
//     into DIR, runs REJONL (EDITION: current, obsmerge or ipdgrids) and
//     prints "status IERR", "size MC MR MDEL IRXO" and "c r value code" per
//     regional node.
//
//   solvertool cell3 NINT NSUB IGX IGY NC NR
//     reads the NC x NR regional values (row by row) from standard input,
//     runs CELL3 and prints the NINT x NINT piece, one "i j value" per line
//     (value with 9 significant digits, enough to give back the float).
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "minc/assign.hpp"
#include "minc/context.hpp"
#include "minc/curvmn.hpp"
#include "minc/rejonl.hpp"
#include "minc/zgint.hpp"
#include "platform/file.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: solvertool chain NC NR SLOPE EPSMX NIM CALLS [SWEEPS]\n"
                         "       solvertool rejonl NC NR NSEC NTIER LAP MAXBUF EDITION DIR\n"
                         "       solvertool cell3 NINT NSUB IGX IGY NC NR\n");
    return 2;
}

int chain(int argc, char** argv) {
    if (argc < 8) return usage();
    const int NC = std::atoi(argv[2]), NR = std::atoi(argv[3]);
    const float SLOPE = std::strtof(argv[4], nullptr);
    const float EPSMX = std::strtof(argv[5], nullptr);
    const int NIM = std::atoi(argv[6]), CALLS = std::atoi(argv[7]);
    const int SWEEPS = argc > 8 ? std::atoi(argv[8]) : 0;
    if (NC < 1 || NR < 1) return usage();
    const float DVAL = -1.0e32f;
    const std::size_t nn = static_cast<std::size_t>(NC) * static_cast<std::size_t>(NR);
    std::vector<float> xyz;
    float x, y, z;
    while (std::scanf("%f %f %f", &x, &y, &z) == 3) xyz.insert(xyz.end(), {x, y, z});

    auto ctx = std::make_unique<MincContext>();
    std::vector<float> ZG(nn, DVAL), B(6 * nn, 0.0f);
    std::vector<std::int32_t> IQD(nn, 0);
    ASSIGN(SLOPE, 0.0f, 0.0f, NC, NR, 1, 1, B, static_cast<int>(xyz.size()), xyz);
    BWTS(1, SLOPE, 0.0f, NC, NR, 1, 1, ZG, IQD, B);
    const std::vector<float> coef = B;
    std::vector<float> WZ(static_cast<std::size_t>(NR));
    int IERR = 0;
    GRIDR(NC, NR, ZG, WZ, DVAL, IERR);
    if (IERR != 0) {
        std::printf("gridr %d\n", IERR);
        return 1;
    }
    float EPS1 = 0, DN1 = 0, W = 1;
    int NI = 0, calls = 0;
    if (SWEEPS > 0) {
        CURVMN(*ctx, ZG, IQD, B, NC, NR, 0.0f, SWEEPS, EPS1, DN1, NI, W, IERR);
        calls = 1;
    } else {
        std::vector<float> before;
        for (calls = 1; calls <= CALLS; ++calls) {
            before = ZG;
            CURVMN(*ctx, ZG, IQD, B, NC, NR, EPSMX, NIM, EPS1, DN1, NI, W, IERR);
            if (ZG == before) break;
        }
    }
    for (int j = 1; j <= NR; ++j)
        for (int i = 1; i <= NC; ++i) {
            const std::size_t k = static_cast<std::size_t>(j - 1) * NC + (i - 1);
            std::printf("%d %d %.9g %d", i, j, ZG[k], IQD[k]);
            for (int w = 0; w < 6; ++w) std::printf(" %.9g", coef[6 * k + w]);
            std::printf("\n");
        }
    std::printf("stats %d %d %.9g %.9g %.9g %d\n", NI, IERR, W, EPS1, DN1, calls);
    return 0;
}

int rejonl(int argc, char** argv) {
    if (argc < 10) return usage();
    auto ctx = std::make_unique<MincContext>();
    auto& g = ctx->GPARM;
    g.NC = std::atoi(argv[2]);
    g.NR = std::atoi(argv[3]);
    g.NSEC = std::atoi(argv[4]);
    g.NTIER = std::atoi(argv[5]);
    g.LAP = std::atoi(argv[6]);
    const int maxbuf = std::atoi(argv[7]);
    const std::string ed = argv[8];
    ctx->edition = ed == "obsmerge" ? MincEdition::obsmerge()
                   : ed == "ipdgrids" ? MincEdition::ipdgrids()
                                      : MincEdition::current();
    const std::string path = std::string(argv[9]) + "/blocks.tmp";
    g.DVAL = -99999.0f;
    g.EPSM = 1.0e-4f;
    const int nblk = g.NSEC * g.NTIER;
    if (nblk < 1 || maxbuf < 1 || maxbuf > 900) return usage();
    std::vector<std::vector<float>> pts(static_cast<std::size_t>(nblk));
    int b;
    float x, y, z;
    while (std::scanf("%d %f %f %f", &b, &x, &y, &z) == 4)
        if (b >= 1 && b <= nblk) pts[static_cast<std::size_t>(b - 1)].insert(pts[static_cast<std::size_t>(b - 1)].end(), {x, y, z});

    // Chains: heads 1..nblk, continuation records after them.
    const int npb3 = 3 * maxbuf;
    const int irlen = npb3 + 2;
    struct Rec { std::int32_t link, count; std::vector<float> xyz; };
    std::vector<Rec> recs(static_cast<std::size_t>(nblk));
    for (int k = 0; k < nblk; ++k) {
        const auto& p = pts[static_cast<std::size_t>(k)];
        std::size_t at = 0;
        std::size_t cur = static_cast<std::size_t>(k);
        do {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(maxbuf), (p.size() - at) / 3);
            recs[cur].count = static_cast<std::int32_t>(n);
            recs[cur].xyz.assign(p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(at + 3 * n));
            at += 3 * n;
            if (at < p.size()) {
                recs.push_back({0, 0, {}});
                recs[cur].link = static_cast<std::int32_t>(recs.size());
                cur = recs.size() - 1;
            } else {
                recs[cur].link = 0;
            }
        } while (at < p.size());
    }
    {
        plat::ByteFile f = plat::ByteFile::create(path);
        for (const Rec& r : recs) {
            std::vector<float> words(static_cast<std::size_t>(npb3), 0.0f);
            std::copy(r.xyz.begin(), r.xyz.end(), words.begin());
            if (!f.write_all(&r.link, 4) || !f.write_all(&r.count, 4) || !f.write_all(words.data(), words.size() * 4))
                return 1;
        }
        if (!f.close()) return 1;
    }
    ctx->IORECL.IRLEN = irlen;
    ctx->FMT.MAXREC = static_cast<int>(recs.size());
    ctx->IODEV.LURAND.file() = plat::ByteFile::open(path, plat::Access::ReadWrite);
    int IERR = 0;
    REJONL(*ctx, 0.0f, 0.0f, 1.0f, 0, ctx->XYZ(), npb3, IERR);
    std::printf("status %d\n", IERR);
    const auto& R = ctx->RGNL;
    std::printf("size %d %d %d %d\n", R.MC, R.MR, R.MDEL, R.IRXO);
    if (IERR == 0)
        for (int r = 1; r <= R.MR; ++r)
            for (int c = 1; c <= R.MC; ++c) {
                const std::size_t k = static_cast<std::size_t>(r - 1) * R.MC + (c - 1);
                std::printf("%d %d %.9g %d\n", c, r, ctx->RG()[k], ctx->IQD()[k]);
            }
    ctx->IODEV.LURAND.file().close();
    plat::delete_file(path);
    return 0;
}

int cell3(int argc, char** argv) {
    if (argc < 8) return usage();
    const int NINT = std::atoi(argv[2]), NSUB = std::atoi(argv[3]);
    const int IGX = std::atoi(argv[4]), IGY = std::atoi(argv[5]);
    const int NC = std::atoi(argv[6]), NR = std::atoi(argv[7]);
    if (NINT < 1 || NINT > 1000 || NC < 1 || NR < 1) return usage();
    std::vector<float> rg;
    float v;
    while (std::scanf("%f", &v) == 1) rg.push_back(v);
    if (rg.size() != static_cast<std::size_t>(NC) * static_cast<std::size_t>(NR)) return usage();
    std::vector<float> zint(static_cast<std::size_t>(NINT) * static_cast<std::size_t>(NINT), -1.0e30f);
    CELL3(NINT, NSUB, IGX, IGY, NC, rg, zint);
    for (int j = 1; j <= NINT; ++j)
        for (int i = 1; i <= NINT; ++i)
            std::printf("%d %d %.9g\n", i, j, zint[static_cast<std::size_t>(j - 1) * NINT + (i - 1)]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd == "chain") return chain(argc, argv);
    if (cmd == "rejonl") return rejonl(argc, argv);
    if (cmd == "cell3") return cell3(argc, argv);
    return usage();
}
