// DC/IP observation files in their three layouts (with and without the error
// column, and read as layout B when another input is), and the per-receiver
// result file of the maximum-difference mode. The first byte picks the name
// and the mode; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.hpp"
#include "platform/textfile.hpp"
#include "obsmerge/lib/maxdiff.hpp"
#include "obsmerge/lib/obsfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool errors = data[0] & 1, is3d = data[0] & 2;
    fuzzfiles::clear();
    const std::string path = fuzzfiles::put(errors ? "f.obs" : "f.pre", text);

    plat::TextReader in(path);
    obsmerge::ObsFileInfo info;
    if (!obsmerge::detect_obs_layout(in, path, info)) {
        std::size_t n = 0;
        std::string warning;
        obsmerge::read_obs_file(in, info, is3d, [&](const obsmerge::ObsReading&) { ++n; }, warning);
    }

    std::vector<obsmerge::ReceiverRow> rows;
    obsmerge::read_receiver_file(path, rows);
    return 0;
}
