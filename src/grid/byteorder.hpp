// Byte-order reversal of 2-, 4- and 8-byte items. Only bytes are moved: every
// bit pattern, not-a-number patterns included, comes back exactly reversed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// In place.
void REVBYT2(std::int16_t& X);
void REVBYT2(std::uint16_t& X);
void REVBYT(std::int32_t& X);
void REVBYT(std::uint32_t& X);
void REVBYT(float& X);
void REVBYT8(std::int64_t& X);
void REVBYT8(std::uint64_t& X);
void REVBYT8(double& X);

// The reversed value; X unchanged.
std::int16_t REVI2(std::int16_t X);
std::int32_t REVI4(std::int32_t X);
float REVR4(float X);
double REVR8(double X);

// Reverse each of the first NX items of X in place; NX <= 0 does nothing.
// IERR = 0, or -1 when X holds fewer than NX items (X is then left as it was).
// The byte forms take NX items of 2, 4 or 8 bytes from a raw buffer.
void CHREVARR2(int NX, std::span<std::int16_t> X, int& IERR);
void CHREVARR2(int NX, std::span<std::uint16_t> X, int& IERR);
void CHREVARR2(int NX, std::span<std::byte> X, int& IERR);
void CHREVARR(int NX, std::span<float> X, int& IERR);
void CHREVARR(int NX, std::span<std::int32_t> X, int& IERR);
void CHREVARR(int NX, std::span<std::uint32_t> X, int& IERR);
void CHREVARR(int NX, std::span<std::byte> X, int& IERR);
void CHREVARR8(int NX, std::span<double> X, int& IERR);
void CHREVARR8(int NX, std::span<std::int64_t> X, int& IERR);
void CHREVARR8(int NX, std::span<std::byte> X, int& IERR);
