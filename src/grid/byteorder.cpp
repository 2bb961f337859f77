/*
 * Every overload funnels into reverse_object, which reverses the bytes of one value through a byte
 * copy; the value forms use it directly and the array forms walk it over a span. The array forms
 * check the requested count against the span before changing anything, so a failure leaves the
 * data intact. The raw-byte array forms reverse fixed-size chunks of a std::byte buffer instead,
 * for data not yet typed.
 */
#include "grid/byteorder.hpp"

#include <algorithm>
#include <cstring>

namespace {

// Reverse the bytes of one object in place, through its object representation.
template <typename T>
void reverse_object(T& x) {
    // Copying into a byte array and back with memcpy avoids reading the value through a pointer of
    // another type, and since no arithmetic touches the value, float and double patterns survive
    // unchanged.
    unsigned char b[sizeof(T)];
    std::memcpy(b, &x, sizeof(T));
    std::reverse(b, b + sizeof(T));
    std::memcpy(&x, b, sizeof(T));
}

template <typename T>
T reversed(T x) {
    reverse_object(x);
    return x;
}

template <typename T>
void reverse_items(int nx, std::span<T> x, int& ierr) {
    ierr = 0;
    if (nx <= 0) return;
    // The size test comes before any reversal, so a short span is reported with -1 and not partly
    // reversed.
    if (static_cast<std::size_t>(nx) > x.size()) {
        ierr = -1;
        return;
    }
    for (int i = 0; i < nx; ++i) reverse_object(x[static_cast<std::size_t>(i)]);
}

void reverse_byte_items(int nx, std::span<std::byte> x, std::size_t item, int& ierr) {
    ierr = 0;
    if (nx <= 0) return;
    // The division rounds down: 10 bytes with item 4 hold 2 whole items, so NX = 3 fails, and
    // trailing bytes of a partial item are never touched.
    if (static_cast<std::size_t>(nx) > x.size() / item) {
        ierr = -1;
        return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(nx); ++i) {
        std::byte* p = x.data() + i * item;
        std::reverse(p, p + item);
    }
}

}  // namespace

void REVBYT2(std::int16_t& X) { reverse_object(X); }
void REVBYT2(std::uint16_t& X) { reverse_object(X); }
void REVBYT(std::int32_t& X) { reverse_object(X); }
void REVBYT(std::uint32_t& X) { reverse_object(X); }
void REVBYT(float& X) { reverse_object(X); }
void REVBYT8(std::int64_t& X) { reverse_object(X); }
void REVBYT8(std::uint64_t& X) { reverse_object(X); }
void REVBYT8(double& X) { reverse_object(X); }

std::int16_t REVI2(std::int16_t X) { return reversed(X); }
std::int32_t REVI4(std::int32_t X) { return reversed(X); }
float REVR4(float X) { return reversed(X); }
double REVR8(double X) { return reversed(X); }

void CHREVARR2(int NX, std::span<std::int16_t> X, int& IERR) { reverse_items(NX, X, IERR); }
void CHREVARR2(int NX, std::span<std::uint16_t> X, int& IERR) { reverse_items(NX, X, IERR); }
void CHREVARR2(int NX, std::span<std::byte> X, int& IERR) { reverse_byte_items(NX, X, 2, IERR); }
void CHREVARR(int NX, std::span<float> X, int& IERR) { reverse_items(NX, X, IERR); }
void CHREVARR(int NX, std::span<std::int32_t> X, int& IERR) { reverse_items(NX, X, IERR); }
void CHREVARR(int NX, std::span<std::uint32_t> X, int& IERR) { reverse_items(NX, X, IERR); }
void CHREVARR(int NX, std::span<std::byte> X, int& IERR) { reverse_byte_items(NX, X, 4, IERR); }
void CHREVARR8(int NX, std::span<double> X, int& IERR) { reverse_items(NX, X, IERR); }
void CHREVARR8(int NX, std::span<std::int64_t> X, int& IERR) { reverse_items(NX, X, IERR); }
void CHREVARR8(int NX, std::span<std::byte> X, int& IERR) { reverse_byte_items(NX, X, 8, IERR); }
