// dizazo end to end: an IPR-12 receiver dump from the input, converted with
// the dialogue's answers (receive time, offsets, time span, spacing) chosen
// by the first byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.hpp"
#include "dizazo/lib/run.hpp"
#include "program.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::enter();
    if (size < 1) return 0;
    static const char* const kAnswers[] = {
        "d.dmp\nd.dat\n0\n0\n100\n500\n2\n",  "d.dmp\nd.dat\n25\n-10\n40\n1800\n2\n",
        "d.dmp\nd.dat\n0\n0\n0\n20000\n8\n", "d.dmp\nd.dat\n0\n0\n500\n100\n1\n",
    };
    fuzzfiles::clear();
    fuzzfiles::put("d.dmp", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    fuzzprog::run(dizazo::run, {"dizazo"}, kAnswers[data[0] % 4]);
    return 0;
}
