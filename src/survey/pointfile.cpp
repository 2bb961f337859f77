#include "survey/pointfile.hpp"

#include <vector>

namespace survey {

bool PointFile::create(const std::string& path) {
    f_ = plat::ByteFile::create(path);
    ok_ = f_.is_open();
    return ok_;
}

void PointFile::write(float x, float y, std::span<const float> channels) {
    if (!ok_) return;
    std::vector<float> rec;
    rec.reserve(2 + channels.size());
    rec.push_back(x);
    rec.push_back(y);
    rec.insert(rec.end(), channels.begin(), channels.end());
    ok_ = f_.write_all(rec.data(), rec.size() * sizeof(float));
}

bool PointFile::close() {
    if (f_.is_open() && !f_.close()) ok_ = false;
    return ok_;
}

}  // namespace survey
