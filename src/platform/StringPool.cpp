#include "platform/StringPool.h"

#include <cstring>

namespace tamrisk {

std::string_view StringPool::Store(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (text.size() > m_left) {
        if (text.size() > kBlockSize / 4) {
            // A long text gets a block of its own, so the current block's tail is not wasted.
            auto block = std::make_unique<char[]>(text.size());
            std::memcpy(block.get(), text.data(), text.size());
            std::string_view stored(block.get(), text.size());
            m_reserved += text.size();
            m_blocks.push_back(std::move(block));
            return stored;
        }
        m_blocks.push_back(std::make_unique<char[]>(kBlockSize));
        m_cursor = m_blocks.back().get();
        m_left = kBlockSize;
        m_reserved += kBlockSize;
    }
    std::memcpy(m_cursor, text.data(), text.size());
    std::string_view stored(m_cursor, text.size());
    m_cursor += text.size();
    m_left -= text.size();
    return stored;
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
