#include "minc/workfiles.hpp"

#include <cstdio>
#include <map>

#include "platform/textfile.hpp"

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
    return (static_cast<std::int64_t>(ILOC) - 1) * C.IORECL.ISLEN * 4;
}

}  // namespace

void SCRNAME(std::string& NAME, int& N, int& IERR, plat::ByteFile* FILE) {
    std::size_t last = NAME.find_last_not_of(' ');
    std::string base = last == std::string::npos ? std::string() : NAME.substr(0, last + 1);
    if (base.empty()) base = "~scratch";
    N = static_cast<int>(base.size());
    IERR = 0;
    for (int k = 0; k <= 256; ++k) {
        char num[16];
        std::snprintf(num, sizeof num, "%04d.tmp", k);
        NAME = base + num;
        plat::ByteFile f = plat::ByteFile::create_exclusive(NAME);
        if (f.is_open()) {
            N += 8;
            if (FILE) *FILE = std::move(f);
            return;
        }
        // Taken by another file: try the next number. Any other failure
        // (no such directory, no permission) ends the search.
        if (!plat::file_exists(NAME)) {
            IERR = minc_status::IO_FAIL;
            return;
        }
    }
    IERR = -1;
}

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
    if (N < 0 || N > imlen - 1 || static_cast<std::size_t>(N) > IZ.size() || IROW < 0) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    const std::int64_t pos = static_cast<std::int64_t>(IROW) * imlen * 4;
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
    if (!plat::read_exact(IMASK, rec.data(), rec.size() * 4)) {
        IERR = 1;  // beyond the end or unreadable: the row keeps its content
        return;
    }
    std::copy(rec.begin() + 1, rec.end(), IZ.begin());
    IERR = 0;
}

void WRBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<const float> MARR, int& IERR) {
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
    if (ISTART <= 0 || JSTART <= 0 || NCM < NC + ioff || NRM < NR + joff) return;
    if (static_cast<std::size_t>(NCM) > MARR.size() || static_cast<std::size_t>(NC) > Z.size()) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    for (int j = 1; j <= NR; ++j) {
        int st = 0;
        ROWDA(C, IMASK, NCM, MARR, 1, j + joff, st);
        if (st != 0) { IERR = minc_status::IO_FAIL; return; }
        for (int i = 1; i <= NC; ++i) Z[static_cast<std::size_t>(i - 1)] = static_cast<float>(MARR[static_cast<std::size_t>(i + ioff - 1)]);
        ROWIO(ITEMP, NC, Z, st);
        if (st != 0) { IERR = st; return; }
    }
}

// ---- scratch slots ---------------------------------------------------------

namespace {

struct Scratch {
    std::string name;
    plat::ByteFile file;
};

std::map<int, Scratch>& scratch_files() {
    static std::map<int, Scratch> m;
    return m;
}

}  // namespace

void SCROPEN(int NMAX, std::span<int> IUNIT, int K, std::string& NAME, int& IERR) {
    if (K < 1 || K > NMAX || static_cast<std::size_t>(K) > IUNIT.size()) {
        IERR = -1;
        return;
    }
    SCRCLOSE(NMAX, IUNIT, K);
    int n = 0;
    plat::ByteFile f;
    SCRNAME(NAME, n, IERR, &f);
    if (IERR != 0) return;
    int slot = 100;
    while (plat::slot_in_use(slot)) ++slot;
    plat::claim_slot(slot);
    scratch_files()[slot] = Scratch{NAME, std::move(f)};
    IUNIT[static_cast<std::size_t>(K - 1)] = slot;
}

void SCRCLOSE(int NMAX, std::span<int> IUNIT, int K) {
    if (K < 1 || K > NMAX || static_cast<std::size_t>(K) > IUNIT.size()) return;
    int& iu = IUNIT[static_cast<std::size_t>(K - 1)];
    if (iu <= 0) return;
    auto& m = scratch_files();
    auto it = m.find(iu);
    if (it != m.end()) {
        it->second.file.close();
        plat::delete_file(it->second.name);
        m.erase(it);
    }
    plat::release_slot(iu);
    iu = 0;
}

void SCRCLOSEALL(int NMAX, std::span<int> IUNIT) {
    for (int k = 1; k <= NMAX; ++k) SCRCLOSE(NMAX, IUNIT, k);
}

int scratch_handle(int IU) {
    auto& m = scratch_files();
    auto it = m.find(IU);
    return it == m.end() ? -1 : it->second.file.fd();
}

std::string scratch_name(int IU) {
    auto& m = scratch_files();
    auto it = m.find(IU);
    return it == m.end() ? std::string() : it->second.name;
}
