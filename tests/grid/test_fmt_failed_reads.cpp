// A read or seek of a grid's header that fails is never taken for a header
// that ends early: with the call made to fail, every header reader gives
// the status of a grid that cannot be read (-1006), while the same header
// cut short keeps the reader's own status.
#include <gtest/gtest.h>

#include <string>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/grdrdh.hpp"
#include "platform/file.hpp"
#include "test_fmt_common.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace failed_reads {

// Which calls fail: every one of a kind, or only the nth read (from 1).
plat::IoCall g_kind = plat::IoCall::Read;
int g_nth = 0;  // 0: every call of the kind
int g_reads = 0;

bool failing(plat::IoCall call, int) {
    if (call != g_kind) return false;
    if (g_nth == 0) return true;
    return call == plat::IoCall::Read && ++g_reads == g_nth;
}

// The fault for the scope's lifetime.
struct Failing {
    Failing(plat::IoCall kind, int nth) : seam_((g_kind = kind, g_nth = nth, g_reads = 0, failing)) {}

private:
    seams::IoFaultForTesting seam_;
};

using Reader = void (*)(HeaderJob<float>&);

struct Case {
    const char* what;
    Reader reader;
    int code;
    std::string header;  // a header the reader takes whole
    int cut;             // its length cut to this many bytes: the reader's own status
    int short_status;
};

std::string netcdf_start() { return std::string("CDF\x01", 4) + std::string(60, '\0'); }

const Case CASES[] = {
    {"Geosoft", read_header_geosoft<float>, 2, std::string(512, '\0'), 150, -2040},
    {"format 8", read_header_binary<float>, 8, std::string(512, '\0'), 100, grdfmt::kErrBinaryShort},
    {"format 11", read_header_binary<float>, 11, std::string(240, '\0'), 100, grdfmt::kErrBinaryShort},
    {"format 20", read_header_binary<float>, 20, std::string(80, '\0'), 40, grdfmt::kErrBinaryShort},
    {"format 22", read_header_binary<float>, 22, std::string(76, '\0'), 40, grdfmt::kErrBinaryShort},
    {"Surfer binary", read_header_surfer<float>, 13, "DSBB" + std::string(52, '\0'), 20, grdfmt::kErrSurferShort},
    {"Surfer 7", read_header_surfer<float>, 14, std::string("DSRB\4\0\0\0\1\0\0\0", 12), 6, grdfmt::kErrSurfer7},
    {"ESRI ASCII", read_header_esri<float>, 9, "ncols 3\nnrows 2\ncellsize 1\n1 2 3\n4 5 6\n", 10, -2030},
    {"GXF", read_header_gxf<float>, 3, "#POINTS\n3\n#ROWS\n2\n#GRID\n1 2 3\n", 4, -2006},
    {"CHARGRID", read_header_chargrid<float>, 7, std::string(4, '\n'), 0, -2023},
    {"PCIDSK", read_header_pcidsk<float>, 4, std::string(1024, ' '), 100, -2007},
    {"netCDF", read_header_netcdf<float>, 21, netcdf_start(), 6, -3006},
};

TEST(FailedHeaderReads, AreNoShortHeader) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        fmttest::Record<float> cut;
        fmttest::run_reader<float>(c.reader, c.header.substr(0, static_cast<std::size_t>(c.cut)), c.code, cut);
        EXPECT_EQ(cut.IERR, c.short_status);
        for (const plat::IoCall kind : {plat::IoCall::Read, plat::IoCall::Seek}) {
            fmttest::Record<float> rec;
            {
                Failing on(kind, 0);
                fmttest::run_reader<float>(c.reader, c.header, c.code, rec);
            }
            // The text readers read from where the file stands: no seek.
            if (kind == plat::IoCall::Seek && rec.IERR != grdfmt::kErrShortFile) {
                fmttest::Record<float> whole;
                fmttest::run_reader<float>(c.reader, c.header, c.code, whole);
                EXPECT_EQ(rec.IERR, whole.IERR) << "a failed seek changed the reading";
                continue;
            }
            EXPECT_EQ(rec.IERR, grdfmt::kErrShortFile) << (kind == plat::IoCall::Read ? "read" : "seek");
        }
    }
}

TEST(FailedHeaderReads, GeosoftHeaderAfterItsProbeIsAGridThatCannotBeRead) {
    // Recognition reads the first 120 bytes; the header reader's read, the
    // second, fails. Both editions say -1006, as a failed first read does;
    // the header cut at 150 bytes still ends early (-2040).
    testutil::TempDir dir;
    const std::string whole = dir.file("whole.grd"), cut = dir.file("cut.grd");
    std::string header(512, '\0');
    header[0] = 4;  // 4-byte values
    header[4] = 2;  // reals
    testutil::write_file(whole, header + std::string(16, '\0'));
    testutil::write_file(cut, header.substr(0, 150));
    for (const bool isoline : {false, true}) {
        SCOPED_TRACE(isoline ? "contouring edition" : "current edition");
        auto read = [&](const std::string& name, int failing_read) {
            Igr igr;
            Rgr rgr;
            Pixstr pix;
            int ierr = 0;
            Failing on(plat::IoCall::Read, failing_read);
            if (isoline)
                GRDRDH_ISOLINE(name, igr, rgr, pix, ierr);
            else
                GRDRDH(name, igr, rgr, pix, ierr);
            return ierr;
        };
        EXPECT_EQ(read(whole, 1000), 0);
        EXPECT_EQ(read(whole, 1), grdfmt::kErrShortFile);
        EXPECT_EQ(read(whole, 2), grdfmt::kErrShortFile);
        EXPECT_EQ(read(cut, 1000), -2040);
    }
}

}  // namespace failed_reads
