#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamrisk {

// Text for the reports, which are code page 932 files. Conversion goes one character at a time, so
// that one bad character costs one '?' and never the rest of the text: a character that CP932
// lacks, a byte that is not valid UTF-8 and a control character (below 0x20, and 0x7F) each
// become '?'. A control character can thus never break a report's lines.
void AppendCp932(std::string& out, std::string_view utf8);
std::string ToCp932(std::string_view utf8);
// The byte length of ToCp932(utf8), without building it.
std::size_t Cp932Length(std::string_view utf8);

// Text as a terminal shows it, for reports written in UTF-8: the bytes as they are, but a control
// character becomes '?'.
std::string ToTerminalText(std::string_view utf8);
// The columns that ToTerminalText(utf8) takes in a terminal, by the Unicode East Asian Width
// property: wide and full-width characters take two, combining marks and other zero-width
// characters none, ambiguous ones (box drawing, é, Cyrillic...) `ambiguousWidth` (1 or 2, as the
// terminal is set), the rest one; a byte that is not UTF-8 takes one.
std::size_t TerminalWidth(std::string_view utf8, int ambiguousWidth);
// The ambiguous width terminals use in the user's locale: 2 in a Chinese, Japanese or Korean one
// (LC_ALL, LC_CTYPE or LANG, the first that is set), else 1.
int LocaleAmbiguousWidth();

// Decodes one UTF-8 character at `i` of `s` (i < s.size()); returns its code point and advances
// `i`, or returns -1 and advances by one byte when the bytes there are not valid UTF-8 (overlong
// forms and surrogates included).
std::int32_t DecodeUtf8(std::string_view s, std::size_t& i);

// The UTF-8 form of CP932 text (the clipboard's text is Unicode). A byte sequence that is not
// CP932 becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace tamrisk
