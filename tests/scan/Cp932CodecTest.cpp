#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tamrisk
