// polymask end to end: the parameter file, the polygon file (planar, or
// geographic through the zone conversion and "pol.cnv") and the data file's
// records, all from the input. The input holds the three files separated by
// "@@SIDE@@" (parameters, polygon, data); the parameter file names the other
// two as "poly.pol" and "data.dat".
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.hpp"
#include "polymask/lib/run.hpp"
#include "program.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::enter();
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto [params, rest] = fuzzfiles::split(all);
    const auto [polygon, records] = fuzzfiles::split(rest);
    fuzzfiles::clear();
    fuzzfiles::put("par.txt", params);
    fuzzfiles::put("poly.pol", polygon);
    fuzzfiles::put("data.dat", records);
    fuzzprog::run(polymask::run, {"polymask", "par.txt", "out.dat"}, "");
    return 0;
}
