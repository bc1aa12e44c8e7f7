#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/ResultInput.h"

namespace tamrisk {

// Reads JSON tokens from a content stream, forward only, holding one buffer: whatever the
// content's size, memory is the buffer and the longest token (strings are limited). Faults
// throw InputFaultError with the offset in the content. Strings keep their bytes as they are:
// escapes are decoded (a surrogate pair to its one character, a lone surrogate refused), other
// bytes copied, so a name that is not UTF-8 stays the name it is.
class JsonCursor {
  public:
    // Longer strings are refused: no name or path is that long.
    static constexpr std::size_t kMaxString = std::size_t{1} << 20;
    // Values skipped (unknown keys) may nest this deep.
    static constexpr std::size_t kMaxSkipDepth = 1000;

    JsonCursor(ContentPieces& stream, const std::atomic<int>* cancel);

    // The next byte that is not white space, not consumed; -1 at the end of the content.
    int Peek() {
        if (m_pos < m_end) {
            const char c = m_buffer[m_pos];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                return static_cast<unsigned char>(c);
            }
        }
        return PeekSlow();
    }
    void Consume() { ++m_pos; }
    // Consumes `c` after any white space, or fails saying what was due.
    void Expect(char c, const char* what) {
        if (Peek() != static_cast<unsigned char>(c)) {
            Unexpected(what);
        }
        ++m_pos;
    }
    // When the next token is the string `key` written without escapes, consumes it and returns
    // true; otherwise consumes nothing. For matching keys without copying them.
    bool TakeKey(std::string_view key) {
        if (m_end - m_pos < key.size() + 2 || m_buffer[m_pos] != '"' ||
            m_buffer[m_pos + key.size() + 1] != '"' ||
            std::string_view(m_buffer.data() + m_pos + 1, key.size()) != key) {
            return false;
        }
        m_pos += key.size() + 2;
        return true;
    }
    // A string (the next token must be one) into `out`; `what` names it in a fault.
    void String(std::string& out, const char* what);
    // A whole number without a sign; a negative one, a fraction or one past 64 bits fails.
    std::uint64_t Unsigned(const char* what);
    // true or false.
    bool Boolean(const char* what);
    // Any one value, of any kind, checked and dropped.
    void SkipValue();

    std::uint64_t Offset() const { return m_base + m_pos; }
    [[noreturn]] void Fail(const std::string& reason) const { FailAt(Offset(), reason); }
    [[noreturn]] void FailAt(std::uint64_t offset, const std::string& reason) const;

  private:
    int PeekSlow();
    [[noreturn]] void Unexpected(const char* what);
    // More content after what is buffered from m_pos on; false at its end.
    bool More();
    // The next raw byte (no white space skipped), -1 at the end.
    int Raw();
    // `n` bytes buffered from m_pos on, or fails at the end of the content.
    void Need(std::size_t n, const char* what);
    void Escape(std::string& out, std::uint64_t start);
    unsigned Hex4();
    void Literal(const char* word);
    void SkipNumber();
    void SkipString();
    // A value's first token: true when that was the whole value, false when it opened a list or
    // an object (whose first key, for an object, is read too).
    bool SkipValueStart(std::vector<char>& open);
    // After a value: closes what it completes; true when nothing is left open, false when the
    // next element is due (its key read, in an object).
    bool SkipAfterValue(std::vector<char>& open);

    ContentPieces& m_stream;
    const std::atomic<int>* m_cancel;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::uint64_t m_base = 0;  // the content offset of m_buffer[0]
    std::string m_scratch;
};

}  // namespace tamrisk
