#pragma once

#include <cstddef>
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
// The columns that ToTerminalText(utf8) takes in a terminal whose East Asian ambiguous width is 2
// (box-drawing characters and the full-width space take two columns, as their two CP932 bytes
// do); a byte that is not UTF-8 takes one.
std::size_t TerminalWidth(std::string_view utf8);

// The UTF-8 form of CP932 text (the clipboard's text is Unicode). A byte sequence that is not
// CP932 becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace tamrisk
