/*
 * Appends numbers and strings to a caller's std::string, and reads them back from a span with a
 * check against its end. No tag or type is stored, so a reader must ask for the same fields in the
 * order they were written. SpanReader moves one position forward through the span, and a failed
 * read leaves through the content reader's FailAt instead of returning a value.
 */
#pragma once

// The numbers and strings of Tamrisk's own files: LEB128 varints (signed ones zigzag-coded),
// doubles as 8 bytes little-endian, strings as a varint length and their bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "document/ResultInput.h"

namespace tamrisk {

inline void PutVarint(std::string& out, std::uint64_t v) {
    // 64 bits at 7 a byte need at most ten bytes.
    char bytes[10];
    std::size_t n = 0;
    while (v >= 0x80) {
        // The low 7 bits go first, with the top bit set while more follow: 300 becomes AC 02.
        bytes[n++] = static_cast<char>(v | 0x80);
        v >>= 7;
    }
    bytes[n++] = static_cast<char>(v);
    out.append(bytes, n);
}

inline std::uint64_t Zigzag(std::int64_t v) {
    // The shift by 63 gives all ones for a negative number, so 0, -1, 1, -2 become 0, 1, 2, 3 and
    // small magnitudes stay short.
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

inline std::int64_t Unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

inline void PutSigned(std::string& out, std::int64_t v) {
    PutVarint(out, Zigzag(v));
}

inline void PutFixed64(std::string& out, std::uint64_t v) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) {
        // Shifting fixes the byte order whatever the host's own is.
        bytes[i] = static_cast<char>(v >> (8 * i));
    }
    out.append(bytes, 8);
}

inline void PutDouble(std::string& out, double d) {
    PutFixed64(out, std::bit_cast<std::uint64_t>(d));
}

inline void PutString(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}

// Reads the fields of one span of a content that `content` handed out; a fault throws through
// it with the offset in the content.
class SpanReader {
  public:
    // The bytes and `content` are referred to, not copied, so both must outlive the reader; `base`
    // is the span's offset in the content.
    SpanReader(std::string_view span, const ContentReader& content, std::uint64_t base)
        : m_span(span), m_base(base), m_content(content) {}

    std::uint64_t Offset() const { return m_base + m_pos; }
    bool AtEnd() const { return m_pos == m_span.size(); }
    [[noreturn]] void Fault(const std::string& reason) const { FailAt(Offset(), reason); }
    [[noreturn]] void FailAt(std::uint64_t offset, const std::string& reason) const {
        m_content.FailAt(offset, reason);
    }

    std::uint64_t Varint() {
        std::uint64_t v = 0;
        const std::size_t start = m_pos;
        for (int shift = 0;; shift += 7) {
            if (m_pos == m_span.size()) {
                FailAt(m_base + start, "a number cut off at the end of its block");
            }
            const auto byte = static_cast<unsigned char>(m_span[m_pos++]);
            // The tenth byte has room for bit 63 alone. A continuation bit fails here too, so the
            // shift never passes 63.
            if (shift == 63 && byte > 1) {
                FailAt(m_base + start, "a number past 64 bits");
            }
            v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                return v;
            }
        }
    }
    // A varint that must be at most `limit`.
    std::uint64_t Bounded(std::uint64_t limit, const char* what) {
        // Taken before the read, so that the fault points at the number's first byte.
        const std::uint64_t at = Offset();
        const std::uint64_t v = Varint();
        if (v > limit) {
            FailAt(at, std::string(what) + " " + std::to_string(v) + " is more than " +
                           std::to_string(limit));
        }
        return v;
    }
    std::int64_t Signed() { return Unzigzag(Varint()); }
    std::uint8_t Byte() {
        if (m_pos == m_span.size()) {
            Fault("a field cut off at the end of its block");
        }
        return static_cast<std::uint8_t>(m_span[m_pos++]);
    }
    std::uint64_t Fixed64() {
        std::string_view b = Bytes(8, "a number");
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            // Without the unsigned char step, a byte from 0x80 up could sign-extend over the
            // higher bits.
            v |= static_cast<std::uint64_t>(
                     static_cast<unsigned char>(b[static_cast<std::size_t>(i)]))
                 << (8 * i);
        }
        return v;
    }
    double Double() { return std::bit_cast<double>(Fixed64()); }
    std::string_view Bytes(std::uint64_t n, const char* what) {
        // Compares with what is left, since m_pos + n could wrap for a huge length; m_pos never
        // exceeds the size.
        if (n > m_span.size() - m_pos) {
            Fault(std::string(what) + " of " + std::to_string(n) +
                  " bytes, past the end of its "
                  "block");
        }
        std::string_view s = m_span.substr(m_pos, static_cast<std::size_t>(n));
        m_pos += static_cast<std::size_t>(n);
        return s;
    }
    std::string_view String(const char* what) { return Bytes(Varint(), what); }

  private:
    std::string_view m_span;
    std::uint64_t m_base;
    std::size_t m_pos = 0;
    const ContentReader& m_content;
};

}  // namespace tamrisk
