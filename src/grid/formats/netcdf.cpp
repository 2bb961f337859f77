// netCDF grid (code 21): the classic (version 1) header walked for one of two
// layouts, the COARDS layout (coordinate variables x and y with actual_range,
// data variable z) and the older layout (a one-dimensional z described by the
// variables x_range, y_range, z_range, spacing and dimension).
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "grid/byteorder.hpp"
#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/geosoft.hpp"
#include "platform/file.hpp"

namespace {

// Thrown when the item after the record count does not carry the dimension-list tag.
constexpr int kNoDimensionList = -3001;
// Thrown when the dimension list does not hold exactly two dimensions, whatever their lengths.
constexpr int kNotTwoDimensions = -3002;
constexpr int kNotClassic = -3003;     // not a classic (version 1) netCDF file
constexpr int kNoLayout = -3004;       // neither layout describes a grid (or its position is no number)
constexpr int kTooMany = -3005;        // more variables or attributes than the reader's tables hold
constexpr int kTruncated = -3006;      // the header or a coordinate variable cannot be read

// Tags that head the dimension, variable and attribute lists of a classic header.
constexpr std::int32_t kTagDimension = 10, kTagVariable = 11, kTagAttribute = 12;
// list_count throws kTooMany when a variable or attribute list is longer than these.
constexpr std::int32_t kMaxVariables = 32, kMaxAttributes = 32;
// Number of characters kept from each text attribute.
constexpr std::size_t kMaxText = 80;

enum NcType : std::int32_t { NcByte = 1, NcChar = 2, NcShort = 3, NcInt = 4, NcFloat = 5, NcDouble = 6 };

// Bytes per element for the six classic types. Any other type gives -1: read_attributes throws
// kTruncated for it, and the y-coordinate check skips it.
std::int64_t type_size(std::int32_t type) {
    switch (type) {
        case NcByte: case NcChar: return 1;
        case NcShort: return 2;
        case NcInt: case NcFloat: return 4;
        case NcDouble: return 8;
        default: return -1;
    }
}

// An item stored most significant byte first, in the machine's order: the
// bytes as stored, reversed by the byte-order routines on a machine that
// keeps the least significant byte first.
template <typename T>
T big_endian(const unsigned char* p) {
    // memcpy copies the bytes with no alignment demand on P, so P may point anywhere in a byte
    // buffer.
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (std::is_same_v<T, std::int16_t>) v = REVI2(v);
        else if constexpr (std::is_same_v<T, std::int32_t>) v = REVI4(v);
        else if constexpr (std::is_same_v<T, float>) v = REVR4(v);
        else v = REVR8(v);
    }
    return v;
}

// Thrown from any step of the header walk and caught only by read_header_netcdf, which stores its
// status in IERR.
struct Failure {
    int status;
};

// Big-endian reads from the handle with every read checked.
class Reader {
public:
    // A negative size from handle_size is left for read_netcdf to reject. The tracked position
    // starts at 0 and moves only through bytes and seek; remaining() is measured from it.
    Reader(int fd) : fd_(fd), size_(plat::handle_size(fd)) {}
    std::int64_t size() const { return size_; }
    std::int64_t remaining() const { return size_ - pos_; }
    void seek(std::int64_t pos) {
        // Positions outside 0..size count as a truncated header, not a failed seek.
        if (pos < 0 || pos > size_) throw Failure{kTruncated};
        if (plat::seek_handle(fd_, pos, plat::Whence::Start) != pos) throw Failure{grdfmt::kErrShortFile};
        pos_ = pos;
    }
    // A read that fails is no truncated header: the file cannot be read.
    void bytes(void* buf, std::size_t n) {
        // Checking against the bytes left first means no length taken from the header can read
        // past the end of the file.
        if (static_cast<std::int64_t>(n) > remaining()) throw Failure{kTruncated};
        if (const int st = grdfmt::read_header_next(fd_, buf, n, kTruncated)) throw Failure{st};
        pos_ += static_cast<std::int64_t>(n);
    }
    std::int32_t i32() {
        std::array<unsigned char, 4> b{};
        bytes(b.data(), 4);
        return big_endian<std::int32_t>(b.data());
    }
    // A count or length: non-negative and no larger than the bytes left (times the element size).
    std::int64_t count(std::int64_t element = 1) {
        // The product is formed in 64 bits, so it cannot overflow. With ELEMENT 8, a count of 3
        // needs at least 24 bytes left.
        const std::int32_t n = i32();
        if (n < 0 || static_cast<std::int64_t>(n) * element > remaining()) throw Failure{kTruncated};
        return n;
    }
    void skip_padding(std::int64_t n) {
        // Pads N up to a multiple of four. N = 5 gives 3 and N = 8 gives 0; the outer % 4 turns 4
        // into 0.
        const std::int64_t pad = (4 - n % 4) % 4;
        std::array<unsigned char, 4> b{};
        bytes(b.data(), static_cast<std::size_t>(pad));
    }
    // A length, the characters, then padding. The name "x" takes 4 + 1 + 3 = 8 bytes.
    std::string name() {
        const std::int64_t n = count();
        std::string s(static_cast<std::size_t>(n), '\0');
        bytes(s.data(), s.size());
        skip_padding(n);
        return s;
    }

private:
    int fd_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
};

// One stored element as a double. NcChar and unknown types give 0; NcByte is read as signed.
double be_value(const unsigned char* p, std::int32_t type) {
    switch (type) {
        case NcShort: return big_endian<std::int16_t>(p);
        case NcInt: return big_endian<std::int32_t>(p);
        case NcFloat: return big_endian<float>(p);
        case NcDouble: return big_endian<double>(p);
        case NcByte: return static_cast<signed char>(p[0]);
        default: return 0.0;
    }
}

// Only char attributes fill text, and only int, float and double attributes fill values. Short and
// byte attributes keep neither.
struct Attribute {
    std::string name;
    std::int32_t type = 0;
    std::string text;              // text values, first 80 characters
    std::vector<double> values;    // first two values of types 4, 5 and 6
};

struct Variable {
    std::string name;
    // Dimension ids, which index the two-entry dimension list.
    std::vector<std::int32_t> dims;
    std::vector<Attribute> atts;
    std::int32_t type = 0;
    std::int64_t size = 0;
    // File offset of the variable's data, read as a signed 32-bit number.
    std::int64_t begin = 0;
    // First attribute with that name, or null.
    const Attribute* att(const std::string& n) const {
        for (const auto& a : atts)
            if (a.name == n) return &a;
        return nullptr;
    }
};

// The tag and count that head a list of attributes or variables (an absent
// list is written as two zeros); each item takes at least ITEM_BYTES bytes.
std::int64_t list_count(Reader& r, std::int32_t tag, std::int64_t item_bytes, std::int64_t max_items) {
    const std::int32_t t = r.i32();
    const std::int64_t n = r.count(item_bytes);
    // A wrong tag is a truncated header. A zero tag is accepted only with a zero count.
    if (t != tag && !(t == 0 && n == 0)) throw Failure{kTruncated};
    // The count is already bounded by the bytes left divided by ITEM_BYTES before the table limit
    // is applied.
    if (n > max_items) throw Failure{kTooMany};
    return n;
}

std::vector<Attribute> read_attributes(Reader& r) {
    const std::int64_t n = list_count(r, kTagAttribute, 12, kMaxAttributes);
    std::vector<Attribute> atts;
    for (std::int64_t i = 0; i < n; ++i) {
        Attribute a;
        a.name = r.name();
        a.type = r.i32();
        const std::int64_t esize = type_size(a.type);
        if (esize < 0) throw Failure{kTruncated};
        // Element count, bounded by the bytes left divided by the element size.
        const std::int64_t count = r.count(esize);
        const std::int64_t nbytes = count * esize;
        std::vector<unsigned char> raw(static_cast<std::size_t>(nbytes));
        r.bytes(raw.data(), raw.size());
        r.skip_padding(nbytes);
        if (a.type == NcChar) {
            // The text may hold embedded null characters; only its first 80 bytes are kept.
            a.text.assign(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(raw.size(), kMaxText)));
        } else if (a.type == NcInt || a.type == NcFloat || a.type == NcDouble) {
            // At most the first two values are kept; the rest are read and dropped.
            for (std::int64_t k = 0; k < count && k < 2; ++k) {
                const unsigned char* p = raw.data() + k * esize;
                // The 32-bit real of four bytes FF stands for the standard blank.
                const bool ff = a.type == NcFloat && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF;
                a.values.push_back(ff ? static_cast<double>(geosoft::BLANK) : be_value(p, a.type));
            }
        }
        atts.push_back(std::move(a));
    }
    return atts;
}

// A NaN or infinite fill value becomes the standard blank.
template <typename Real>
Real fill_value(double v) {
    return std::isfinite(v) ? static_cast<Real>(v) : static_cast<Real>(geosoft::BLANK);
}

template <typename Real>
void read_netcdf(HeaderJob<Real>& job) {
    Igr& IGR = job.IGR;
    RgrT<Real>& RGR = job.RGR;
    // Defaults. They are replaced only from a data variable actually named "z".
    RGR(rgr::BLANK) = static_cast<Real>(-1.0e30f);
    RGR(rgr::BASE) = Real(0);
    RGR(rgr::MULT) = Real(1);

    Reader r(job.fd);
    if (r.size() < 0) throw Failure{grdfmt::kErrShortFile};
    // Eight bytes cover the magic number and the record count.
    if (r.size() < 8) throw Failure{kTruncated};
    std::array<unsigned char, 4> magic{};
    r.bytes(magic.data(), 4);
    // A version byte other than 1 is rejected here, before anything else is read.
    if (magic[0] != 'C' || magic[1] != 'D' || magic[2] != 'F' || magic[3] != 1) throw Failure{kNotClassic};
    (void)r.i32();  // record count
    // The dimension count is read with i32, not count, so it is not bounded by the bytes left.
    if (r.i32() != kTagDimension) throw Failure{kNoDimensionList};
    if (r.i32() != 2) throw Failure{kNotTwoDimensions};
    std::array<std::int64_t, 2> dimlen{};
    // Dimension names are dropped. A length of 0 is kept and later fails the row and column check.
    for (auto& len : dimlen) {
        (void)r.name();
        len = r.i32();
        if (len < 0) throw Failure{kTruncated};
    }

    // A global node_offset counts for the COARDS layout, wherever it stands
    // among the global attributes.
    bool coards = false;
    int registration = 0, global_registration = 0;
    for (const auto& a : read_attributes(r)) {
        // rfind at position 0 is a prefix test, so text such as "COARDS/CF" also counts. Any
        // global text attribute can set the flag.
        if (a.type == NcChar && a.text.rfind("COARDS", 0) == 0) coards = true;
        if (a.type == NcInt && a.name == "node_offset" && !a.values.empty() && std::isfinite(a.values[0]))
            global_registration = static_cast<int>(a.values[0]);
    }
    // When several global node_offset attributes exist, the last one read is the one kept.
    if (coards) registration = global_registration;

    const std::int64_t nvars = list_count(r, kTagVariable, 8, kMaxVariables);
    std::vector<Variable> vars;
    for (std::int64_t i = 0; i < nvars; ++i) {
        Variable v;
        v.name = r.name();
        // Dimension-id count, bounded by the bytes left divided by 4.
        const std::int64_t nd = r.count(4);
        for (std::int64_t k = 0; k < nd; ++k) v.dims.push_back(r.i32());
        v.atts = read_attributes(r);
        v.type = r.i32();
        v.size = r.i32();
        v.begin = r.i32();
        vars.push_back(std::move(v));
    }
    // Returns the first variable with the name, or null.
    auto find = [&](const std::string& n) -> const Variable* {
        for (const auto& v : vars)
            if (v.name == n) return &v;
        return nullptr;
    };

    const Variable* z = find("z");
    std::optional<double> xlo, xhi, ylo, yhi, dx, dy;
    // Stays -2 unless the COARDS y coordinates are shown to ascend.
    int scan = -2;
    if (coards) {
        // Without a "z", the last variable holds the data, and the value coding after the branch
        // is skipped because its name is not "z".
        if (z == nullptr && !vars.empty()) z = &vars.back();
        // Columns run along the data variable's last dimension.
        IGR(igr::NCOLS) = static_cast<std::int32_t>(dimlen[0]);
        IGR(igr::NROWS) = static_cast<std::int32_t>(dimlen[1]);
        // Example: z(y,x) with dims {1,0}, x of length 360 as dimension 0 and y of length 181 as
        // dimension 1, gives 360 columns and 181 rows.
        if (z != nullptr && z->dims.size() == 2 && z->dims[0] >= 0 && z->dims[0] < 2 && z->dims[1] >= 0 &&
            z->dims[1] < 2 && z->dims[0] != z->dims[1]) {
            IGR(igr::NCOLS) = static_cast<std::int32_t>(dimlen[static_cast<std::size_t>(z->dims[1])]);
            IGR(igr::NROWS) = static_cast<std::int32_t>(dimlen[static_cast<std::size_t>(z->dims[0])]);
        }
        const Variable* x = find("x");
        const Variable* y = find("y");
        const Attribute* xr = x ? x->att("actual_range") : nullptr;
        const Attribute* yr = y ? y->att("actual_range") : nullptr;
        // actual_range needs two numbers, so it must be of type int, float or double.
        if (z == nullptr || xr == nullptr || yr == nullptr || xr->values.size() < 2 || yr->values.size() < 2)
            throw Failure{kNoLayout};
        xlo = xr->values[0];
        xhi = xr->values[1];
        ylo = yr->values[0];
        yhi = yr->values[1];
        // Row order from the y coordinates: ascending y stores the bottom row first.
        const std::int64_t es = type_size(y->type);
        // Byte and char y coordinates are not compared.
        if (y->dims.size() == 1 && es > 0 && (y->type == NcFloat || y->type == NcDouble || y->type == NcInt ||
                                             y->type == NcShort)) {
            const std::int32_t d = y->dims[0];
            const std::int64_t n = d >= 0 && d < 2 ? dimlen[static_cast<std::size_t>(d)] : 0;
            if (n >= 2) {
                std::vector<unsigned char> b(static_cast<std::size_t>(es));
                // Only the first and last y values are read. For float y at offset 1000 with n =
                // 181, the reads are at 1000 and 1720. Equal values leave scan at -2.
                r.seek(y->begin);
                r.bytes(b.data(), b.size());
                const double first = be_value(b.data(), y->type);
                r.seek(y->begin + (n - 1) * es);
                r.bytes(b.data(), b.size());
                const double last = be_value(b.data(), y->type);
                if (first < last) scan = 1;
            }
        }
        // An actual_range on the data variable counts only when that variable is "z".
        if (const Attribute* a = z->name == "z" ? z->att("actual_range") : nullptr; a && a->values.size() >= 2) {
            RGR(rgr::ZMIN) = static_cast<Real>(a->values[0]);
            RGR(rgr::ZMAX) = static_cast<Real>(a->values[1]);
        }
    } else {
        if (z == nullptr) throw Failure{kNoLayout};
        // Only z's own int node_offset counts in this layout; the global one is ignored.
        if (const Attribute* a = z->att("node_offset"); a && a->type == NcInt && !a->values.empty())
            registration = static_cast<int>(a->values[0]);
        // Reads the first two elements of a variable of an allowed real type (int only where
        // ALLOW_INT is set). A missing or other-typed variable gives nullopt, and an out-of-file
        // offset throws kTruncated.
        auto pair = [&](const char* name, bool allow_int) -> std::optional<std::array<double, 2>> {
            const Variable* v = find(name);
            if (v == nullptr) return std::nullopt;
            if (!(v->type == NcFloat || v->type == NcDouble || (allow_int && v->type == NcInt))) return std::nullopt;
            const std::int64_t es = type_size(v->type);
            std::vector<unsigned char> b(static_cast<std::size_t>(2 * es));
            r.seek(v->begin);
            r.bytes(b.data(), b.size());
            return std::array<double, 2>{be_value(b.data(), v->type), be_value(b.data() + es, v->type)};
        };
        const auto xrng = pair("x_range", false);
        const auto yrng = pair("y_range", false);
        const auto zrng = pair("z_range", false);
        const auto spacing = pair("spacing", false);
        const auto dimension = pair("dimension", true);
        // z_range alone is optional.
        if (!xrng || !yrng || !spacing || !dimension) throw Failure{kNoLayout};
        for (double c : *dimension)
            if (!(std::fabs(c) < 2147483647.0)) throw Failure{kNoLayout};
        xlo = (*xrng)[0];
        xhi = (*xrng)[1];
        ylo = (*yrng)[0];
        yhi = (*yrng)[1];
        dx = (*spacing)[0];
        dy = (*spacing)[1];
        IGR(igr::NCOLS) = static_cast<std::int32_t>(std::trunc((*dimension)[0]));
        IGR(igr::NROWS) = static_cast<std::int32_t>(std::trunc((*dimension)[1]));
        if (zrng) {
            RGR(rgr::ZMIN) = static_cast<Real>((*zrng)[0]);
            RGR(rgr::ZMAX) = static_cast<Real>((*zrng)[1]);
        }
    }

    // Value coding of the data variable.
    if (z->name == "z") {
        // The reciprocal is stored, so a scale of 0.01 gives MULT 100. A zero scale is ignored.
        if (const Attribute* a = z->att("scale_factor"); a && !a->values.empty() && a->values[0] != 0.0)
            RGR(rgr::MULT) = Real(1) / static_cast<Real>(a->values[0]);
        if (const Attribute* a = z->att("add_offset"); a && !a->values.empty())
            RGR(rgr::BASE) = static_cast<Real>(a->values[0]);
        if (const Attribute* a = z->att("_FillValue"); a && !a->values.empty())
            RGR(rgr::BLANK) = fill_value<Real>(a->values[0]);
    }

    // z is not null here: each branch has already thrown without it.
    if (IGR(igr::NCOLS) < 1 || IGR(igr::NROWS) < 1 || z->begin < 0) throw Failure{kNoLayout};
    // The position of the grid must be numbers.
    for (const auto& v : {xlo, xhi, ylo, yhi})
        if (!std::isfinite(*v)) throw Failure{kNoLayout};
    // Every optional is set by both branches. Only the older layout stores spacing; COARDS derives
    // it below.
    if (!coards && (!std::isfinite(*dx) || !std::isfinite(*dy))) throw Failure{kNoLayout};
    IGR(igr::DATA_START) = static_cast<std::int32_t>(z->begin);

    RGR(rgr::XMIN) = static_cast<Real>(*xlo);
    RGR(rgr::XMAX) = static_cast<Real>(*xhi);
    RGR(rgr::YMIN) = static_cast<Real>(*ylo);
    RGR(rgr::YMAX) = static_cast<Real>(*yhi);
    if (coards) {
        // Pixel registration divides the range by the count, gridline registration by the count
        // minus one. For a range of 0 to 10 with 11 gridline columns, the spacing is 1. A single
        // gridline column gets 0.
        const int cx = registration == 1 ? IGR(igr::NCOLS) : IGR(igr::NCOLS) - 1;
        const int cy = registration == 1 ? IGR(igr::NROWS) : IGR(igr::NROWS) - 1;
        RGR(rgr::DX) = cx > 0 ? (RGR(rgr::XMAX) - RGR(rgr::XMIN)) / static_cast<Real>(cx) : Real(0);
        RGR(rgr::DY) = cy > 0 ? (RGR(rgr::YMAX) - RGR(rgr::YMIN)) / static_cast<Real>(cy) : Real(0);
    } else {
        RGR(rgr::DX) = static_cast<Real>(*dx);
        RGR(rgr::DY) = static_cast<Real>(*dy);
    }

    // Element code and value kind of the stored values (most significant byte first).
    switch (z->type) {
        // The magnitude is the element size in bytes. Kind 2 is used for real types, including the
        // default, and kind 1 for integer types.
        case NcDouble: IGR(igr::ELEMENT) = -8; IGR(igr::VALUE_KIND) = 2; break;
        case NcInt: IGR(igr::ELEMENT) = -4; IGR(igr::VALUE_KIND) = 1; break;
        case NcShort: IGR(igr::ELEMENT) = -2; IGR(igr::VALUE_KIND) = 1; break;
        case NcByte: IGR(igr::ELEMENT) = -1; IGR(igr::VALUE_KIND) = 1; break;
        default: IGR(igr::ELEMENT) = -4; IGR(igr::VALUE_KIND) = 2; break;
    }
    IGR(igr::SCAN_SENSE) = scan;

    // Each end moves inward by half the spacing: 0 to 10 with RGR(5) = 1 becomes 0.5 to 9.5. The
    // spacing was already computed from the unshifted range.
    if (registration == 1) {  // cell edges become node positions
        RGR(1) = RGR(1) + RGR(5) / Real(2);
        RGR(2) = RGR(2) - RGR(5) / Real(2);
        RGR(3) = RGR(3) + RGR(6) / Real(2);
        RGR(4) = RGR(4) - RGR(6) / Real(2);
    }
    // Reached only when no Failure was thrown.
    job.IERR = 0;
}

}  // namespace

template <typename Real>
void read_header_netcdf(HeaderJob<Real>& job) {
    // On a Failure, IGR and RGR keep whatever was set before it. Other exceptions, such as
    // allocation failures, pass through.
    try {
        read_netcdf(job);
    } catch (const Failure& f) {
        job.IERR = f.status;
    }
}

// Explicit instantiations make both precisions available to other translation units.
template void read_header_netcdf<float>(HeaderJob<float>&);
template void read_header_netcdf<double>(HeaderJob<double>&);
