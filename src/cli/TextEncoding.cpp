#include "cli/TextEncoding.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>

namespace tamrisk {

namespace {

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

}  // namespace

LocaleText TextForCodeset(std::string_view codeset) {
    const std::string name = Upper(codeset);
    if (name == "UTF-8" || name == "UTF8") {
        return {ReportEncoding::kUtf8, {}};
    }
    // glibc names Shift_JIS locales' set SHIFT_JIS; CP932 is its Windows form, the report's own.
    for (const char* sjis : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS932"}) {
        if (name == sjis) {
            return {ReportEncoding::kCp932, {}};
        }
    }
    // The C locale's ASCII says nothing of other bytes: names on disk are UTF-8 nearly always.
    if (name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name.empty()) {
        return {ReportEncoding::kUtf8, {}};
    }
    return {ReportEncoding::kUtf8,
            "the locale's character set " + std::string(codeset) +
                " is neither UTF-8 nor CP932: the text is UTF-8 (--encoding=utf-8 or "
                "--encoding=cp932 says it outright)"};
}

std::string EnvironmentCodeset() {
    locale_t asked = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (asked == static_cast<locale_t>(0)) {
        return "ANSI_X3.4-1968";
    }
    std::string codeset = nl_langinfo_l(CODESET, asked);
    freelocale(asked);
    return codeset;
}

}  // namespace tamrisk
