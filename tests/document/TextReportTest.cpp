#include <gtest/gtest.h>

#include <set>

#include "document/DocBuilder.h"
#include "document/TextReport.h"
#include "scan/Cp932Codec.h"
#include "views/TreeOrdering.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;
using testing::FolderSpec;

// The drawing strings in code page 932.
const std::string kOpen = "\x81\xA0 ";
const std::string kFolded = "\x81\xA1 ";
const std::string kBranch = "\x84\xA5";
const std::string kLast = "\x84\xA4";
const std::string kLine = "\x84\xA0";
const std::string kBlank = "\x81\x40";

std::vector<FolderSpec> WorkExample() {
    return {
        {"C:\\WORK", 0, 3000000, 3000000}, {"SRC", 1, 2000000, 2000000},
        {"OLD", 2, 500000, 500000},        {"DOC", 1, 1000000, 1000000, false},
        {"MANUAL", 2, 1000000, 1000000},
    };
}

TEST(TextReport, TheWorkedExampleByteForByte) {
    CTamriskDoc doc;
    BuildDoc(doc, WorkExample());
    EXPECT_EQ(GetNameColumnWidth(doc, ReportText(ReportEncoding::kCp932)), 10);
    EXPECT_EQ(BuildReport(doc), kOpen + "C:\\WORK 3,000,000 BYTES 100.0%\r\n" + kBranch + kOpen +
                                    "SRC   2,000,000 BYTES  66.7%\r\n" + kLine + kLast + kOpen +
                                    "OLD   500,000 BYTES  16.7%\r\n" + kLast + kFolded +
                                    "DOC   1,000,000 BYTES  33.3%\r\n");
    EXPECT_EQ(BuildClipboardText(doc),
              "\xE2\x96\xA1 C:\\WORK 3,000,000 BYTES 100.0%\r\n"
              "\xE2\x94\x9C\xE2\x96\xA1 SRC   2,000,000 BYTES  66.7%\r\n"
              "\xE2\x94\x82\xE2\x94\x94\xE2\x96\xA1 OLD   500,000 BYTES  16.7%\r\n"
              "\xE2\x94\x94\xE2\x96\xA0 DOC   1,000,000 BYTES  33.3%\r\n")
        << "the clipboard has the same report, as Unicode";
}

TEST(TextReport, OneLineReports) {
    {
        CTamriskDoc doc;  // the root collapsed: only the root, folded
        auto folders = WorkExample();
        folders[0].expanded = false;
        BuildDoc(doc, folders);
        EXPECT_EQ(BuildReport(doc), kFolded + "C:\\WORK 3,000,000 BYTES 100.0%\r\n");
    }
    {
        CTamriskDoc doc;  // no sub-folders: one space, no size padding
        BuildDoc(doc, {{"/data", 0, 4096, 8192}});
        doc.m_nDispByCluster = 1;
        EXPECT_EQ(BuildReport(doc), kOpen + "/data 8,192 BYTES 100.0%\r\n");
        doc.m_nDispByCluster = 0;
        EXPECT_EQ(BuildReport(doc), kOpen + "/data 4,096 BYTES 100.0%\r\n");
    }
    {
        CTamriskDoc doc;  // a base of 0: every percentage is 0.0 after two spaces
        BuildDoc(doc, {{"/empty", 0, 0, 0}, {"a", 1, 0, 0}});
        EXPECT_EQ(BuildReport(doc),
                  kOpen + "/empty 0 BYTES   0.0%\r\n" + kLast + kOpen + "a    0 BYTES   0.0%\r\n");
    }
    CTamriskDoc empty;
    EXPECT_EQ(BuildReport(empty), "");
}

TEST(TextReport, PrefixesDeepBelowALastChild) {
    CTamriskDoc doc;
    BuildDoc(doc, {
                      {"/r", 0, 100, 100},
                      {"A", 1, 60, 60},
                      {"A1", 2, 10, 10},
                      {"A2", 2, 50, 50},  // the last child of A, which has a later sibling B
                      {"X", 3, 30, 30},
                      {"Y", 3, 20, 20},
                      {"B", 1, 40, 40},
                  });
    std::string report = BuildReport(doc);
    EXPECT_NE(report.find(kLine + kBlank + kBranch + kOpen + "X "), std::string::npos) << report;
    EXPECT_NE(report.find(kLine + kBlank + kLast + kOpen + "Y "), std::string::npos) << report;
    EXPECT_NE(report.find(kLine + kLast + kOpen + "A2 "), std::string::npos) << report;
}

TEST(TextReport, TheDriveAsBaseWidensTheSizeColumn) {
    CTamriskDoc doc(DisplayRule{.m_nBaseUnit = 1});
    BuildDoc(doc, {{"/r", 0, 500000, 500000}, {"a", 1, 1000, 1000}}, 2000000000.0);
    EXPECT_EQ(BuildReport(doc), kOpen + "/r        500,000 BYTES   0.0%\r\n" + kLast + kOpen +
                                    "a         1,000 BYTES   0.0%\r\n");
    CTamriskDoc half(DisplayRule{.m_nBaseUnit = 2});  // any value but 0 means the drive
    BuildDoc(half, {{"/r", 0, 1000, 1000}}, 2000.0);
    EXPECT_EQ(BuildReport(half), kOpen + "/r 1,000 BYTES  50.0%\r\n");
}

TEST(TextReport, WidthsCountCodePage932Bytes) {
    CTamriskDoc doc;
    // 表示 is four bytes in CP932, the first with a trail byte equal to '\'; é has no CP932 form.
    BuildDoc(doc, {{"/r", 0, 3000, 3000},
                   {"\xE8\xA1\xA8\xE7\xA4\xBA", 1, 2000, 2000},
                   {"caf\xC3\xA9", 1, 1000, 1000}});
    EXPECT_EQ(GetNameColumnWidth(doc, ReportText(ReportEncoding::kCp932)), 2 + 3 + 4);
    EXPECT_EQ(BuildReport(doc), kOpen + "/r     3,000 BYTES 100.0%\r\n" + kBranch + kOpen +
                                    "\x95\x5C\x8E\xA6 2,000 BYTES  66.7%\r\n" + kLast + kOpen +
                                    "caf? 1,000 BYTES  33.3%\r\n");
    // In UTF-8 for a terminal the names stay as they are and the columns still line up; é, like
    // the box drawing, is East Asian ambiguous: one column or two, as the terminal is set. Its
    // lines end in LF.
    EXPECT_EQ(BuildReport(doc, ReportEncoding::kUtf8, 2),
              "\xE2\x96\xA1 /r      3,000 BYTES 100.0%\n"
              "\xE2\x94\x9C\xE2\x96\xA1 \xE8\xA1\xA8\xE7\xA4\xBA  2,000 BYTES  66.7%\n"
              "\xE2\x94\x94\xE2\x96\xA1 caf\xC3\xA9 1,000 BYTES  33.3%\n");
    EXPECT_EQ(BuildReport(doc, ReportEncoding::kUtf8, 1),
              "\xE2\x96\xA1 /r    3,000 BYTES 100.0%\n"
              "\xE2\x94\x9C\xE2\x96\xA1 \xE8\xA1\xA8\xE7\xA4\xBA 2,000 BYTES  66.7%\n"
              "\xE2\x94\x94\xE2\x96\xA1 caf\xC3\xA9 1,000 BYTES  33.3%\n");
}

TEST(TextReport, Utf8ReportsAlignForEveryScript) {
    // Names in scripts whose characters are narrow, ambiguous, wide or combining: in either
    // terminal setting the size column starts at the same column on every line, and the tree
    // keeps its shape (each level as wide as the box drawing).
    CTamriskDoc doc;
    BuildDoc(doc, {{"/data", 0, 5000000, 5000000},
                   {"Vi\xE1\xBB\x87t", 1, 1000000, 1000000},
                   {"\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88", 2, 900000, 900000},
                   {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 1, 800000, 800000},
                   {"\xC4\x9F\xC3\xBC\xC5\x9F", 1, 700000, 700000},
                   {"\xC2\xA5"
                    "100",
                    2, 600000, 600000},
                   {"\xE8\xA1\xA8\xE7\xA4\xBA", 1, 500000, 500000},
                   {"deep", 2, 400000, 400000}});
    for (int ambiguous : {1, 2}) {
        SCOPED_TRACE(ambiguous);
        std::string report = BuildReport(doc, ReportEncoding::kUtf8, ambiguous);
        std::set<std::size_t> sizeColumns;
        std::size_t lines = 0;
        for (std::size_t pos = 0; pos < report.size();) {
            std::size_t end = report.find('\n', pos);
            ASSERT_NE(end, std::string::npos);
            std::string line = report.substr(pos, end - pos);
            // The size is the last number before " BYTES"; it ends the padding.
            std::size_t bytes = line.find(" BYTES ");
            ASSERT_NE(bytes, std::string::npos) << line;
            sizeColumns.insert(TerminalWidth(line.substr(0, bytes), ambiguous));
            ++lines;
            pos = end + 1;
        }
        EXPECT_EQ(lines, 8u);
        EXPECT_EQ(sizeColumns.size(), 1u) << report;
        const char* blank = ambiguous == 1 ? " " : "\xE3\x80\x80";
        // 表示 is the last at level 1, so its child's line starts with the blank of that level.
        EXPECT_NE(report.find(std::string(blank) + "\xE2\x94\x94\xE2\x96\xA1 deep"),
                  std::string::npos)
            << report;
    }
}

TEST(TextReport, ControlCharactersNeverBreakALine) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 10, 10}, {"two\r\nlines", 1, 10, 10}});
    std::string report = BuildReport(doc);
    EXPECT_NE(report.find("two??lines"), std::string::npos);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2);
}

TEST(TextReport, FollowsTheTreeOrderAndExpansion) {
    CTamriskDoc doc;
    BuildDoc(doc,
             {{"/r", 0, 600, 600}, {"b", 1, 100, 100}, {"a", 1, 500, 500}, {"a1", 2, 500, 500}});
    SortTree(doc, kSortByName);
    std::string byName = BuildReport(doc);
    SortTree(doc, kSortBySize);
    std::string bySize = BuildReport(doc);
    EXPECT_EQ(byName, kOpen + "/r     600 BYTES 100.0%\r\n" + kBranch + kOpen +
                          "a    500 BYTES  83.3%\r\n" + kLine + kLast + kOpen +
                          "a1 500 BYTES  83.3%\r\n" + kLast + kOpen + "b    100 BYTES  16.7%\r\n");
    EXPECT_EQ(byName, bySize) << "a is larger and first by name: the same lines";
    doc.GetTreeCtrl().ExpandItem(doc.m_folders[2].hItem, TreeCtrl::Expand::kCollapse);
    EXPECT_EQ(BuildReport(doc), kOpen + "/r  600 BYTES 100.0%\r\n" + kBranch + kFolded +
                                    "a 500 BYTES  83.3%\r\n" + kLast + kOpen +
                                    "b 100 BYTES  16.7%\r\n")
        << "a folded: its child's line is gone and W shrinks";
}

}  // namespace
}  // namespace tamrisk
