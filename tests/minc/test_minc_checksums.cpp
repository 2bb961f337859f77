// Whole gridding runs whose output grids are pinned byte for byte by
// checksums recorded from the gridder as verified. Any change that moves a
// single bit of a result (the relaxation sweep above all, whose update order
// and single-precision operations shape every node) fails here.
//
// The points come from an integer generator and a polynomial field, so the
// inputs are the same on every machine and build; the cases cover several
// blocks and tiers, off-node data constraints, nodes fixed by data, the null
// fill of empty areas, radius blanking, the log transform, both row orders,
// and the earlier editions (fixed work area, ipdgrids' smaller work area and
// writer). Every form of the relaxation sweep the processor can run (node by
// node, SSE2, AVX2) must give the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "minc/context.hpp"
#include "minc/curvmn.hpp"
#include "minc/minc.hpp"
#include "testutil.hpp"
#include "testing/seams.hpp"

namespace {

using testutil::TempDir;

// 64-bit FNV-1a of a byte string.
std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A uniform float in [0, 1) from a 32-bit linear congruential generator:
// 24 bits, so the conversion is exact.
struct Lcg {
    std::uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
    }
};

struct Case {
    const char* name;
    MincEdition edition;
    int nc, nr;
    int npts;      // scattered points
    bool on_nodes; // points snapped to nodes (fixed nodes instead of constraints)
    bool holes;    // leave two empty areas for the null fill and the tiers
    float radius;
    int iglog, idir;
    std::uint64_t checksum;
};

// x, y in cell units over the frame; the value a smooth polynomial plus a
// little noise, positive so that the log transform applies.
std::vector<float> make_points(const Case& c) {
    Lcg g{12345u + static_cast<std::uint32_t>(c.nc * 7 + c.nr)};
    std::vector<float> p;
    const float w = static_cast<float>(c.nc - 1), h = static_cast<float>(c.nr - 1);
    for (int k = 0; k < c.npts; ++k) {
        float x = g.next() * w, y = g.next() * h;
        const float noise = g.next() - 0.5f;
        if (c.on_nodes) {
            x = static_cast<float>(static_cast<int>(x + 0.5f));
            y = static_cast<float>(static_cast<int>(y + 0.5f));
        }
        if (c.holes) {
            const float u = x / w, v = y / h;
            if ((u - 0.3f) * (u - 0.3f) + (v - 0.6f) * (v - 0.6f) < 0.04f) continue;
            if (u > 0.75f && v < 0.3f) continue;
        }
        const float u = x / w, v = y / h;
        const float z = 50.0f + 20.0f * u * v - 15.0f * u * u + 8.0f * v * (1.0f - v) + 0.5f * noise;
        p.insert(p.end(), {x, y, z});
    }
    return p;
}

const Case kCases[] = {
    {"current_blocks_constraints_radius", MincEdition::current(), 301, 221, 6000, false, false, 6.0f, 1, 1,
     0xc53fca76860470abull},
    {"current_holes_log_top_first", MincEdition::current(), 260, 240, 4000, false, true, 0.0f, 2, -1, 0x650489a886c28ce2ull},
    {"current_nodes_fixed", MincEdition::current(), 300, 200, 5000, true, true, 10.0f, 1, 1, 0xcbbdb5d031a3b0acull},
    {"obsmerge_edition", MincEdition::obsmerge(), 301, 221, 6000, false, true, 5.0f, 1, 1, 0xfb510b15235e0f00ull},
    {"ipdgrids_edition", MincEdition::ipdgrids(), 301, 221, 6000, false, true, 5.0f, 1, 1, 0x99c4d7803bfa987bull},
    {"single_block", MincEdition::current(), 120, 90, 1500, false, false, 0.0f, 1, 1, 0x68895fc62d3e91afull},
};

TEST(GridChecksums, OutputGridsAreUnchangedByteForByte) {
    testutil::RowsNotRun not_run;
    for (SweepKernel form : {SweepKernel::Scalar, SweepKernel::Sse2, SweepKernel::Avx2}) {
        if (!sweep_kernel_available(form)) {
            not_run.add(std::string("the sweep form ") + sweep_kernel_name(form), "this processor cannot run it");
            continue;
        }
        SCOPED_TRACE(sweep_kernel_name(form));
        const seams::SweepKernelForTesting forced(form);
        ASSERT_EQ(sweep_kernel(), form);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            testutil::ChangeDir cd(dir.path());
            const std::vector<float> p = make_points(c);
            testutil::write_file("pts.dat", std::string(reinterpret_cast<const char*>(p.data()), p.size() * 4));
            float dmin = 0, dmax = 0;
            int ierr = 0;
            MINC(c.edition, "grid.grd", 0.0f, 0.0f, 1.0f, 1.0f, c.nc, c.nr, c.radius, std::string("pts.dat") + '\0', 1,
                 -99999.0f, 1, c.iglog, c.idir, dmin, dmax, 0.0f, ierr);
            ASSERT_EQ(ierr, 0);
            // The case runs the partition it is meant to: one block, or several.
            const std::string log = testutil::read_file("minc.log");
            const int tiers = std::stoi(log.substr(log.find(" number tiers ") + 14, 14));
            const int sections = std::stoi(log.substr(log.find(" sections/tier ") + 15, 13));
            EXPECT_EQ(tiers * sections > 1, c.nc * c.nr > 20000) << tiers << " x " << sections;
            const std::uint64_t h = fnv1a(testutil::read_file("grid.grd"));
            EXPECT_EQ(h, c.checksum) << std::hex << "0x" << h << "ull";
        }
    }
    if (!not_run.empty()) GTEST_SKIP() << not_run;
}

}  // namespace
