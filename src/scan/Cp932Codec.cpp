/*
 * Converts text between UTF-8 and CP932 through iconv, and makes and measures the UTF-8 text meant
 * for a terminal. Everything that reads UTF-8 here steps through it with DecodeUtf8, which
 * advances even on bad bytes, so those loops end on any input. AppendCp932 and Cp932Length share
 * one walk, Convert, and differ only in what they do with the bytes it hands out. That walk looks
 * characters up in a table kept per thread, while Cp932ToUtf8 opens a converter of its own for
 * each call.
 */
#include "scan/Cp932Codec.h"

#include <iconv.h>
#include <unicode/uchar.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tamrisk {

// Takes the payload bits of the lead byte, then six bits from each continuation byte: E3 81 82
// gives 0x3, then 0xC1, then 0x3042. A failure moves `i` by one byte only, so the bytes after a
// bad one get their own try.
std::int32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    std::int32_t cp;
    std::int32_t min;
    // C0 and C1 could only begin overlong forms, and F5 and above only code points past 0x10FFFF,
    // so they fail with the stray continuation bytes 80 to BF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return -1;
    }
    // The last continuation byte is at i + extra and must lie within `s`. A text of just E3 81
    // fails here (0 + 2 >= 2), and the 81 left over then fails by itself: two errors.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k <= extra; ++k) {
        auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below its `min` of
    // 0x800, and ED A0 80 to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

namespace {

// CP932 bytes of each BMP code point, looked up through iconv once and kept: 0 not looked up yet,
// 1 not in CP932, otherwise (length << 16) | bytes.
class Cp932Table {
  public:
    // One 32-bit slot for each BMP code point, 256 KiB in all. If iconv_open fails the table still
    // works, but answers 1 for what it is asked.
    Cp932Table() : m_codes(0x10000, 0) { m_cd = iconv_open("CP932", "UTF-8"); }
    ~Cp932Table() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(m_cd);
        }
    }
    // A copy would share the descriptor, and both destructors would close it.
    Cp932Table(const Cp932Table&) = delete;
    Cp932Table& operator=(const Cp932Table&) = delete;

    // `cp` indexes the table directly, so it must be within 0 to 0xFFFF; the walk below filters
    // out -1 and anything larger first.
    std::uint32_t Lookup(std::int32_t cp) {
        std::uint32_t& code = m_codes[static_cast<std::size_t>(cp)];
        if (code == 0) {
            code = Convert(cp);
        }
        return code;
    }

  private:
    std::uint32_t Convert(std::int32_t cp) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            return 1;
        }
        char in[4];
        std::size_t inLen;
        // Encodes `cp` as UTF-8 for iconv. There is no one-byte form because ASCII never gets
        // here: the walk passes it through or replaces it.
        if (cp < 0x800) {
            in[0] = static_cast<char>(0xC0 | (cp >> 6));
            in[1] = static_cast<char>(0x80 | (cp & 0x3F));
            inLen = 2;
        } else {
            in[0] = static_cast<char>(0xE0 | (cp >> 12));
            in[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            in[2] = static_cast<char>(0x80 | (cp & 0x3F));
            inLen = 3;
        }
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        std::size_t outLeft = sizeof(out);
        // Puts the descriptor back in its initial state, so that an earlier failed conversion
        // cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLen != 0) {
            return 1;
        }
        std::size_t n = sizeof(out) - outLeft;
        // The length sits above the 16 bits of the bytes, so no result can equal the marks 0 and
        // 1. U+FF71 is the single byte B1 and gives 0x100B1; U+3042 is 82 A0 and gives 0x282A0.
        if (n == 1) {
            return (1u << 16) | static_cast<unsigned char>(out[0]);
        }
        if (n == 2) {
            return (2u << 16) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(out[0])) << 8) |
                   static_cast<unsigned char>(out[1]);
        }
        return 1;
    }

    std::vector<std::uint32_t> m_codes;
    iconv_t m_cd;
};

Cp932Table& Table() {
    // One table per thread: lookups write to the cache and use the descriptor's state, neither of
    // which is locked.
    thread_local std::unique_ptr<Cp932Table> table = std::make_unique<Cp932Table>();
    return *table;
}

// Walks `utf8`, handing runs of printable ASCII (the same bytes in CP932) to run(p, n) and every
// other character's CP932 bytes to one(a, b, n).
template <typename Run, typename One>
void Convert(std::string_view utf8, Run run, One one) {
    // Fetched at the first character that needs it, so a thread that converts only ASCII never
    // builds its table.
    Cp932Table* table = nullptr;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) >= 0x20 &&
               static_cast<unsigned char>(utf8[ascii]) < 0x7F) {
            ++ascii;
        }
        if (ascii > i) {
            run(utf8.data() + i, ascii - i);
            i = ascii;
            continue;
        }
        std::int32_t cp = DecodeUtf8(utf8, i);
        // The -1 of an invalid byte is also below 0x20. The upper bound keeps Lookup within its
        // table.
        if (cp < 0x20 || cp == 0x7F || cp > 0xFFFF) {
            one('?', 0, 1);  // invalid byte, control character, or beyond CP932's reach
            continue;
        }
        if (!table) {
            table = &Table();
        }
        std::uint32_t code = table->Lookup(cp);
        if (code == 1) {
            one('?', 0, 1);
        } else if ((code >> 16) == 1) {
            // With a length of 1 the second byte is a filler 0, which the receiver must not write.
            one(static_cast<char>(code & 0xFF), 0, 1);
        } else {
            one(static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF), 2);
        }
    }
}

}  // namespace

void AppendCp932(std::string& out, std::string_view utf8) {
    Convert(
        utf8, [&](const char* p, std::size_t n) { out.append(p, n); },
        [&](char a, char b, int n) {
            out += a;
            if (n == 2) {
                out += b;
            }
        });
}

std::string ToCp932(std::string_view utf8) {
    std::string out;
    // Enough for the whole result: a character of two or more UTF-8 bytes becomes at most two, and
    // an ASCII or invalid byte becomes one.
    out.reserve(utf8.size());
    AppendCp932(out, utf8);
    return out;
}

std::size_t Cp932Length(std::string_view utf8) {
    std::size_t n = 0;
    // Counts over the same walk that AppendCp932 writes from, so the replaced characters are
    // counted alike.
    Convert(
        utf8, [&](const char*, std::size_t len) { n += len; },
        [&](char, char, int len) { n += static_cast<std::size_t>(len); });
    return n;
}

std::string ToTerminalText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t start = i;
        std::int32_t cp = DecodeUtf8(utf8, i);
        // The C1 controls (0x80 to 0x9F) count as control characters too, their two bytes becoming
        // one '?'. An invalid byte gives -1 and is copied unchanged.
        if (cp >= 0 && (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))) {
            out += '?';
        } else {
            out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

namespace {

// The columns of one printable code point, as wcwidth counts them and the Unicode data says.
int Columns(std::int32_t cp, int ambiguousWidth) {
    if (cp < 0x7F) {
        return 1;
    }
    switch (u_charType(cp)) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
            return 0;
        case U_FORMAT_CHAR:
            if (cp != 0xAD) {
                return 0;
            }
            break;  // the soft hyphen shows, as wide as its East Asian Width says
        default:
            break;
    }
    // Must come before the width lookup, which would give these jamo a column of their own: U+1112
    // U+1161 U+11AB is one syllable and takes 2 + 0 + 0 columns.
    switch (u_getIntPropertyValue(cp, UCHAR_HANGUL_SYLLABLE_TYPE)) {
        case U_HST_VOWEL_JAMO:
        case U_HST_TRAILING_JAMO:
            return 0;  // they join the leading consonant's cell
        default:
            break;
    }
    switch (u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH)) {
        case U_EA_WIDE:
        case U_EA_FULLWIDTH:
            return 2;
        case U_EA_AMBIGUOUS:
            return ambiguousWidth;
        default:
            return 1;
    }
}

}  // namespace

std::size_t TerminalWidth(std::string_view utf8, int ambiguousWidth) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::int32_t cp = DecodeUtf8(utf8, i);
        // Has to match what ToTerminalText replaces, or columns would not line up. An invalid
        // byte's -1 falls under the first test.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            width += 1;  // shown as '?', or a stray byte shown as one replacement character
            continue;
        }
        width += static_cast<std::size_t>(Columns(cp, ambiguousWidth));
    }
    return width;
}

int LocaleAmbiguousWidth() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset, and the next one is asked.
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name) {
        return 1;
    }
    std::string_view locale(name);
    for (std::string_view cjk : {"ja", "zh", "ko"}) {
        // The language code must end after two letters, so "ja_JP.UTF-8" matches but "kok_IN" does
        // not match "ko". The size is tested first because a bare "ja" has no third character.
        if (locale.starts_with(cjk) &&
            (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@')) {
            return 2;
        }
    }
    return 1;
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return out;
    }
    // Three bytes for each input byte covers a half-width katakana (one byte to three) and a
    // replacement character; the loop grows the buffer if that is still too little.
    out.resize(cp932.size() * 3 + 4);
    char* in = const_cast<char*>(cp932.data());
    std::size_t inLeft = cp932.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        // On failure iconv leaves `in` and `o` just past what it has converted, so the loop
        // resumes there. Bytes 41 81 give "A", then stop at the cut-off 81, which becomes U+FFFD.
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            // Resizing may move the buffer, so the write position is kept as an offset and `o` set
            // anew.
            std::size_t used = static_cast<std::size_t>(o - out.data());
            out.resize(out.size() * 2);
            o = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // An invalid or cut-off sequence: one replacement character for its first byte.
        if (outLeft < 3) {
            std::size_t used = static_cast<std::size_t>(o - out.data());
            out.resize(out.size() + 16);
            o = out.data() + used;
            outLeft = out.size() - used;
        }
        *o++ = static_cast<char>(0xEF);
        *o++ = static_cast<char>(0xBF);
        *o++ = static_cast<char>(0xBD);
        outLeft -= 3;
        ++in;
        --inLeft;
    }
    // Cuts the unused end off the buffer; empty input ends here with an empty string.
    out.resize(static_cast<std::size_t>(o - out.data()));
    iconv_close(cd);
    return out;
}

}  // namespace tamrisk
