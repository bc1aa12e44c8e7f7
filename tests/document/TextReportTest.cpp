#include <gtest/gtest.h>

#include "app/Settings.h"
#include "document/DocBuilder.h"
#include "document/TextReport.h"
#include "views/TreeOrdering.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;
using testing::FolderSpec;
using testing::ScopedSetting;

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
    ScopedSetting base(g_nBaseUnit, 0);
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
    ScopedSetting base(g_nBaseUnit, 0);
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
    ScopedSetting base(g_nBaseUnit, 0);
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
    ScopedSetting base(g_nBaseUnit, 1);
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 500000, 500000}, {"a", 1, 1000, 1000}}, 2000000000.0);
    EXPECT_EQ(BuildReport(doc), kOpen + "/r        500,000 BYTES   0.0%\r\n" + kLast + kOpen +
                                    "a         1,000 BYTES   0.0%\r\n");
    ScopedSetting big(g_nBaseUnit, 2);  // any value but 0 means the drive
    CTamriskDoc half;
    BuildDoc(half, {{"/r", 0, 1000, 1000}}, 2000.0);
    EXPECT_EQ(BuildReport(half), kOpen + "/r 1,000 BYTES  50.0%\r\n");
}

TEST(TextReport, WidthsCountCodePage932Bytes) {
    ScopedSetting base(g_nBaseUnit, 0);
    CTamriskDoc doc;
    // 表示 is four bytes in CP932, the first with a trail byte equal to '\'; é has no CP932 form.
    BuildDoc(doc, {{"/r", 0, 3000, 3000},
                   {"\xE8\xA1\xA8\xE7\xA4\xBA", 1, 2000, 2000},
                   {"caf\xC3\xA9", 1, 1000, 1000}});
    EXPECT_EQ(GetNameColumnWidth(doc, ReportText(ReportEncoding::kCp932)), 2 + 3 + 4);
    EXPECT_EQ(BuildReport(doc), kOpen + "/r     3,000 BYTES 100.0%\r\n" + kBranch + kOpen +
                                    "\x95\x5C\x8E\xA6 2,000 BYTES  66.7%\r\n" + kLast + kOpen +
                                    "caf? 1,000 BYTES  33.3%\r\n");
    // In UTF-8 for a terminal the names stay as they are and the columns still line up; é is
    // East Asian ambiguous, so two columns there.
    EXPECT_EQ(BuildReport(doc, ReportEncoding::kUtf8),
              "\xE2\x96\xA1 /r      3,000 BYTES 100.0%\r\n"
              "\xE2\x94\x9C\xE2\x96\xA1 \xE8\xA1\xA8\xE7\xA4\xBA  2,000 BYTES  66.7%\r\n"
              "\xE2\x94\x94\xE2\x96\xA1 caf\xC3\xA9 1,000 BYTES  33.3%\r\n");
}

TEST(TextReport, ControlCharactersNeverBreakALine) {
    ScopedSetting base(g_nBaseUnit, 0);
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 10, 10}, {"two\r\nlines", 1, 10, 10}});
    std::string report = BuildReport(doc);
    EXPECT_NE(report.find("two??lines"), std::string::npos);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2);
}

TEST(TextReport, FollowsTheTreeOrderAndExpansion) {
    ScopedSetting base(g_nBaseUnit, 0);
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
