/*
 * Reads and writes grids laid out as a 512-byte header followed by rows of 2- or 4-byte values.
 * Input::open checks the header's element size, dimensions and the file length, and may load the
 * whole grid into memory. GETROTVALUE then serves single nodes from those arrays or from the file,
 * mapping bottom-counted rows through the stored direction. Output is used in the order create,
 * write_row for each row, then finish. create writes the header, and write_row places each row by
 * scan direction, converting to 16 bits when the header says so.
 */
#include "minc/rotgrid.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "minc/geoout.hpp"
#include "minc/georot.hpp"
#include "platform/names.hpp"
#include "grid/geosoft.hpp"

namespace rotgrid {

namespace {

// Assembles the value low byte first, whatever the host's byte order.
std::int16_t get_i16(const unsigned char* b) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

// -32767 is the 16-bit blank.
float from_i16(std::int16_t v) { return v == -32767 ? geosoft::BLANK : static_cast<float>(v); }

// Stored row of bottom-counted row it.
std::int64_t stored_row(int indir, int nri, int it) { return indir == 1 ? it : nri - 1 - it; }

// A 16-bit output value: blanks and values below -32767 become -32767,
// values above 32766 become 32766, the rest are truncated toward zero.
std::int16_t to_i16(float v) {
    // For example, 40000.5 becomes 32766 and -3.7 becomes -3.
    if (std::isnan(v) || v < -32767.0f) return -32767;
    if (v > 32766.0f) return 32766;
    return static_cast<std::int16_t>(v);
}

}  // namespace

int Input::open(const std::string& INFILE, int NCI, int NRI, bool accept16, bool hold) {
    name = plat::name_to_nul_after_first(INFILE);
    // A grid needs at least two columns and two rows.
    if (NCI < 2 || NRI < 2) return kGeoBadGeometry;
    file = plat::ByteFile::open(name, plat::Access::Read);
    return open(file.fd(), INFILE, NCI, NRI, accept16, hold);
}

int Input::open(int HANDLE, const std::string& INFILE, int NCI, int NRI, bool accept16, bool hold) {
    name = plat::name_to_nul_after_first(INFILE);
    if (NCI < 2 || NRI < 2) return kGeoBadGeometry;
    fd = HANDLE;
    // A failed open by name reaches here as a negative handle.
    if (fd < 0) return kGeoOpenFailed;
    geosoft::HeaderBytes head{};
    if (plat::seek_handle(fd, 0, plat::Whence::Start) != 0 || !plat::read_exact(fd, head.data(), head.size()))
        return kGeoReadFailed;
    const int es = get_i16(head.data());
    // The element size is taken from the header's first two bytes: 4 is always accepted, 2 only
    // with accept16.
    if (es != 4 && !(es == 2 && accept16)) return kGeoUnsupported;
    nbyt = es;
    // An indir of 1 means rows are stored bottom first. Any other value means they are stored top
    // first (see stored_row).
    indir = geosoft::get_i32(head, geosoft::off::KX);
    if (geosoft::get_i32(head, geosoft::off::NE) != NCI || geosoft::get_i32(head, geosoft::off::NV) != NRI)
        return kGeoBadGeometry;
    nci = NCI;
    nri = NRI;
    const std::int64_t bytes = static_cast<std::int64_t>(NCI) * NRI * nbyt;
    const std::int64_t size = plat::handle_size(fd);
    if (size < 0) return kGeoReadFailed;
    // The data must fit after the header. For example, 100 x 50 four-byte nodes need a file of at
    // least 20512 bytes; extra bytes are allowed.
    if (size - 512 < bytes) return kGeoBadGeometry;
    // usearray stays false unless the whole grid was loaded. Without hold, every node is read from
    // the file.
    usearray = false;
    if (!hold) return 0;
    // The whole grid in memory when it can be had; otherwise node by node.
    const auto n = static_cast<std::size_t>(NCI) * static_cast<std::size_t>(NRI);
    // Failing to allocate the arrays is not an error: they are emptied and nodes are then read
    // from the file.
    try {
        if (nbyt == 4)
            r4.resize(n);
        else
            i2.resize(n);
    } catch (const std::bad_alloc&) {
        r4 = {};
        i2 = {};
        return 0;
    }
    void* dst = nbyt == 4 ? static_cast<void*>(r4.data()) : static_cast<void*>(i2.data());
    if (plat::seek_handle(fd, 512, plat::Whence::Start) != 512 ||
        !plat::read_exact(fd, dst, static_cast<std::size_t>(bytes)))
        return kGeoReadFailed;
    if (nbyt == 4) {
        geosoft::floats_from_file(r4);
    } else {
        // Stored little-endian: reassemble each value from its two bytes.
        for (std::int16_t& v : i2) {
            unsigned char b[2];
            std::memcpy(b, &v, 2);
            v = get_i16(b);
        }
    }
    // Set only after a complete read, so GETROTVALUE never indexes a partial array.
    usearray = true;
    return 0;
}

float Input::at(int is, int it, int& ierr) {
    int st = 0;
    const float v = GETROTVALUE(is, it, nbyt, indir, usearray, fd, nci, nri, r4, i2, st);
    // The first failure is kept; later successful reads do not clear it.
    if (st != 0 && ierr == 0) ierr = st;
    return v;
}

geosoft::Header output_header(int nbyt, int NCO, int NRO, int IDIR, double DELXO, double DELYO, double XO,
                              double YO, float DATMIN, float DATMAX) {
    // IDIR 1 maps to scan sense 1, any other value to -2. value_kind is 1 for 2-byte elements and
    // 2 for 4-byte ones.
    geosoft::Header h = geosoft::system_header(NCO, NRO, IDIR == 1 ? 1 : -2, DELXO, DELYO, XO, YO, DATMIN, DATMAX);
    h.element_size = nbyt;
    h.value_kind = nbyt == 2 ? 1 : 2;
    return h;
}

// An output not finished is abandoned by its OutputFile: nothing of it stays
// and an earlier grid of its name is left as it was.
Output::~Output() = default;

int Output::create(const std::string& OUTFIL, const std::string& input, const geosoft::Header& header) {
    const std::string name = geoout_name(OUTFIL);
    // The output must not be the input, nor any other input of the run.
    // A comparison that cannot tell fails the output.
    const plat::Look same = plat::same_output_target(name, input);
    if (same == plat::Look::Yes) return kGeoSameFile;
    // When it cannot be told whether the output is the input, creation fails rather than risking
    // an overwrite.
    if (same == plat::Look::CannotTell) return kGeoCreateFailed;
    if (!file_.create(name)) {
        return file_.status() == plat::OutputFile::Status::IsInput ? kGeoSameFile : kGeoCreateFailed;
    }
    name_ = name;
    return start(file_.fd(), header);
}

int Output::create(int HANDLE, const geosoft::Header& header) {
    // held_ means finish never commits or removes this file; the caller keeps it.
    if (!plat::restart_handle(HANDLE)) return kGeoCreateFailed;
    held_ = true;
    return start(HANDLE, header);
}

int Output::start(int fd, const geosoft::Header& header) {
    fd_ = fd;
    nco_ = header.line_length;
    nro_ = header.line_count;
    nbyt_ = header.element_size;
    // idir_ 1 means the header's scan sense is 1; 2 stands for every other sense and reverses row
    // placement in write_row.
    idir_ = header.scan_sense == 1 ? 1 : 2;
    // One row's bytes, reused for every row.
    bytes_.assign(static_cast<std::size_t>(nco_) * static_cast<std::size_t>(nbyt_), 0);
    if (!geosoft::write_header(fd_, header)) return kGeoWriteFailed;
    return 0;
}

int Output::write_row(int J, std::span<const float> row) {
    // For example, with nro_=10 and idir_ 2, row J=1 goes to slot 9, at offset 512 + 9 × row
    // bytes.
    const std::int64_t slot = idir_ == 1 ? J - 1 : nro_ - J;
    const std::int64_t at = 512 + slot * static_cast<std::int64_t>(bytes_.size());
    for (int i = 0; i < nco_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (nbyt_ == 2) {
            // Written low byte first, matching get_i16.
            const auto v = static_cast<std::uint16_t>(to_i16(row[k]));
            bytes_[2 * k] = static_cast<unsigned char>(v & 0xff);
            bytes_[2 * k + 1] = static_cast<unsigned char>(v >> 8);
        } else {
            geosoft::put_f32(bytes_, 4 * k, row[k]);
        }
    }
    if (plat::seek_handle(fd_, at, plat::Whence::Start) != at || !plat::write_all(fd_, bytes_.data(), bytes_.size()))
        return kGeoWriteFailed;
    return 0;
}

int Output::finish(const plat::FinishStep& step) {
    // For a held file, only the step runs, when one is given; there is nothing to commit.
    if (held_) return !step || step(fd_) ? 0 : kGeoWriteFailed;
    if (!file_.commit(step)) return kGeoWriteFailed;
    return 0;
}

}  // namespace rotgrid

float GETROTVALUE(int IS, int IT, int NBYT, int INDIR, bool USEARRAY, int IGRID, int NCI, int NRI,
                  std::span<const float> ZINR4, std::span<const std::int16_t> ZINI2, int& IERR) {
    using namespace rotgrid;
    IERR = 0;
    // An out-of-range node or an unsupported element size yields a blank and kGeoBadGeometry.
    if (IS < 0 || IT < 0 || IS >= NCI || IT >= NRI || (NBYT != 2 && NBYT != 4)) {
        IERR = kGeoBadGeometry;
        return geosoft::BLANK;
    }
    // For example, NRI=5, IT=0 and INDIR other than 1 give stored row 4, so k = 4 × NCI + IS.
    const std::int64_t k = stored_row(INDIR, NRI, IT) * NCI + IS;
    if (USEARRAY) {
        const auto uk = static_cast<std::size_t>(k);
        // An array shorter than k is treated as bad geometry rather than being read past its end.
        if (NBYT == 4 && uk < ZINR4.size()) return ZINR4[uk];
        if (NBYT == 2 && uk < ZINI2.size()) return from_i16(ZINI2[uk]);
        IERR = kGeoBadGeometry;
        return geosoft::BLANK;
    }
    std::array<unsigned char, 4> b{};
    // Node offset is the 512-byte header plus k elements.
    const std::int64_t at = 512 + k * NBYT;
    if (plat::seek_handle(IGRID, at, plat::Whence::Start) != at ||
        !plat::read_exact(IGRID, b.data(), static_cast<std::size_t>(NBYT))) {
        IERR = kGeoReadFailed;
        return geosoft::BLANK;
    }
    return NBYT == 2 ? from_i16(get_i16(b.data())) : geosoft::get_f32(b, 0);
}
