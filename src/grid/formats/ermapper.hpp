// ER Mapper raster (code 1): finding and decoding its data file. The ".ers"
// header is read by read_header_ermapper (grid/formats/format.hpp).
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace grdfmt {

// The data file of header NAME: the name without ".ers" (or ".ERS") when
// such a file exists, else that name with ".erm" when it exists; empty when
// neither does.
std::string ermapper_data_file(const std::string& name);

// Bytes per value of the contouring edition's element code (IGR(5)): 4
// 8-byte reals, 3 unsigned bytes, 2 16-bit integers, anything else 4 bytes.
int ermapper_value_bytes(int element);

// Decodes OUT.size() values of the contouring edition's element code from
// RAW (ermapper_value_bytes each), most significant byte first when REVERSE
// (RAW is then reordered in place): 4 8-byte reals, 3 unsigned bytes, 2
// 16-bit integers, 1 32-bit integers divided by 1000, anything else 4-byte
// reals; all as single-precision reals. False, with RAW and OUT untouched,
// when RAW holds fewer bytes than OUT.size() values take.
bool ermapper_row(std::span<std::byte> raw, int element, bool reverse, std::span<float> out);

}  // namespace grdfmt
