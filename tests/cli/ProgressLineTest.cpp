// The progress line's text: never wider than the terminal, as the report counts columns.

#include <gtest/gtest.h>

#include "cli/ProgressLine.h"
#include "scan/Cp932Codec.h"

namespace tamrisk {
namespace {

TEST(ProgressLine, FitsTheTerminalAsTheReportCountsColumns) {
    const ScanCounts counts{12345, 678901, 2345678901, -1};
    const std::string head = "12,345 folders, 678,901 files, 2,345,678,901 bytes  ";
    const std::string folders[] = {
        "/srv/data/projects/archive/2019/quarterly-reports/final-versions/scanned",
        // 写真/二〇二四年の旅行/北海道と東北の温泉めぐり/動画: wide characters
        "/home/user/\xE5\x86\x99\xE7\x9C\x9F/\xE4\xBA\x8C\xE3\x80\x87\xE4\xBA\x8C\xE5\x9B\x9B"
        "\xE5\xB9\xB4\xE3\x81\xAE\xE6\x97\x85\xE8\xA1\x8C/\xE5\x8C\x97\xE6\xB5\xB7\xE9\x81\x93"
        "\xE3\x81\xA8\xE6\x9D\xB1\xE5\x8C\x97\xE3\x81\xAE\xE6\xB8\xA9\xE6\xB3\x89\xE3\x82\x81"
        "\xE3\x81\x90\xE3\x82\x8A/\xE5\x8B\x95\xE7\x94\xBB",
        // Документы/Résumé/Ünïcödé: ambiguous characters, one column or two as the setting says
        "/home/user/\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B/"
        "R\xC3\xA9sum\xC3\xA9/\xC3\x9Cn\xC3\xAF"
        "c\xC3\xB6"
        "d\xC3\xA9/\xC3\xA9\xC3\xA9\xC3\xA9",
        // Combining marks (no column), a soft hyphen, controls, a C1 control and a stray byte.
        "/tmp/Vie\xCC\xA3\xCC\x82t/e\xCC\x81\xCC\x81\xCC\x81/soft\xC2\xADhyphen/a\tb\x1b[2J/"
        "\xC2\x9B"
        "31m/\xFF/end",
    };
    for (int ambiguous : {1, 2}) {
        for (int columns : {120, 80, 61, 40, 10, 1}) {
            for (const std::string& folder : folders) {
                SCOPED_TRACE(testing::Message()
                             << columns << " columns, ambiguous " << ambiguous << ": " << folder);
                const std::string text = ProgressText(counts, folder, columns, ambiguous);
                const std::size_t room = static_cast<std::size_t>(columns - 1);
                EXPECT_LE(TerminalWidth(text, ambiguous), room) << text;
                EXPECT_EQ(ToTerminalText(text), text) << "no control character reaches it";
                if (head.size() > room) {
                    EXPECT_EQ(text, head.substr(0, room));
                    continue;
                }
                ASSERT_TRUE(text.starts_with(head)) << text;
                const std::string shown = ToTerminalText(folder);
                const std::string tail = text.substr(head.size());
                EXPECT_TRUE(shown.ends_with(tail)) << tail;
                // As much as fits: a wide character may leave one column free, no more.
                if (tail != shown) {
                    EXPECT_GE(TerminalWidth(text, ambiguous) + 1, room) << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tamrisk
