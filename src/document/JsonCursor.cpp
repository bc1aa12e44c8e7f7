/*
 * Reads JSON piece by piece from a content stream through one buffer. The unread bytes lie between
 * m_pos and m_end; when a token needs more, More moves them to the front and appends the next
 * piece, while m_base keeps offsets in the content right. The token readers start with Peek, which
 * passes white space, and take their bytes straight from the buffer. SkipValue runs through a
 * whole value with its own stack of open containers. Faults and cancellation leave by exception,
 * so a cursor is not meant to be read on after one.
 */
#include "document/JsonCursor.h"

#include <cstring>

namespace tamrisk {

namespace {

// Only the size to start with: More enlarges the buffer when the unread rest and a new piece do
// not fit.
constexpr std::size_t kBufferBytes = 512 * 1024;

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Picks the shortest form for the code point: 0x20ac takes three bytes, e2 82 ac. Escape has
// already refused lone surrogates, so none arrive here.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

}  // namespace

JsonCursor::JsonCursor(ContentPieces& stream, const std::atomic<int>* cancel)
    : m_stream(stream), m_cancel(cancel), m_buffer(kBufferBytes) {}

void JsonCursor::FailAt(std::uint64_t offset, const std::string& reason) const {
    throw InputFaultError{{offset, m_stream.Compressed(), reason}};
}

// Moves the buffer's contents, so an index or data pointer taken before the call is void
// afterwards, and callers start again from m_pos. Offset() stays the same: with m_pos 500 and
// m_end 512, the last 12 bytes go to the front and m_base grows by 500. The cancel flag is looked
// at here, thus once per piece and not per token.
bool JsonCursor::More() {
    if (m_cancel && m_cancel->load(std::memory_order_relaxed) != 0) {
        Fail("cancelled");
    }
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_base += m_pos;
        m_end -= m_pos;
        m_pos = 0;
    }
    const std::string_view piece = m_stream.Next();
    if (piece.empty()) {
        return false;
    }
    if (m_end + piece.size() > m_buffer.size()) {
        m_buffer.resize(m_end + piece.size());
    }
    std::memcpy(m_buffer.data() + m_end, piece.data(), piece.size());
    m_end += piece.size();
    return true;
}

int JsonCursor::Raw() {
    if (m_pos == m_end && !More()) {
        return -1;
    }
    // Without the cast a byte of 0xff would come out as -1 where char is signed, and look like the
    // end of the content.
    return static_cast<unsigned char>(m_buffer[m_pos]);
}

// A loop, because a whole piece may be white space and the next token may begin only in a later
// one.
int JsonCursor::PeekSlow() {
    for (;;) {
        while (m_pos < m_end) {
            const char c = m_buffer[m_pos];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                return static_cast<unsigned char>(c);
            }
            ++m_pos;
        }
        if (!More()) {
            return -1;
        }
    }
}

void JsonCursor::Need(std::size_t n, const char* what) {
    // One piece may be shorter than what is missing, so pieces are added until n bytes are there.
    while (m_end - m_pos < n) {
        if (!More()) {
            Fail(std::string("the content ends within ") + what);
        }
    }
}

void JsonCursor::Unexpected(const char* what) {
    Fail(Peek() < 0 ? std::string("the content ends where ") + what + " is due"
                    : std::string(what) + " is due here");
}

void JsonCursor::String(std::string& out, const char* what) {
    if (Peek() != '"') {
        Fail(std::string(what) + " is due here, as a string");
    }
    // Kept as a content offset, so that a fault can name the opening quote even after the buffer
    // has moved on.
    const std::uint64_t start = Offset();
    ++m_pos;
    out.clear();
    for (;;) {
        // Fetched anew on each turn, since More and Escape may move or enlarge the buffer.
        const char* data = m_buffer.data();
        std::size_t q = m_pos;
        while (q < m_end) {
            const auto c = static_cast<unsigned char>(data[q]);
            if (c == '"' || c == '\\' || c < 0x20) {
                break;
            }
            ++q;
        }
        out.append(data + m_pos, q - m_pos);
        // The run is in `out` now, so m_pos passes it before More is called. A long string thus
        // never has to fit in the buffer.
        m_pos = q;
        if (out.size() > kMaxString) {
            FailAt(start, "a string longer than " + std::to_string(kMaxString) + " bytes");
        }
        if (q == m_end) {
            if (!More()) {
                FailAt(start, "the content ends within a string");
            }
            continue;
        }
        const char c = data[q];
        if (c == '"') {
            ++m_pos;
            return;
        }
        if (c == '\\') {
            Escape(out, start);
            continue;
        }
        Fail("a control character in a string, which JSON writes escaped");
    }
}

// Reads the four digits after the backslash and the u at m_pos. The caller must have six bytes
// buffered and moves m_pos itself.
unsigned JsonCursor::Hex4() {
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int h = HexValue(m_buffer[m_pos + 2 + i]);
        if (h < 0) {
            Fail("a \\u escape without four hex digits");
        }
        v = v * 16 + static_cast<unsigned>(h);
    }
    return v;
}

// Expects m_pos on the backslash and leaves it after the escape, or after both escapes of a
// surrogate pair.
void JsonCursor::Escape(std::string& out, std::uint64_t start) {
    Need(2, "a string");
    const char c = m_buffer[m_pos + 1];
    const char* simple = std::strchr("\"\\/bfnrt", c);
    // strchr also finds the terminating zero of its list, so a zero byte after the backslash is
    // ruled out separately.
    if (c != '\0' && simple) {
        static constexpr char kDecoded[] = "\"\\/\b\f\n\r\t";
        out += kDecoded[simple - "\"\\/bfnrt"];
        m_pos += 2;
        return;
    }
    if (c != 'u') {
        Fail("an escape that JSON does not have");
    }
    Need(6, "a string");
    unsigned cp = Hex4();
    if (cp >= 0xdc00 && cp <= 0xdfff) {
        Fail("a \\u escape of a lone low surrogate, which is no character");
    }
    if (cp >= 0xd800 && cp <= 0xdbff) {
        // The offset of the high half is taken before stepping over it, so that a fault about the
        // pair points there.
        const std::uint64_t at = Offset();
        m_pos += 6;
        // Its low half must follow as the next escape; whatever else follows, it stands alone.
        while (m_end - m_pos < 6 && More()) {
        }
        if (m_end - m_pos < 6 || m_buffer[m_pos] != '\\' || m_buffer[m_pos + 1] != 'u') {
            FailAt(at, "a \\u escape of a lone high surrogate, which is no character");
        }
        const unsigned low = Hex4();
        if (low < 0xdc00 || low > 0xdfff) {
            FailAt(at, "a \\u escape of a lone high surrogate, which is no character");
        }
        // Each half carries ten bits: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
    }
    m_pos += 6;
    AppendUtf8(out, cp);
    if (out.size() > kMaxString) {
        FailAt(start, "a string longer than " + std::to_string(kMaxString) + " bytes");
    }
}

std::uint64_t JsonCursor::Unsigned(const char* what) {
    int c = Peek();
    const std::uint64_t start = Offset();
    if (c == '-') {
        Fail(std::string(what) + " is negative");
    }
    if (!IsDigit(c)) {
        Fail(std::string(what) + " is due here, as a whole number");
    }
    std::uint64_t v = 0;
    bool past = false;
    for (;;) {
        // Digits straight from the buffer; past its end, more is read.
        std::size_t q = m_pos;
        while (q < m_end && IsDigit(m_buffer[q])) {
            const auto d = static_cast<std::uint64_t>(m_buffer[q] - '0');
            // Tests for overflow before multiplying. With v at 1844674407370955161 a further 5
            // still fits and gives the largest 64-bit value, while a 6 does not. Once `past` is
            // set it stays, and the remaining digits are still consumed so that a fraction or
            // exponent after them is reported first.
            if (v > (~std::uint64_t{0} - d) / 10) {
                past = true;
            } else {
                v = v * 10 + d;
            }
            ++q;
        }
        m_pos = q;
        if (q < m_end || !More()) {
            break;
        }
    }
    // Raw, not Peek: only a byte directly after the digits belongs to the number.
    c = Raw();
    if (c == '.' || c == 'e' || c == 'E') {
        FailAt(start, std::string(what) + " is not a whole number");
    }
    if (past) {
        FailAt(start, std::string(what) + " is a number past 64 bits");
    }
    return v;
}

void JsonCursor::Literal(const char* word) {
    // Compares just the bytes of the word; whatever follows is left to the next read.
    const std::size_t n = std::strlen(word);
    Need(n, "a value");
    if (std::memcmp(m_buffer.data() + m_pos, word, n) != 0) {
        Fail("not a JSON value");
    }
    m_pos += n;
}

bool JsonCursor::Boolean(const char* what) {
    const int c = Peek();
    if (c == 't') {
        Literal("true");
        return true;
    }
    if (c == 'f') {
        Literal("false");
        return false;
    }
    Fail(std::string(what) + " is due here, as true or false");
}

void JsonCursor::SkipNumber() {
    const std::uint64_t start = Offset();
    bool digits = false;
    for (int c = Raw(); c >= 0 && (IsDigit(c) || std::strchr("+-.eE", c)); c = Raw()) {
        digits = digits || IsDigit(c);
        ++m_pos;
    }
    if (!digits) {
        FailAt(start, "not a JSON value");
    }
}

void JsonCursor::SkipString() {
    String(m_scratch, "a string");
}

// The stack is a vector instead of recursion, so deep nesting does not use up the call stack. For
// [1,{"a":2}] the list is opened, 1 is complete, the comma asks for another value, the object is
// opened with its key read, 2 is complete, and then both containers close in one call of
// SkipAfterValue.
void JsonCursor::SkipValue() {
    std::vector<char> open;  // '[' or '{' of each container not yet closed
    for (;;) {
        if (SkipValueStart(open) && SkipAfterValue(open)) {
            return;
        }
    }
}

bool JsonCursor::SkipValueStart(std::vector<char>& open) {
    const int c = Peek();
    if (c == '[' || c == '{') {
        ++m_pos;
        // An empty container is a complete value at once. It is never pushed and does not count
        // towards the depth limit.
        if (Peek() == (c == '[' ? ']' : '}')) {
            ++m_pos;
            return true;
        }
        if (open.size() == kMaxSkipDepth) {
            Fail("values nested deeper than " + std::to_string(kMaxSkipDepth) + " levels");
        }
        open.push_back(static_cast<char>(c));
        if (c == '{') {
            SkipString();
            Expect(':', "a ':'");
        }
        return false;
    }
    if (c == '"') {
        SkipString();
    } else if (c == '-' || IsDigit(c)) {
        SkipNumber();
    } else if (c == 't' || c == 'f' || c == 'n') {
        Literal(c == 't' ? "true" : c == 'f' ? "false" : "null");
    } else {
        Fail(c < 0 ? "the content ends where a value is due" : "not a JSON value");
    }
    return true;
}

bool JsonCursor::SkipAfterValue(std::vector<char>& open) {
    while (!open.empty()) {
        const int after = Peek();
        if (after == (open.back() == '[' ? ']' : '}')) {
            ++m_pos;
            open.pop_back();
            // The container just closed is itself a value within its parent, so the same question
            // is asked one level up.
            continue;
        }
        if (after != ',') {
            Fail(after < 0 ? "the content ends within a value" : "a ',' or an end is due here");
        }
        ++m_pos;
        // In a list the next element is left to SkipValueStart, which is where a comma before the
        // closing bracket, as in [1,], fails. In an object the key is read here, and a closing
        // brace after the comma fails as a missing string.
        if (open.back() == '{') {
            SkipString();
            Expect(':', "a ':'");
        }
        return false;
    }
    return true;
}

}  // namespace tamrisk
