#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tamrisk {

// Keeps many short strings in a few large blocks. A stored string never moves, so the views that
// Store returns stay valid until Clear or the pool's destruction. Not thread-safe: one pool per
// writing thread.
class StringPool {
  public:
    StringPool() = default;
    StringPool(StringPool&&) noexcept = default;
    StringPool& operator=(StringPool&&) noexcept = default;

    std::string_view Store(std::string_view text);
    // The same, with a NUL stored after the text (not part of the view), so that the view's data
    // can be handed to a system call as it is.
    std::string_view StoreTerminated(std::string_view text);
    void Clear();

    // Moves every block of `other` into this pool; views into `other` stay valid.
    void Adopt(StringPool&& other);

    std::size_t MemoryUsage() const { return m_reserved; }

  private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    // Blocks are mapped apart from the heap (see ChunkedVector).
    struct FreeBlock {
        std::size_t bytes = 0;
        void operator()(char* block) const;
    };

    char* Allocate(std::size_t size);

    std::vector<std::unique_ptr<char, FreeBlock>> m_blocks;
    char* m_cursor = nullptr;
    std::size_t m_left = 0;
    std::size_t m_reserved = 0;
};

}  // namespace tamrisk
