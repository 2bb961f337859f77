// Dump writers for inspecting the gridder's intermediate arrays; files in the
// current directory, lines ending in CR LF. Each gains a trailing status:
// 0, or minc_status::IO_FAIL when the file cannot be created or written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "minc/context.hpp"

// File name: the first five characters of PREFIX (blank padded) + "_iijj.dat",
// i and j with two digits and leading zeros (asterisks when they do not fit).
std::string wrblk_name(std::string_view PREFIX, int I, int J);
// "wblkxyz_iii.dat" with the record number in three digits.
std::string wrblk2_name(int IREC);

// WRBLKTXT: N lines of 16 bytes: value as F12.4, two blanks, CR LF.
void WRBLKTXT(std::string_view PREFIX, int I, int J, int N, std::span<const float> VALUES, int& IERR);
// WRBLKBIN: the N words of A1, then the N words of A2, as stored.
void WRBLKBIN(std::string_view PREFIX, int I, int J, int N, std::span<const float> A1, std::span<const float> A2,
              int& IERR);
// WRBLK2TXT: link, point count and IRLEN as I6 each (20-byte line), then the
// N words as in WRBLKTXT. LURAND is not used.
void WRBLK2TXT(MincContext& C, int LURAND, int IREC, int NEXT, int NDP, int N, std::span<const float> XYZ,
               int& IERR);
