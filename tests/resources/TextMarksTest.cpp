// The marking of the window's texts: patterns filled in, and no Japanese text left unmarked in
// the sources, where the English window would show it untranslated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/FrameRules.h"
#include "resources/TextMarks.h"

namespace tamrisk {
namespace {

TEST(ArgText, FillsNumberedPlacesOnce) {
    const struct {
        const char* pattern;
        std::vector<std::string_view> args;
        const char* filled;
    } cases[] = {
        {"%1 の中の大きいファイル %2 件", {"/home", "12"}, "/home の中の大きいファイル 12 件"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        // A value that holds a place of its own is not filled again.
        {"%1 and %2", {"%2", "x"}, "%2 and x"},
        {"100% of %1", {"C"}, "100% of C"},
        {"%1%", {"5"}, "5%"},
        {"%3 has no value", {"a"}, "%3 has no value"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases) {
        std::string filled;
        switch (c.args.size()) {
            case 1:
                filled = ArgText(c.pattern, {c.args[0]});
                break;
            case 2:
                filled = ArgText(c.pattern, {c.args[0], c.args[1]});
                break;
        }
        EXPECT_EQ(filled, c.filled) << c.pattern;
    }
}

TEST(TextLookup, CoreTextsGoThroughTheLookupAndStayJapaneseWithout) {
    const TextLookup english = [](std::string_view source) {
        return source == "全ﾌｧｲﾙ数 %1" ? std::string("Files %1") : "[" + std::string(source) + "]";
    };
    const auto texts = StatusPaneTexts(2e9, 1e9, 1234, -1, 4096, english);
    EXPECT_EQ(texts[2], "Files 1,234") << "the pattern translated, the number filled in";
    EXPECT_EQ(texts[3], "[全ﾌｫﾙﾀﾞ数 未調査]");
    EXPECT_EQ(StatusPaneTexts(2e9, 1e9, 1234, -1, 4096)[2], "全ﾌｧｲﾙ数 1,234");
}

bool HasJapanese(const std::string& utf8) {
    // Kana, CJK punctuation and ideographs, and the half- and full-width forms: all start with
    // the lead bytes E3 to E9 or EF.
    for (unsigned char c : utf8) {
        if ((c >= 0xE3 && c <= 0xE9) || c == 0xEF) {
            return true;
        }
    }
    return false;
}

// The string literals of a C++ source that hold Japanese and are not the text of a
// QT_TRANSLATE_NOOP("Tamrisk", ...); comments are skipped.
std::vector<std::string> UnmarkedJapanese(const std::string& src) {
    // The tokens that matter: literals, names, and single characters of punctuation.
    struct Token {
        bool literal;
        std::string text;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < src.size();) {
        const unsigned char c = static_cast<unsigned char>(src[i]);
        if (src.compare(i, 2, "//") == 0) {
            i = std::min(src.find('\n', i), src.size());
        } else if (src.compare(i, 2, "/*") == 0) {
            i = std::min(src.find("*/", i + 2), src.size() - 2) + 2;
        } else if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != src[i]) {
                j += src[j] == '\\' ? 2 : 1;
            }
            tokens.push_back({c == '"', src.substr(i, j + 1 - i)});
            i = j + 1;
        } else if (std::isalnum(c) || c == '_') {
            std::size_t j = i;
            while (j < src.size() &&
                   (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_')) {
                ++j;
            }
            tokens.push_back({false, src.substr(i, j - i)});
            i = j;
        } else {
            if (!std::isspace(c)) {
                tokens.push_back({false, std::string(1, src[i])});
            }
            ++i;
        }
    }
    std::vector<std::string> found;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i + 4 < tokens.size() && tokens[i].text == "QT_TRANSLATE_NOOP" &&
            tokens[i + 1].text == "(" && tokens[i + 2].text == "\"Tamrisk\"" &&
            tokens[i + 3].text == ",") {
            i += 4;
            while (i < tokens.size() && tokens[i].literal) {
                ++i;  // the marked text, in as many pieces as it is written
            }
            continue;
        }
        if (tokens[i].literal && HasJapanese(tokens[i].text)) {
            found.push_back(tokens[i].text);
        }
    }
    return found;
}

TEST(TextMarks, TheScanFindsWhatIsNotMarked) {
    const std::string src = R"src(
        // 注釈は数えない
        /* これも */
        auto a = QT_TRANSLATE_NOOP("Tamrisk", "印あり" "続き");
        auto b = QT_TRANSLATE_NOOP("Other", "文脈違い");
        auto c = QStringLiteral("印なし");
        auto d = QT_TRANSLATE_NOOP("Tamrisk", "印あり"), e = "後ろ";
        auto f = "ascii";
    )src";
    EXPECT_EQ(UnmarkedJapanese(src),
              (std::vector<std::string>{"\"文脈違い\"", "\"印なし\"", "\"後ろ\""}));
}

TEST(TextMarks, EveryJapaneseTextOfTheWindowIsMarked) {
    // The languages' own names are shown as they are in either language.
    const std::set<std::string> ownNames = {"\"日本語\""};
    const std::filesystem::path root = TAMRISK_SOURCE_DIR;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::filesystem::path& p = entry.path();
        if (p.extension() != ".h" && p.extension() != ".cpp") {
            continue;
        }
        // The report tool writes reports, which do not change with the window's language.
        if (p.parent_path().filename() == "cli") {
            continue;
        }
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        ++files;
        for (const std::string& literal : UnmarkedJapanese(text.str())) {
            if (!ownNames.contains(literal)) {
                ADD_FAILURE() << p.lexically_relative(root).string() << ": " << literal;
            }
        }
    }
    EXPECT_GT(files, 50) << "the sources were found";
}

}  // namespace
}  // namespace tamrisk
