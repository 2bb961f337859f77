#include "platform/memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace plat {

namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;
}

PageBlock::PageBlock(std::size_t bytes) {
    if (bytes == 0) return;
    // A block of a large page or more starts on a large-page boundary, so
    // that the system can back it with large pages: the mapping is taken a
    // large page longer and trimmed at both ends.
    const bool large = bytes >= kLargePage;
    const std::size_t span = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    const std::size_t want = large ? span + kLargePage : bytes;
    void* p = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    std::size_t size = want;
    if (large) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t start = (at + kLargePage - 1) / kLargePage * kLargePage;
        const std::size_t head = start - at;
        if (head > 0) ::munmap(p, head);
        if (want - head > span) ::munmap(reinterpret_cast<void*>(start + span), want - head - span);
        p = reinterpret_cast<void*>(start);
        size = span;
    }
    // Large pages where the system grants them on request, then every page
    // in place at once (either request may be refused: the block still works).
    ::madvise(p, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(p, size, MADV_POPULATE_WRITE);
#endif
    data_ = p;
    size_ = size;
}

PageBlock& PageBlock::operator=(PageBlock&& o) noexcept {
    if (this != &o) {
        if (data_ != nullptr) ::munmap(data_, size_);
        data_ = o.data_;
        size_ = o.size_;
        o.data_ = nullptr;
        o.size_ = 0;
    }
    return *this;
}

PageBlock::~PageBlock() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

}  // namespace plat
