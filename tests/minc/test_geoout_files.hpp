// Helpers of the grid writer and grid transform tests: little-endian fields
// of a grid file read back as bytes, and a file-size limit that makes writes
// beyond it fail as on a full disk.
#pragma once

#include <bit>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace geofiles {

// The grids' blank value.
inline constexpr float kBlank = -1.0E32f;

inline std::uint32_t u32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(k)));
    return v;
}
inline std::int32_t i32(const std::string& s, std::size_t at) { return static_cast<std::int32_t>(u32(s, at)); }
inline float f32(const std::string& s, std::size_t at) { return std::bit_cast<float>(u32(s, at)); }
inline double f64(const std::string& s, std::size_t at) {
    const std::uint64_t lo = u32(s, at), hi = u32(s, at + 4);
    return std::bit_cast<double>(lo | hi << 32);
}
// The stored values after the 512-byte header, in file order.
inline std::vector<float> values(const std::string& s) {
    std::vector<float> v;
    for (std::size_t at = 512; at + 4 <= s.size(); at += 4) v.push_back(f32(s, at));
    return v;
}

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

}  // namespace geofiles
