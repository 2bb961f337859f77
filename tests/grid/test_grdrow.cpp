// Row access: GRDRDL, GRDWRL, DRVRDL, BYTRDL on files written here.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "grid/grdrow.hpp"
#include "grid/test_grdrow_fixture.hpp"
#include "platform/file.hpp"

using testutil::TempDir;

namespace {

// Owns one descriptor for the length of a test; the destructor closes it only when the open
// succeeded, so a failed open leaves nothing to close, and write selects read-write access instead
// of read-only.
struct Handle {
    int fd;
    explicit Handle(const std::string& path, bool write = false)
        : fd(plat::open_handle(path, write ? plat::Access::ReadWrite : plat::Access::Read)) {}
    ~Handle() {
        if (fd >= 0) plat::close_handle(fd);
    }
};

// A 3 by 2 grid stored row by row; every value is distinct, so a row read from the wrong offset or
// in the wrong order shows up at once.
const std::vector<float> k3x2 = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f};

TEST(Grdrdl, ReadsEachStoredRowAtItsOffset) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, k3x2);
    // Row 1 is bytes 512..523, row 2 starts at byte 524.
    ASSERT_EQ(rowfix::read_floats(path, 524, 1)[0], 4.5f);
    // Row n lies at byte 512 + (n - 1) * 3 * 4, so row 2 starts at 524 as the assertion above
    // checks.
    Handle h(path);
    const Igr igr = rowfix::geosoft_igr(3, 2);
    const Rgr rgr;
    // Reading row 1 again after row 2 shows that each call positions itself from the row number
    // rather than carrying on from the last read.
    struct Row { int nline; std::array<float, 3> want; } rows[] = {
        {1, {1.5f, 2.5f, 3.5f}},
        {2, {4.5f, 5.5f, 6.5f}},
        {1, {1.5f, 2.5f, 3.5f}},  // back again: positions from the start
    };
    for (const Row& r : rows) {
        // The array is prefilled with -9 and ierr with 99, so a call that writes nothing or leaves
        // ierr unset cannot pass by chance.
        std::vector<float> z(3, -9.0f);
        int ierr = 99;
        GRDRDL(h.fd, igr, rgr, r.nline, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(z, std::vector<float>(r.want.begin(), r.want.end())) << "row " << r.nline;
    }
}

TEST(Grdrdl, StoredRowLengthComesFromSlot14) {
    // A caller that narrows IGR(8) and IGR(9) still reads whole stored rows.
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, k3x2);
    Handle h(path);
    Igr igr = rowfix::geosoft_igr(3, 2);
    // IGR(8) and IGR(9) are narrowed to 2 and 1, yet row 2 below still returns all three values
    // 4.5, 5.5 and 6.5, so neither narrowed slot sets the stored row length or the number of
    // values read.
    igr(8) = 2;
    igr(9) = 1;
    std::vector<float> z(3);
    int ierr = 99;
    GRDRDL(h.fd, igr, Rgr{}, 2, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(z, (std::vector<float>{4.5f, 5.5f, 6.5f}));
}

TEST(Grdrdl, RefusesWhatItCannotRead) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, k3x2);
    Handle h(path);
    // Expected codes: -2 for a row outside 1..2, -3 for a record this reader refuses, -4 for an
    // array shorter than a row.
    struct Case { const char* what; std::function<void(Igr&)> change; int nline; std::size_t size; int want; } cases[] = {
        {"row 0", [](Igr&) {}, 0, 3, -2},
        {"row past the last", [](Igr&) {}, 3, 3, -2},
        {"PCIDSK image", [](Igr& g) { g(1) = 4; }, 1, 3, -3},
        {"Surfer grid", [](Igr& g) { g(1) = 13; }, 1, 3, -3},
        {"compressed grid", [](Igr& g) { g(5) = -4; }, 1, 3, -3},
        {"2-byte values", [](Igr& g) { g(5) = 2; g(7) = 1; }, 1, 3, -3},
        {"integer values", [](Igr& g) { g(7) = 1; }, 1, 3, -3},
        {"stored by columns", [](Igr& g) { g(6) = -1; }, 1, 3, -3},
        {"big-endian record variant", [](Igr& g) { g(2) = 1; g(4) = 36; }, 1, 3, -3},
        {"no stored columns", [](Igr& g) { g(14) = 0; }, 1, 3, -3},
        {"array shorter than a row", [](Igr&) {}, 1, 2, -4},
    };
    for (const Case& c : cases) {
        Igr igr = rowfix::geosoft_igr(3, 2);
        c.change(igr);
        // The array must still hold -9 in every element after a refusal: nothing is copied before
        // a check fails.
        std::vector<float> z(c.size, -9.0f);
        int ierr = 99;
        GRDRDL(h.fd, igr, Rgr{}, c.nline, z, ierr);
        EXPECT_EQ(ierr, c.want) << c.what;
        EXPECT_EQ(z, std::vector<float>(c.size, -9.0f)) << c.what;
        std::vector<float> w(c.size, 1.0f);
        // The handle is read-only, and a failed write gives -1 (see FailedWriteIsReported);
        // getting the same code as the read shows the write makes the same checks and refuses
        // before any write is tried.
        GRDWRL(h.fd, igr, Rgr{}, c.nline, w, ierr);
        EXPECT_EQ(ierr, c.want) << "write: " << c.what;
    }
}

TEST(Grdrdl, ShortReadIsReported) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, k3x2);
    ::truncate(path.c_str(), 512 + 3 * 4 + 8);  // row 2 cut after two values
    Handle h(path);
    std::vector<float> z(3);
    int ierr = 99;
    GRDRDL(h.fd, rowfix::geosoft_igr(3, 2), Rgr{}, 1, z, ierr);
    EXPECT_EQ(ierr, 0);
    GRDRDL(h.fd, rowfix::geosoft_igr(3, 2), Rgr{}, 2, z, ierr);
    EXPECT_EQ(ierr, -1);
}

TEST(Grdwrl, WritesOneRowInPlace) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, k3x2);
    {
        // The inner scope closes the handle before the file is read back below.
        Handle h(path, true);
        const std::vector<float> row = {7.0f, -1.0E32f, 9.0f};
        int ierr = 99;
        GRDWRL(h.fd, rowfix::geosoft_igr(3, 2), Rgr{}, 2, row, ierr);
        EXPECT_EQ(ierr, 0);
    }
    // Only row 2 changes, row 1 is untouched, and the size stays 512 + 24 bytes, so writing a row
    // in place neither extends nor truncates the file.
    EXPECT_EQ(rowfix::read_floats(path, 512, 6), (std::vector<float>{1.5f, 2.5f, 3.5f, 7.0f, -1.0E32f, 9.0f}));
    EXPECT_EQ(testutil::read_file(path).size(), 512u + 24u);
}

TEST(Grdwrl, FailedWriteIsReported) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, k3x2);
    Handle h(path);  // read only
    int ierr = 99;
    GRDWRL(h.fd, rowfix::geosoft_igr(3, 2), Rgr{}, 1, std::vector<float>(3, 0.0f), ierr);
    EXPECT_EQ(ierr, -1);
}

// Derivative files: records of nx x derivatives then nx y derivatives.
std::string i16(std::initializer_list<int> v) {
    // The values are appended in host byte order, so these files match what the reader gets on the
    // same machine.
    std::string s;
    for (int x : v) {
        const auto u = static_cast<std::int16_t>(x);
        s.append(reinterpret_cast<const char*>(&u), 2);
    }
    return s;
}
std::string i32(std::initializer_list<int> v) {
    std::string s;
    for (int x : v) {
        const auto u = static_cast<std::int32_t>(x);
        s.append(reinterpret_cast<const char*>(&u), 4);
    }
    return s;
}

TEST(Drvrdl, HeaderOfTwoAndZeroPutsTheRecordsAt512) {
    TempDir dir;
    const std::string path = dir.file("d.drv");
    // The two leading integers 2 and 0, padded to 512 bytes, make the reader take its records from
    // byte 512; each record is 3 x values followed by 3 y values.
    std::string header = i32({2, 0});
    header.resize(512, '\0');
    testutil::write_file(path, header + i16({11, -12, 13, 21, 22, -23}) + i16({31, 32, 33, 41, 42, 43}));
    Handle h(path);
    Igr igr;
    // IGR(14) gives the columns per record and IGR(15) the rows, so row 3 would be out of range.
    igr(14) = 3;
    igr(15) = 2;
    struct Row { int nline; std::vector<std::int16_t> x, y; } rows[] = {
        {1, {11, -12, 13}, {21, 22, -23}},
        {2, {31, 32, 33}, {41, 42, 43}},
    };
    for (const Row& r : rows) {
        std::vector<std::int16_t> x(3), y(3);
        int ierr = 99;
        DRVRDL(h.fd, igr, Rgr{}, r.nline, x, y, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
    }
}

TEST(Drvrdl, OtherFirstIntegersMeanNoHeader) {
    // The file begins with the integers 2 and 1: row 1 is read from byte 0.
    TempDir dir;
    const std::string path = dir.file("d.drv");
    // Without the 2, 0 header, row 1 starts at byte 0 and reads the eight bytes of the integers 2
    // and 1 as four 16-bit values; on a little-endian host these come out as x = {2, 0} and y =
    // {1, 0}. Row 2 starts at byte 8, and row 3 lies past IGR(15) = 2, giving -2.
    testutil::write_file(path, i32({2, 1}) + i16({5, 6, 7, 8}));
    Handle h(path);
    Igr igr;
    igr(14) = 2;
    igr(15) = 2;
    std::vector<std::int16_t> x(2), y(2);
    int ierr = 99;
    DRVRDL(h.fd, igr, Rgr{}, 1, x, y, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(x, (std::vector<std::int16_t>{2, 0}));
    EXPECT_EQ(y, (std::vector<std::int16_t>{1, 0}));
    DRVRDL(h.fd, igr, Rgr{}, 2, x, y, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(x, (std::vector<std::int16_t>{5, 6}));
    EXPECT_EQ(y, (std::vector<std::int16_t>{7, 8}));
    DRVRDL(h.fd, igr, Rgr{}, 3, x, y, ierr);
    EXPECT_EQ(ierr, -2);
}

TEST(Drvrdl, ShortFileIsReported) {
    TempDir dir;
    const std::string path = dir.file("d.drv");
    // The file holds 8 + 6 bytes, so row 2 at byte 8 is two bytes short of its 8 and gives -1; the
    // 3-byte file is too short even for row 1.
    testutil::write_file(path, i32({2, 1}) + i16({5, 6, 7}));  // row 2 lacks its last y value
    Handle h(path);
    Igr igr;
    igr(14) = 2;
    igr(15) = 2;
    std::vector<std::int16_t> x(2), y(2);
    int ierr = 99;
    DRVRDL(h.fd, igr, Rgr{}, 2, x, y, ierr);
    EXPECT_EQ(ierr, -1);
    const std::string tiny = dir.file("tiny.drv");
    testutil::write_file(tiny, "abc");
    Handle t(tiny);
    DRVRDL(t.fd, igr, Rgr{}, 1, x, y, ierr);
    EXPECT_EQ(ierr, -1);
}

// The record of a byte image: format code, bands, data start, interleave
// or bit code, columns and rows.
Igr image_igr(int format, int bands, int start, int element, int ncols, int nrows) {
    // Slots used: IGR(1) format code, IGR(2) band count, IGR(4) byte offset of the data, IGR(5)
    // interleave or bit code, IGR(14) columns, IGR(15) rows.
    Igr g;
    g(1) = format;
    g(2) = bands;
    g(4) = start;
    g(5) = element;
    g(14) = ncols;
    g(15) = nrows;
    return g;
}

// Byte images. Sample value of band b, row r, pixel i (all from 1): spread
// over 0..255 so that values above 127 occur.
unsigned char sample(int b, int r, int i) { return static_cast<unsigned char>((b * 97 + r * 31 + i * 7) % 256); }

// The file bytes of an image in the given layout, after 'start' bytes of
// header; rows of 'row_bytes' bytes (padding filled with 0xEE).
std::string image(int layout, int nbands, int nrows, int ncols, int start, int row_bytes) {
    // The header is 'start' bytes of 'h'; layout 3 stores one band whatever nbands says.
    std::string s(static_cast<std::size_t>(start), 'h');
    const int bands_stored = layout == 3 ? 1 : nbands;
    // Builds one stored row; b_fixed 0 places all bands, otherwise only that band. With 3 bands in
    // pixel layout, pixel 2 of band 3 lands at byte (2 - 1) * 3 + 2 = 5, and in line layout at
    // byte (3 - 1) * 5 + 1 = 11 for 5 columns.
    auto row_of = [&](int b_fixed, int r) {
        std::string row(static_cast<std::size_t>(row_bytes), '\xEE');
        for (int i = 1; i <= ncols; ++i)
            for (int b = 1; b <= bands_stored; ++b) {
                if (b_fixed && b != b_fixed) continue;
                std::size_t at = 0;
                if (layout == 0) at = static_cast<std::size_t>((i - 1) * nbands + (b - 1));      // pixel
                else if (layout == 1) at = static_cast<std::size_t>((b - 1) * ncols + (i - 1));  // line
                else at = static_cast<std::size_t>(i - 1);                                     // band, single
                row[at] = static_cast<char>(sample(b, r, i));
            }
        return row;
    };
    // Band-sequential: all rows of band 1, then all rows of band 2, and so on.
    if (layout == 2) {
        for (int b = 1; b <= nbands; ++b)
            for (int r = 1; r <= nrows; ++r) s += row_of(b, r);
    } else {
        for (int r = 1; r <= nrows; ++r) s += row_of(0, r);
    }
    return s;
}

// The expected row of one band; the byte is widened to int16, so values stay within 0..255.
std::vector<std::int16_t> band_row(int b, int r, int ncols) {
    std::vector<std::int16_t> v;
    for (int i = 1; i <= ncols; ++i) v.push_back(sample(b, r, i));
    return v;
}

TEST(Bytrdl, EveryLayoutGivesTheNamedBands) {
    // layout: 0 pixel, 1 line, 2 band-sequential, 3 single band.
    struct Case { const char* what; int format, element, layout, nbands, ncols, row_bytes; } cases[] = {
        {"ESRI BIL", 5, 8, 1, 3, 5, 15},
        {"ESRI BIP", 6, 8, 0, 3, 5, 15},
        {"PCIDSK PIXEL, 100 pixels of 3 bands in rows of 512 bytes", 4, 0, 0, 3, 100, 512},
        {"PCIDSK PIXEL, 200 pixels of 3 bands in rows of 1024 bytes", 4, 0, 0, 3, 200, 1024},
        {"PCIDSK LINE", 4, 1, 1, 3, 5, 15},
        {"PCIDSK BAND", 4, 2, 2, 3, 5, 5},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("img");
        const int nrows = 4, start = 1024;
        testutil::write_file(path, image(c.layout, c.nbands, nrows, c.ncols, start, c.row_bytes));
        Handle h(path);
        const Igr igr = image_igr(c.format, c.nbands, start, c.element, c.ncols, nrows);
        for (int r = 1; r <= nrows; ++r) {
            std::vector<std::int16_t> x(c.ncols, -7), y(c.ncols, -7), z(c.ncols, -7);
            int ierr = 99;
            // The band numbers 3, 1, 2 go to x, y and z in that order, so each array receives the
            // band it names regardless of where that band sits in the file.
            BYTRDL(h.fd, igr, Rgr{}, r, 3, 1, 2, x, y, z, ierr);
            EXPECT_EQ(ierr, 0) << c.what;
            EXPECT_EQ(x, band_row(3, r, c.ncols)) << c.what << " row " << r;
            EXPECT_EQ(y, band_row(1, r, c.ncols)) << c.what << " row " << r;
            EXPECT_EQ(z, band_row(2, r, c.ncols)) << c.what << " row " << r;
        }
        // The same band twice, and a band number 0 that leaves its array alone.
        std::vector<std::int16_t> x(c.ncols, -7), y(c.ncols, -7), z(c.ncols, -7);
        int ierr = 99;
        BYTRDL(h.fd, igr, Rgr{}, 2, 1, 1, 0, x, y, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(x, band_row(1, 2, c.ncols)) << c.what;
        EXPECT_EQ(y, band_row(1, 2, c.ncols)) << c.what;
        EXPECT_EQ(z, std::vector<std::int16_t>(c.ncols, -7)) << c.what;
        // A band number above the count also leaves its array alone.
        BYTRDL(h.fd, igr, Rgr{}, 2, 4, 2, 2, x, y, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(x, band_row(1, 2, c.ncols)) << c.what;
        EXPECT_EQ(y, band_row(2, 2, c.ncols)) << c.what;
    }
}

TEST(Bytrdl, SingleBandFileFillsOnlyTheFirstArray) {
    TempDir dir;
    const std::string path = dir.file("img");
    testutil::write_file(path, image(3, 1, 3, 6, 512, 6));
    Handle h(path);
    // With interleave code 3 only x is filled, even though y and z also ask for band 1, so both
    // stay -7.
    const Igr igr = image_igr(4, 1, 512, 3, 6, 3);
    std::vector<std::int16_t> x(6, -7), y(6, -7), z(6, -7);
    int ierr = 99;
    BYTRDL(h.fd, igr, Rgr{}, 3, 1, 1, 1, x, y, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(x, band_row(1, 3, 6));
    EXPECT_EQ(y, std::vector<std::int16_t>(6, -7));
    EXPECT_EQ(z, std::vector<std::int16_t>(6, -7));
}

TEST(Bytrdl, Byte255ComesBackAs255) {
    TempDir dir;
    const std::string path = dir.file("img.bil");
    testutil::write_file(path, std::string("\xFF\x80\x00\x7F", 4));
    Handle h(path);
    const Igr igr = image_igr(5, 1, 0, 8, 4, 1);
    std::vector<std::int16_t> x(4);
    int ierr = 99;
    // Bytes 0xFF and 0x80 come back as 255 and 128, not sign-extended; y and z are empty and their
    // band numbers 0 leave them unread.
    BYTRDL(h.fd, igr, Rgr{}, 1, 1, 0, 0, x, {}, {}, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(x, (std::vector<std::int16_t>{255, 128, 0, 127}));
}

TEST(Bytrdl, RefusalsAndShortReads) {
    TempDir dir;
    const std::string path = dir.file("img");
    // The file is 100 header bytes plus 3 bands * 4 rows * 5 bytes, 160 bytes in all.
    testutil::write_file(path, image(2, 3, 4, 5, 100, 5));  // band-sequential, 3 x 4 rows x 5
    Handle h(path);
    auto base = [] { return image_igr(4, 3, 100, 2, 5, 4); };
    // Raising IGR(15) to 5 lets row 5 pass the range check, but the 160-byte file cannot hold band
    // 3 of a fifth row; with line interleave and 4 bands, rows are 20 bytes and row 4 would need
    // bytes 160..179. Both give -1.
    struct Case { const char* what; std::function<void(Igr&)> change; int nline; int want; } cases[] = {
        {"readable", [](Igr&) {}, 4, 0},
        {"row 0", [](Igr&) {}, 0, -2},
        {"row past the last", [](Igr&) {}, 5, -2},
        {"Geosoft grid", [](Igr& g) { g(1) = 2; }, 1, -3},
        {"BIL of 16-bit values", [](Igr& g) { g(1) = 5; g(5) = 16; }, 1, -3},
        {"unknown PCIDSK interleave", [](Igr& g) { g(5) = 7; }, 1, -3},
        {"no bands", [](Igr& g) { g(2) = 0; }, 1, -3},
        {"band 3 past the end of the file", [](Igr& g) { g(15) = 5; }, 5, -1},
        {"line-interleaved row past the end", [](Igr& g) { g(5) = 1; g(2) = 4; }, 4, -1},
    };
    for (const Case& c : cases) {
        Igr igr = base();
        c.change(igr);
        std::vector<std::int16_t> x(5), y(5), z(5);
        int ierr = 99;
        BYTRDL(h.fd, igr, Rgr{}, c.nline, 1, 2, 3, x, y, z, ierr);
        EXPECT_EQ(ierr, c.want) << c.what;
    }
    Igr igr = base();
    // x has 4 elements against 5 columns, so the call gives -4 even though y and z are long
    // enough.
    std::vector<std::int16_t> x(4), y(5), z(5);
    int ierr = 99;
    BYTRDL(h.fd, igr, Rgr{}, 1, 1, 2, 3, x, y, z, ierr);
    EXPECT_EQ(ierr, -4) << "array shorter than a row";
}

}  // namespace
