/*
 * Checks how a document finds and lists its folders, works out the displayed figures, and takes on
 * new results and names. Each test builds a document from a flat list in which an entry's level
 * decides its parent. Records in m_folders and items of the tree are tied by hItem: lookups go
 * from item to record, and the listing follows what is expanded in the tree.
 */
#include <gtest/gtest.h>

#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;

TEST(TamriskDoc, FindsRecordsAndWalksTheListedFolders) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 10, 10},
                   {"a", 1, 5, 5, false},
                   {"a1", 2, 5, 5},
                   {"b", 1, 5, 5},
                   {"b1", 2, 5, 5},
                   {"b11", 3, 5, 5}});
    const TreeCtrl& tree = doc.GetTreeCtrl();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(doc.FindFolder(0, doc.m_folders[static_cast<std::size_t>(i)].hItem), i);
    }
    EXPECT_EQ(doc.FindFolder(3, doc.m_folders[1].hItem), -1) << "only at or after start";
    EXPECT_EQ(doc.FindFolder(0, static_cast<TreeItem>(999)), -1);

    std::vector<std::string> listed;
    doc.ForEachListed([&](TreeItem, const FolderInfo* rec) { listed.emplace_back(rec->strName); });
    EXPECT_EQ(listed, (std::vector<std::string>{"/r", "a", "b", "b1", "b11"}))
        << "a is collapsed: its child is not listed";
    EXPECT_EQ(doc.NextListedItem(doc.m_folders[5].hItem), TreeItem::kNone);

    doc.GetTreeCtrl().ExpandItem(tree.GetRootItem(), TreeCtrl::Expand::kCollapse);
    listed.clear();
    doc.ForEachListed([&](TreeItem, const FolderInfo* rec) { listed.emplace_back(rec->strName); });
    EXPECT_EQ(listed, (std::vector<std::string>{"/r"})) << "a collapsed root lists only itself";
}

TEST(TamriskDoc, DisplayedSizeAndPercentage) {
    CTamriskDoc doc;
    // The last argument is the size of the drive, which becomes the base for percentages once
    // m_nBaseUnit is set to 1 below.
    BuildDoc(doc, {{"/r", 0, 1000, 4096}, {"a", 1, 10, 4096}}, 40960.0);
    doc.m_nBaseUnit = 0;
    doc.m_nDispByCluster = 1;
    EXPECT_EQ(doc.PercentBase(), 4096);
    EXPECT_EQ(doc.DisplayedSize(doc.m_folders[1]), 4096);
    doc.m_nDispByCluster = 0;
    EXPECT_EQ(doc.PercentBase(), 1000);
    EXPECT_EQ(doc.DisplayedSize(doc.m_folders[1]), 10);
    doc.m_nDispByCluster = 2;  // only 1 means clusters
    EXPECT_EQ(doc.DisplayedSize(doc.m_folders[1]), 10);
    doc.m_nBaseUnit = 1;
    EXPECT_EQ(doc.PercentBase(), 40960);
    EXPECT_EQ(CTamriskDoc::Percentage(1, 4), 25);
    // A base of zero or less gives 0 percent, so an empty result never leads to a division by
    // zero.
    EXPECT_EQ(CTamriskDoc::Percentage(5, 0), 0);
    EXPECT_EQ(CTamriskDoc::Percentage(5, -1), 0);
}

TEST(TamriskDoc, ANewScanReplacesEverything) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/first", 0, 1, 1}, {"x", 1, 1, 1}});
    BuildDoc(doc, {{"/second", 0, 2, 2}});
    ASSERT_EQ(doc.m_folders.size(), 1u);
    EXPECT_EQ(doc.m_folders[0].strName, "/second");
    EXPECT_EQ(doc.GetTreeCtrl().GetCount(), 1u);
    EXPECT_EQ(doc.FindFolder(0, doc.GetTreeCtrl().GetRootItem()), 0);
}

TEST(TamriskDoc, PathTitleAndTheProposedName) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 1, 1}});
    doc.OnNewDocument("無題");
    EXPECT_EQ(ProposedSaveName(doc), "無題");
    // The proposed name ends at the first space here, leaving "my". Once a path is set, the whole
    // path is proposed instead and the title becomes its file name.
    doc.m_strTitle = "my report#2;x";
    EXPECT_EQ(ProposedSaveName(doc), "my");
    doc.SetPathName("/home/u/report.txt");
    EXPECT_EQ(doc.m_strTitle, "report.txt");
    EXPECT_EQ(ProposedSaveName(doc), "/home/u/report.txt");
    doc.OnNewDocument("無題");
    EXPECT_EQ(doc.m_strPathName, "");
    EXPECT_EQ(doc.m_folders.size(), 1u) << "a new document keeps the result";
}

}  // namespace
}  // namespace tamrisk
