#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "scan/Cp932Codec.h"

namespace tamrisk {
namespace {

TEST(Cp932, ConvertsOneCharacterAtATime) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain ASCII 123", "plain ASCII 123"},
        {"\xE8\xA1\xA8", "\x95\x5C"},  // 表: trail byte 0x5C
        {"\xE2\x94\x9C\xE2\x94\x94\xE2\x94\x82", "\x84\xA5\x84\xA4\x84\xA0"},  // ├└│
        {"\xE3\x80\x80", "\x81\x40"},                                          // full-width space
        {"\xE2\x96\xA1\xE2\x96\xA0", "\x81\xA0\x81\xA1"},                      // □■
        {"\xEF\xBD\xB1", "\xB1"},     // half-width katakana ｱ: one byte
        {"caf\xC3\xA9", "caf?"},      // é is not in CP932
        {"\xF0\x9F\x98\x80!", "?!"},  // beyond the BMP
        {"a\xFF"
         "b",
         "a?b"},                                            // a byte that is not UTF-8
        {"\xE8\xA1", "??"},                                 // a cut-off character: each byte
        {"\xC0\xAF", "??"},                                 // an overlong '/'
        {"\xED\xA0\x80", "???"},                            // a surrogate
        {"tab\there\nline\r\x7F\x01", "tab?here?line???"},  // control characters never break lines
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ToCp932(in), out) << in;
        EXPECT_EQ(Cp932Length(in), out.size()) << in;
    }
}

TEST(Cp932, DecodesBackForTheClipboard) {
    // Line ends are the report's own bytes, added after the conversion.
    std::string text = "\xE2\x94\x9C\xE2\x96\xA1 \xE8\xA1\xA8 1,234 BYTES 100.0%";
    EXPECT_EQ(Cp932ToUtf8(ToCp932(text) + "\r\n"), text + "\r\n");
    EXPECT_EQ(Cp932ToUtf8("\xB1"), "\xEF\xBD\xB1");
    EXPECT_EQ(Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD") << "a cut-off lead byte";
}

TEST(TerminalWidth, CountsColumnsByEastAsianWidth) {
    struct Case {
        const char* text;
        std::size_t narrow;  // East Asian ambiguous characters one column wide
        std::size_t wide;    // ... and two
    } cases[] = {
        {"plain", 5, 5},
        {"Vi\xE1\xBB\x87t", 4, 4},                       // Việt, precomposed
        {"Vie\xCC\xA3\xCC\x82t", 4, 4},                  // the same with combining marks
        {"\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2", 3, 3},  // ไทย
        {"\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88", 1, 1},  // ที่: a consonant and two marks
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 4, 4},      // שלום
        {"\xC4\x9F\xC3\xBC\xC5\x9F", 3, 4},              // ğüş: ü is ambiguous
        {"\xC2\xA5"
         "100",
         4, 4},                              // ¥ is narrow
        {"\xE8\xA1\xA8", 2, 2},              // 表
        {"\xE3\x80\x80", 2, 2},              // the full-width space
        {"\xE2\x94\x9C\xE2\x94\x82", 2, 4},  // box drawing ├│ is ambiguous
        {"\xEF\xBD\xB1", 1, 1},              // half-width katakana ｱ
        {"\xF0\x9F\x99\x82", 2, 2},          // an emoji
        {"\xE1\x84\x80\xE1\x85\xA1", 2, 2},  // a Hangul syllable in jamo
        {"a\xE2\x80\x8B"
         "b",
         2, 2},  // a zero-width space
        {"a\xC2\xAD"
         "b",
         3, 4},  // the soft hyphen shows, and is ambiguous
        {"a\xFF"
         "b\x01",
         4, 4},  // a stray byte and a control character, one each
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalWidth(c.text, 1), c.narrow) << c.text;
        EXPECT_EQ(TerminalWidth(c.text, 2), c.wide) << c.text;
    }
}

TEST(TerminalWidth, AmbiguousIsWideInChineseJapaneseAndKoreanLocales) {
    const char* saved[3];
    const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(names[i]);
        saved[i] = saved[i] ? strdup(saved[i]) : nullptr;
        unsetenv(names[i]);
    }
    const std::pair<const char*, int> cases[] = {
        {"ja_JP.UTF-8", 2}, {"zh_CN.UTF-8", 2}, {"ko_KR.UTF-8", 2}, {"ja", 2},
        {"en_US.UTF-8", 1}, {"C.UTF-8", 1},     {"kok_IN", 1},      {"", 1},
    };
    for (const auto& [locale, width] : cases) {
        setenv("LANG", locale, 1);
        EXPECT_EQ(LocaleAmbiguousWidth(), width) << locale;
    }
    setenv("LANG", "ja_JP.UTF-8", 1);
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    EXPECT_EQ(LocaleAmbiguousWidth(), 1) << "LC_ALL comes first";
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) {
            setenv(names[i], saved[i], 1);
            free(const_cast<char*>(saved[i]));
        } else {
            unsetenv(names[i]);
        }
    }
}

}  // namespace
}  // namespace tamrisk
