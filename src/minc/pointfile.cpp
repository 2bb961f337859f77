/*
 * Holds one numbered work file open for its whole life, and writes point records as x, y and the
 * channels. ok_ turns false at the first failure and stays so until rewrite.
 */
#include "minc/pointfile.hpp"

#include <vector>

bool MincPointFile::create(const std::string& base) {
    ok_ = work_.reserve(base) == plat::ScratchStatus::Ok && work_.file().is_open();
    // A failed reservation gives its name back, so name() is empty.
    if (!ok_) work_.remove();
    return ok_;
}

bool MincPointFile::rewrite() {
    ok_ = work_.restart();
    return ok_;
}

void MincPointFile::write(float x, float y, std::span<const float> channels) {
    if (!ok_) return;
    std::vector<float> rec;
    rec.reserve(2 + channels.size());
    rec.push_back(x);
    rec.push_back(y);
    rec.insert(rec.end(), channels.begin(), channels.end());
    // After a failed write, every later write is skipped, and ok() reports the file incomplete.
    ok_ = work_.file().write_all(rec.data(), rec.size() * sizeof(float));
}
