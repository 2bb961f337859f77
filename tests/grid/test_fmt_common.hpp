// Running one header reader on file contents, for the reader tests.
#pragma once

#include <string>

#include "grid/formats/format.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace fmttest {

template <typename Real>
struct Record {
    Igr IGR;
    RgrT<Real> RGR;
    Pixstr PIXSTR;
    int IERR = 12345;
};

// Write BYTES to a file in a fresh directory, open it read-only and hand it to
// READER with IGR(1) = CODE; RGR(8) to RGR(15) get the driver's presets first.
template <typename Real, typename Reader>
void run_reader(Reader reader, const std::string& bytes, int code, Record<Real>& rec,
                GrdEdition edition = GrdEdition::Current) {
    testutil::TempDir dir;
    const std::string path = dir.file("grid.dat");
    testutil::write_file(path, bytes);
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    rec.IGR(igr::FORMAT) = code;
    rec.RGR(rgr::BASE) = Real(0);
    rec.RGR(rgr::MULT) = Real(1);
    for (int s = rgr::ZMIN; s <= rgr::HIST_HI; ++s) rec.RGR(s) = static_cast<Real>(-1.0e32f);
    HeaderJob<Real> job{path, f.fd(), {}, false, false, edition, rec.IGR, rec.RGR, rec.PIXSTR, rec.IERR};
    reader(job);
}

// BYTES in a file of a fresh directory, open read-only, for the row readers.
struct OpenText {
    testutil::TempDir dir;
    plat::ByteFile file;
    explicit OpenText(const std::string& bytes) {
        const std::string path = dir.file("rows.txt");
        testutil::write_file(path, bytes);
        file = plat::ByteFile::open(path, plat::Access::Read);
    }
    int fd() const { return file.fd(); }
};

// Every truncation of BYTES read without a crash; returns how many lengths
// completed with status 0.
template <typename Real, typename Reader>
int run_truncations(Reader reader, const std::string& bytes, int code) {
    int ok = 0;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Record<Real> rec;
        run_reader<Real>(reader, bytes.substr(0, n), code, rec);
        if (rec.IERR == 0) ++ok;
    }
    return ok;
}

}  // namespace fmttest
