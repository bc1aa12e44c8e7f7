#include "platform/StringPool.h"

#include <cstring>

#include "platform/PageMemory.h"

namespace tamrisk {

void StringPool::FreeBlock::operator()(char* block) const {
    UnmapPages(block, bytes);
}

char* StringPool::Allocate(std::size_t size) {
    if (size > m_left) {
        if (size > kBlockSize / 4) {
            // A long text gets a block of its own, so the current block's tail is not wasted.
            const std::size_t bytes = RoundUpToPages(size);
            m_blocks.emplace_back(static_cast<char*>(MapPages(bytes)), FreeBlock{bytes});
            m_reserved += bytes;
            return m_blocks.back().get();
        }
        m_blocks.emplace_back(static_cast<char*>(MapPages(kBlockSize)), FreeBlock{kBlockSize});
        m_cursor = m_blocks.back().get();
        m_left = kBlockSize;
        m_reserved += kBlockSize;
    }
    char* p = m_cursor;
    m_cursor += size;
    m_left -= size;
    return p;
}

std::string_view StringPool::Store(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    char* p = Allocate(text.size());
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
}

std::string_view StringPool::StoreTerminated(std::string_view text) {
    char* p = Allocate(text.size() + 1);
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return {p, text.size()};
}

void StringPool::Clear() {
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_cursor = nullptr;
    m_left = 0;
    m_reserved = 0;
}

void StringPool::Adopt(StringPool&& other) {
    // The cursor stays in our own current block; the order of blocks in the list is immaterial.
    for (auto& block : other.m_blocks) {
        m_blocks.push_back(std::move(block));
    }
    m_reserved += other.m_reserved;
    other.m_blocks.clear();
    other.m_cursor = nullptr;
    other.m_left = 0;
    other.m_reserved = 0;
}

}  // namespace tamrisk
