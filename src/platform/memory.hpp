// Large memory blocks taken from the operating system whole.
//
// A grid of tens of megabytes read into memory obtained from the allocator
// is faulted in a page at a time on first touch; on some virtual machines
// that costs more than the reading itself. These blocks have their pages
// in place before they are returned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Zero-filled, readable and writable memory of at least a given size (size()
// may be rounded up) with its pages in place, in large pages where the system
// grants them; released on destruction. Empty (data() null) when the size is
// 0 or the memory cannot be had.
class PageBlock {
public:
    PageBlock() = default;
    explicit PageBlock(std::size_t bytes);
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;
    PageBlock(PageBlock&& o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr, o.size_ = 0; }
    PageBlock& operator=(PageBlock&& o) noexcept;
    ~PageBlock();

    void* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace plat
