// Page blocks: zeroed, writable, at least the size asked for, released
// once; an empty block for a size of 0.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/memory.hpp"

// A size of 0 gives an empty block. Each other size must come back non-null, at least as large as
// asked, with every byte asked for zero.
TEST(PageBlock, SizesAreZeroedWritableAndMoveOnce) {
    EXPECT_EQ(plat::PageBlock(0).data(), nullptr);
    // The sizes: five bytes, three pages and five bytes, one byte past 2 MiB, and 5 MiB. Only the
    // last two reach the 2 MiB alignment check below.
    for (std::size_t bytes : {std::size_t{5}, std::size_t{4096 * 3 + 5}, (std::size_t{2} << 20) + 1,
                              std::size_t{5} << 20}) {
        plat::PageBlock b(bytes);
        ASSERT_NE(b.data(), nullptr) << bytes;
        EXPECT_GE(b.size(), bytes);
        auto* p = static_cast<unsigned char*>(b.data());
        std::size_t nonzero = 0;
        for (std::size_t k = 0; k < bytes; ++k) nonzero += p[k] != 0;
        EXPECT_EQ(nonzero, 0u) << bytes;
        // Writing the first and last byte asked for shows that the whole span is writable. The
        // values 1 and 2 are looked for again after each move.
        p[0] = 1;
        p[bytes - 1] = 2;
        if (bytes >= (std::size_t{2} << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::size_t{2} << 20), 0u) << "a large-page boundary";
        }
        plat::PageBlock moved(std::move(b));
        // The moved-from block holds nothing, so only one owner releases the pages.
        EXPECT_EQ(b.data(), nullptr);
        EXPECT_EQ(static_cast<unsigned char*>(moved.data())[bytes - 1], 2);
        plat::PageBlock other(64);
        // Move-assigning over a 64-byte block replaces it and keeps the moved block's bytes.
        other = std::move(moved);
        EXPECT_EQ(static_cast<unsigned char*>(other.data())[0], 1);
    }
}
