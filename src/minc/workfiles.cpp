/*
 * Fixed-size records at 64-bit byte offsets back the work files; each routine seeks, moves whole
 * 4-byte words and sets minc_status::IO_FAIL on any failed or short transfer. ROWIO writes rows
 * one after another from the current position. ROWDA addresses mask rows by IMLEN-word records
 * behind a leading unused word. WRBLK and RDBLK address block records numbered from 1. MSKOUT
 * reads mask rows through ROWDA and writes them as reals through ROWIO.
 */
#include "minc/workfiles.hpp"

#include <algorithm>

#include "platform/file.hpp"

namespace {

bool seek_to(int fd, std::int64_t pos) { return plat::seek_handle(fd, pos, plat::Whence::Start) == pos; }

template <class T>
void write_record(int fd, std::int64_t pos, const T* data, int n, int& IERR) {
    if (n < 0 || !seek_to(fd, pos) ||
        !plat::write_all(fd, data, static_cast<std::size_t>(n) * sizeof(T))) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    IERR = 0;
}

template <class T>
void read_record(int fd, std::int64_t pos, T* data, int n, int& IERR) {
    if (n < 0 || !seek_to(fd, pos) ||
        !plat::read_exact(fd, data, static_cast<std::size_t>(n) * sizeof(T))) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    IERR = 0;
}

std::int64_t block_offset(const MincContext& C, int ILOC) {
    // Record ILOC starts at (ILOC-1)*ISLEN*4 bytes; for example, ISLEN 400 and ILOC 3 give byte
    // 3200. Widening before multiplying keeps large files from overflowing int.
    return (static_cast<std::int64_t>(ILOC) - 1) * C.IORECL.ISLEN * 4;
}

}  // namespace

void ROWIO(int IGRID, int N, std::span<const float> Z, int& IERR) {
    if (N < 0 || static_cast<std::size_t>(N) > Z.size() ||
        !plat::write_all(IGRID, Z.data(), static_cast<std::size_t>(N) * 4)) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    IERR = 0;
}

void ROWDA(MincContext& C, int IMASK, int N, std::span<std::int32_t> IZ, int IOP, int IROW, int& IERR) {
    const int imlen = C.IORECL.IMLEN;
    // N must leave room for the leading word inside an IMLEN-word record; for example, IMLEN 101
    // allows at most 100 flags.
    if (N < 0 || N > imlen - 1 || static_cast<std::size_t>(N) > IZ.size() || IROW < 0) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    // Row IROW sits IROW whole records in, so row 1 starts just after the header record.
    const std::int64_t pos = static_cast<std::int64_t>(IROW) * imlen * 4;
    // Word 0 of the record is the unused leading word, written as 0.
    std::vector<std::int32_t> rec(static_cast<std::size_t>(N) + 1, 0);
    if (IOP == 0) {
        std::copy(IZ.begin(), IZ.begin() + N, rec.begin() + 1);
        write_record(IMASK, pos, rec.data(), N + 1, IERR);
        return;
    }
    if (!seek_to(IMASK, pos)) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    // A short read reports 1 rather than IO_FAIL, and IZ is untouched because the copy happens
    // only after a full read.
    if (!plat::read_exact(IMASK, rec.data(), rec.size() * 4)) {
        IERR = 1;  // beyond the end or unreadable: the row keeps its content
        return;
    }
    std::copy(rec.begin() + 1, rec.end(), IZ.begin());
    IERR = 0;
}

void WRBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<const float> MARR, int& IERR) {
    // A negative N turns huge as size_t and fails this check.
    if (ILOC < 1 || static_cast<std::size_t>(N) > MARR.size()) { IERR = minc_status::IO_FAIL; return; }
    write_record(ISUBG, block_offset(C, ILOC), MARR.data(), N, IERR);
}

void WRBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<const std::int32_t> MARR, int& IERR) {
    if (ILOC < 1 || static_cast<std::size_t>(N) > MARR.size()) { IERR = minc_status::IO_FAIL; return; }
    write_record(ISUBG, block_offset(C, ILOC), MARR.data(), N, IERR);
}

void RDBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<float> MARR, int& IERR) {
    if (ILOC < 1 || static_cast<std::size_t>(N) > MARR.size()) { IERR = minc_status::IO_FAIL; return; }
    read_record(ISUBG, block_offset(C, ILOC), MARR.data(), N, IERR);
}

void RDBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<std::int32_t> MARR, int& IERR) {
    if (ILOC < 1 || static_cast<std::size_t>(N) > MARR.size()) { IERR = minc_status::IO_FAIL; return; }
    read_record(ISUBG, block_offset(C, ILOC), MARR.data(), N, IERR);
}

void MSKOUT(MincContext& C, int ISTART, int JSTART, int /*IFLAG*/, float /*DVAL*/, int IMASK,
            std::span<std::int32_t> MARR, int NCM, int NRM, std::span<float> Z, int NC, int NR, int ITEMP, int& IERR) {
    IERR = 0;
    const int ioff = ISTART - 1, joff = JSTART - 1;
    // A window starting before column or row 1, or running past the mask, returns IERR 0 and
    // writes nothing.
    if (ISTART <= 0 || JSTART <= 0 || NCM < NC + ioff || NRM < NR + joff) return;
    // MARR must hold a full mask row, since ROWDA reads NCM flags into it.
    if (static_cast<std::size_t>(NCM) > MARR.size() || static_cast<std::size_t>(NC) > Z.size()) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    for (int j = 1; j <= NR; ++j) {
        int st = 0;
        // Window row j is mask row j+joff; for example, JSTART 5 reads mask row 5 first.
        ROWDA(C, IMASK, NCM, MARR, 1, j + joff, st);
        if (st != 0) { IERR = minc_status::IO_FAIL; return; }
        for (int i = 1; i <= NC; ++i) Z[static_cast<std::size_t>(i - 1)] = static_cast<float>(MARR[static_cast<std::size_t>(i + ioff - 1)]);
        ROWIO(ITEMP, NC, Z, st);
        if (st != 0) { IERR = st; return; }
    }
}
