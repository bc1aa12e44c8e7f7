#pragma once

#include <string>
#include <string_view>

#include "document/TextReport.h"

namespace tamrisk {

// The encoding of the report tool's text to a terminal or a pipe where --encoding does not say,
// from the locale's character set, as du and ls follow it.
struct LocaleText {
    ReportEncoding encoding = ReportEncoding::kUtf8;
    // Said on stderr when the locale's character set is neither of the report's: the text is
    // UTF-8 then. Empty for UTF-8, CP932 (Shift_JIS) and the C locale's ASCII.
    std::string note;
};

// `codeset` as nl_langinfo(CODESET) names it.
LocaleText TextForCodeset(std::string_view codeset);

// The character set of the locale the environment asks for (LC_ALL, LC_CTYPE, LANG), without
// setting the process's own; the C locale's when the asked one is not installed.
std::string EnvironmentCodeset();

}  // namespace tamrisk
