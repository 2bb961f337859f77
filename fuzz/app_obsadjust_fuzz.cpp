// obsadjust end to end: a local observation file and a regional file (or a
// constant), gravity or magnetic by the regional name, added or subtracted.
// The first byte picks the names, the sign and the mode; the rest holds the
// local file, then after "@@SIDE@@" the regional file. Scale, percent and
// offset follow on standard input when the mode asks for them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.hpp"
#include "obsadjust/lib/run.hpp"
#include "program.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::enter();
    if (size < 1) return 0;
    const int pick = data[0];
    const auto [local, regional] = fuzzfiles::split(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    fuzzfiles::clear();
    fuzzfiles::put("local.obs", local);
    const std::string reg = (pick & 1) ? "regional_grav.obs" : "regional.obs";
    fuzzfiles::put(reg, regional);
    const std::string sign = (pick & 2) ? "+" : "-";
    if (pick & 4)
        fuzzprog::run(obsadjust::run, {"obsadjust", "local.obs", sign, "100", "out.obs"}, "2\n0\n0.5\n");
    else
        fuzzprog::run(obsadjust::run, {"obsadjust", "local.obs", sign, reg, "out.obs", "5", "0.01"}, "");
    return 0;
}
