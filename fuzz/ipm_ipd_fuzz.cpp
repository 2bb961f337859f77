// IPM model files (the layout decided by the first data line, or forced by a
// model read before) with their stations and window, and IPD data files read
// line by line with the missing-reading markers. The first byte picks the
// family and the layout in force; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.hpp"
#include "survey/ipdfile.hpp"
#include "survey/ipmfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzfiles::clear();
    if (data[0] & 1) {
        const std::string path = fuzzfiles::put("l1.ipm", text);
        survey::IpmLayout layout = (data[0] & 2) ? survey::IpmLayout::Values12
                                   : (data[0] & 4) ? survey::IpmLayout::Values14
                                                   : survey::IpmLayout::Undecided;
        survey::IpmModel model;
        if (!survey::read_ipm_model(path, layout, model)) survey::ipm_survey(model.rows);
    } else {
        const std::string path = fuzzfiles::put("l1.ipd", text);
        survey::IpdReader in;
        if (!in.open(path)) return 0;
        survey::IpdLine line;
        for (;;) {
            const survey::IpdRead r = (data[0] & 2) ? in.next(line) : in.next_data(line);
            if (r == survey::IpdRead::End) break;
            if (r == survey::IpdRead::Data) survey::blank_missing_readings(line.reading);
            else if (r != survey::IpdRead::Header) survey::ipd_problem(path, r, line);
            if (r != survey::IpdRead::Data && r != survey::IpdRead::Header) break;
        }
    }
    return 0;
}
