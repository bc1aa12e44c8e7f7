// Tamrisk's own saved scan: what is written is read back as the very result, so that every
// output made from it is the live scan's byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "document/NcduExport.h"
#include "document/ResultFile.h"
#include "document/ResultFixture.h"
#include "document/SavedScan.h"

namespace tamrisk {
namespace {

using testing::TempTree;

// A failed read is reported with its offset and reason but does not stop the test: whatever was
// loaded by then is returned all the same.
LoadedResult ReadBack(const std::string& bytes) {
    MemorySource source(bytes);
    LoadedResult loaded;
    InputFault fault;
    EXPECT_TRUE(ReadSavedScan(source, &loaded, &fault)) << fault.offset << ": " << fault.reason;
    return loaded;
}

// Records and tree go in together, since each record's hItem names an item of that very tree. The
// info in loaded is not passed on, so it has to be checked on loaded itself.
void Adopt(CTamriskDoc& doc, LoadedResult&& loaded) {
    doc.AdoptScan(std::move(loaded.result), std::move(loaded.tree));
}

// The parameter goes to HardTreeOptions, so the TEST_P body runs once for each way of counting
// hard links. SetUp makes the tree on disk anew for each test, which may therefore change it.
class SavedScanRealTree : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { testing::MakeHardTree(t); }
    std::string Root() const { return t.Path("root"); }
    TempTree t;
};

TEST_P(SavedScanRealTree, ReadBackGivesEveryOutputOfTheLiveScanByteForByte) {
    testing::ScopedSetting base(g_nBaseUnit, 0);
    CTamriskDoc live;
    testing::ScanInto(live, Root(), testing::HardTreeOptions(GetParam()));
    // Stops here if nothing was unreadable: the comparison below would still pass, but without
    // having covered that part of the result.
    ASSERT_FALSE(live.unreadable.empty()) << "the fixture's locked folders must be unreadable";
    SortTree(live, kSortBySize);
    // Opens a folder below the root, so that there is an expansion to bring back. The item is
    // reached through its record because record indexes and tree handles are separate numberings.
    live.GetTreeCtrl().ExpandItem(
        live.m_folders[static_cast<std::size_t>(testing::RecordOf(live.m_folders, Root() + "/a"))]
            .hItem,
        TreeCtrl::Expand::kExpand);
    // The time is a fixed value instead of live.scanTime, so the checks below show that the info
    // handed to the writer is what comes back.
    const SavedScanInfo info{"Tamrisk 1.07", 1797825000, Root()};
    const std::string bytes = testing::SaveToString(live, info);

    LoadedResult loaded = ReadBack(bytes);
    EXPECT_EQ(loaded.info.program, info.program);
    EXPECT_EQ(loaded.info.scanTime, info.scanTime);
    EXPECT_EQ(loaded.info.rootPath, info.rootPath);
    CTamriskDoc opened;
    Adopt(opened, std::move(loaded));
    // The open folders came back too: the report as the tree lists them, once sorted alike.
    SortTree(opened, kSortBySize);
    testing::ExpectSameResult(live, opened);
    testing::ExpectSameOutputs(testing::AllOutputs(live), testing::AllOutputs(opened));
}

INSTANTIATE_TEST_SUITE_P(HardLinksEachAndOnce, SavedScanRealTree, ::testing::Bool());

TEST(SavedScanTime, TheScansStartIsKeptBySavedScansAndExports) {
    TempTree t;
    t.File("a/f", 10);
    // Whole seconds, rounded down. A scan that starts and ends within one second gives the same
    // number before, during and after, which is why the bounds below include equality.
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        std::string json;
        // The export is written while the scan runs, through a sink that holds json by reference;
        // json is therefore declared first and outlives the exporter. Returning true reports the
        // chunk as taken.
        NcduWalkExport exporter(
            [&](std::string_view chunk) {
                json += chunk;
                return true;
            },
            "1.07");
        ScanRequest request;
        request.folder = t.Root();
        request.threads = threads;
        request.exportTo = &exporter;
        const std::int64_t before = now();
        ScanJob job;
        job.Run(request);
        const std::int64_t after = now();
        TreeCtrl tree;
        ScanResult live = job.TakeResult(&tree);
        // Finish comes after the scan and before json is parsed below; without it the text could
        // not be relied on to be complete.
        ASSERT_TRUE(exporter.Finish());
        EXPECT_GE(live.scanTime, before);
        EXPECT_LE(live.scanTime, after);

        const SavedScanInfo info = SavedScanInfoOf(live, "Tamrisk 1.07");
        EXPECT_EQ(info.scanTime, live.scanTime);
        EXPECT_EQ(info.rootPath, t.Root());
        std::string why;
        const std::string saved = testing::Collected([&](const ChunkSink& sink) {
            EXPECT_TRUE(WriteSavedScan(live, tree, info, sink, &why)) << why;
        });
        EXPECT_EQ(ReadBack(saved).result.scanTime, live.scanTime);

        MemorySource source(json);
        LoadedResult exported;
        InputFault fault;
        ASSERT_TRUE(ReadNcduJson(source, {}, &exported, &fault)) << fault.reason;
        EXPECT_EQ(exported.result.scanTime, live.scanTime);
        EXPECT_EQ(exported.info.scanTime, live.scanTime);
        EXPECT_FALSE(exported.clusterAssumed) << "Tamrisk's export names its cluster size";
    }
}

// A plain TEST_F on the parameterized fixture: it runs once and has no parameter, so GetParam must
// not be called here and the option is passed as a fixed true.
TEST_F(SavedScanRealTree, AResultChangedInPlaceIsSavedInItsListingOrder) {
    // Rescans and a folder gone leave records out of pre-order and free slots; the file holds
    // the result in pre-order, siblings in their listing order, so reading it gives what the
    // outputs of the changed result are.
    testing::ScopedSetting base(g_nBaseUnit, 0);
    CTamriskDoc live;
    testing::ScanInto(live, Root(), testing::HardTreeOptions(true));
    SortTree(live, kSortBySize);
    t.File("root/a/b/more.bin", 77777);
    t.File("root/a/b/new/n.bin", 123);
    t.File("root/a/b/new/deeper/n2.bin", 9);
    std::filesystem::remove_all(t.Path("root/a/c"));
    // The folder's index is looked up anew in every round, because replacing a subtree can put
    // records into other slots. /a comes before /a/b, so the last rescan replaces a part of what
    // the first one has just brought in.
    for (const char* folder : {"/a", "/empty", "/a/b"}) {
        const int index = testing::RecordOf(live.m_folders, Root() + folder);
        ScanRequest request = live.RescanRequest(index);
        request.threads = 2;
        ScanJob job;
        job.Run(request);
        TreeCtrl tree;
        ScanResult result = job.TakeResult(&tree);
        ASSERT_TRUE(
            live.ReplaceSubtree(index, std::move(result), std::move(tree), kSortBySize, nullptr));
    }
    std::filesystem::rename(t.Path("root/x"), t.Path("away"));
    ASSERT_TRUE(
        live.RemoveSubtree(testing::RecordOf(live.m_folders, Root() + "/x"), kSortBySize, nullptr));
    // The change must have left what this test is about.
    bool outOfOrder = false;
    for (std::size_t i = 1; i < live.m_folders.size(); ++i) {
        const FolderInfo& r = live.m_folders[i];
        // Either sign is enough: a free slot, or a record placed before its parent, such as one in
        // slot 3 whose parent is in slot 7. Free slots are then asked for on their own.
        outOfOrder |= FolderArray::IsFree(r) || r.nParent > static_cast<std::int32_t>(i);
    }
    ASSERT_TRUE(outOfOrder);
    ASSERT_LT(live.m_folders.LiveCount(), live.m_folders.size()) << "free slots";

    CTamriskDoc opened;
    Adopt(opened, ReadBack(testing::SaveToString(live)));
    ASSERT_EQ(opened.m_folders.LiveCount(), opened.m_folders.size()) << "no free slots";
    // Starts at 1 because the root has no parent. In pre-order a parent is written before its
    // children, so its index is the smaller one.
    for (std::size_t i = 1; i < opened.m_folders.size(); ++i) {
        ASSERT_LT(opened.m_folders[i].nParent, static_cast<std::int32_t>(i)) << "pre-order";
    }
    SortTree(opened, kSortBySize);
    testing::ExpectSameResult(live, opened);
    testing::ExpectSameOutputs(testing::AllOutputs(live), testing::AllOutputs(opened));
    // And saved again, the same bytes: the canonical order is a fixed point.
    EXPECT_EQ(testing::SaveToString(opened), testing::SaveToString(live));
}

TEST(SavedScan, AFileOfTheFirstVersionReadsWithoutTimesAndKinds) {
    // Saved by Tamrisk 1.07 of /tmp/age/v1/t: sub/a.txt (3 bytes) and b.JPG (5 bytes).
    const unsigned char v1[] = {
        0x89, 0x54, 0x4d, 0x52, 0x0d, 0x0a, 0x1a, 0x0a, 0x01, 0x00, 0x01, 0x00, 0x28, 0xb5, 0x2f,
        0xfd, 0x24, 0x87, 0xcd, 0x03, 0x00, 0xf4, 0x06, 0x50, 0x0c, 0x54, 0x61, 0x6d, 0x72, 0x69,
        0x73, 0x6b, 0x20, 0x31, 0x2e, 0x30, 0x37, 0xbc, 0x9f, 0xc6, 0xb2, 0x0d, 0x0d, 0x2f, 0x74,
        0x6d, 0x70, 0x2f, 0x61, 0x67, 0x65, 0x2f, 0x76, 0x31, 0x2f, 0x74, 0x80, 0x20, 0x00, 0x00,
        0x00, 0xe8, 0x1c, 0x7f, 0x4f, 0x42, 0x40, 0x09, 0x94, 0x49, 0x42, 0x04, 0x02, 0x08, 0x80,
        0x04, 0xf5, 0xc4, 0xf5, 0x05, 0x9d, 0xc7, 0xbf, 0x1f, 0x01, 0xe8, 0x07, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x02, 0x1f, 0x02, 0x01, 0x00, 0x01, 0x00, 0x0d, 0x03, 0x73, 0x75, 0x62, 0x08,
        0x03, 0xf8, 0x3f, 0xfd, 0x1f, 0x01, 0x01, 0x15, 0x02, 0x05, 0x80, 0x20, 0x00, 0x05, 0x62,
        0x2e, 0x4a, 0x50, 0x47, 0x03, 0x80, 0x20, 0x01, 0x05, 0x61, 0x2e, 0x74, 0x78, 0x74, 0x02,
        0x00, 0x43, 0xc2, 0x79, 0x9b, 0x51, 0xca, 0xa2, 0xea, 0x57, 0x83};
    LoadedResult loaded = ReadBack(std::string(reinterpret_cast<const char*>(v1), sizeof v1));
    const FolderArray& f = loaded.result.m_folders;
    // Two records, the root and sub; files get none of their own. The root's 8 bytes are the 5 of
    // b.JPG, which lies directly in it, and the 3 of sub/a.txt.
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].dSize, 8);
    EXPECT_EQ(f[1].strName, "sub");
    EXPECT_EQ(f[1].dSize, 3);
    // Figures that this version does not hold must read as not known: kNoTime for the folder
    // times, and no rows of kinds.
    EXPECT_EQ(f[0].nNewest, kNoTime);
    EXPECT_EQ(f[1].nOwnNewest, kNoTime);
    EXPECT_TRUE(loaded.result.kinds.rows.empty());
    EXPECT_FALSE(loaded.result.kinds.asOfScan);

    // A version this program does not know yet is refused by its number.
    std::string later(reinterpret_cast<const char*>(v1), sizeof v1);
    // The version is at offset 8. Only that byte differs from the file just read without error, so
    // a fault at offset 8 shows that the number itself was refused, before anything after it.
    // Using kSavedScanVersion + 1 keeps this the next unknown version when the constant is raised.
    later[8] = static_cast<char>(kSavedScanVersion + 1);
    MemorySource source(later);
    InputFault fault;
    EXPECT_FALSE(ReadSavedScan(source, &loaded, &fault));
    EXPECT_EQ(fault.offset, 8u);
}

TEST(SavedScan, ResultsWithoutFoldersAndOddFiguresKeepThemExactly) {
    // An empty result (a scan cancelled before its root), and totals that no varint holds:
    // beyond 2^64, fractional after changes in floating point, rounded below exact.
    CTamriskDoc empty;
    empty.cancelled = true;
    empty.m_nFiles = -1;
    empty.m_nFolders = -1;
    CTamriskDoc read;
    Adopt(read, ReadBack(testing::SaveToString(empty)));
    EXPECT_TRUE(read.m_folders.empty());
    EXPECT_TRUE(read.cancelled);
    EXPECT_EQ(read.m_nFiles, -1);

    CTamriskDoc odd;
    // The root's second figure is the next double after 3e19, 4096 higher, so losing even the last
    // bit would show. half has a fraction, under has an allocated size below its exact one, and
    // max is 2^64 - 2048, the largest double below 2^64.
    testing::BuildDoc(odd, {{"/", 0, 3e19, 3.0000000000000004e19},
                            {"half", 1, 0.5, 4096},
                            {"under", 1, 5000, 4096},
                            {"max", 1, 18446744073709549568.0, 18446744073709549568.0}});
    odd.m_folders[1].nFiles = FolderInfo::kManyFiles;
    // This mark is set on the tree item and not in the record, so the tree differs from a plain
    // one as well.
    odd.GetTreeCtrl().SetItemImage(odd.m_folders[2].hItem, kImageIncompleteFolder,
                                   kImageIncompleteFolder);
    CTamriskDoc back;
    Adopt(back, ReadBack(testing::SaveToString(odd)));
    testing::ExpectSameResult(odd, back);
    EXPECT_EQ(back.m_folders[0].strName, "/");
}

TEST(SavedScan, AResultThatCannotBeSavedLeavesTheFileAsItWas) {
    TempTree t;
    const std::string path = t.Path("kept.tamrisk");
    struct Case {
        const char* what;
        std::function<void(CTamriskDoc&)> spoil;
        std::string reason;
    };
    // Both cases break a reference between records. The file names folder 7 where only 0 to 2
    // exist; freeing record 1 takes a away while b, in slot 2, still has it as its parent.
    const std::vector<Case> cases = {
        {"a largest file in no folder",
         [](CTamriskDoc& d) {
             d.largestFiles = {{5, 4096, 7, "nowhere"}};
         },
         "the largest file nowhere lies in no folder of the result"},
        {"a folder whose parent went", [](CTamriskDoc& d) { d.m_folders.Free(1); },
         "the folder b has no parent in the result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written afresh for each case, so that an earlier round cannot have changed what this one
        // compares with: 1234 times 'x'.
        t.File("kept.tamrisk", 1234);
        CTamriskDoc doc;
        testing::BuildDoc(doc, {{"/r", 0, 10, 4096}, {"a", 1, 10, 4096}, {"b", 2, 10, 4096}});
        c.spoil(doc);
        const FileWriteResult written = SaveScanFile(path, doc, doc.GetTreeCtrl(), {});
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.message, path + ": " + c.reason);
        EXPECT_EQ(testing::ReadWholeFile(path), std::string(1234, 'x'));
        // The folder holds the kept file and nothing else, so the count is 1; a partly written
        // file left beside it would make it 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.Root()),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary file left behind";
    }
}

TEST(SavedScan, DeepChainsAreWrittenAndReadWithoutRecursion) {
    CTamriskDoc deep;
    std::vector<testing::FolderSpec> chain;
    for (int level = 0; level <= 100000; ++level) {
        // One chain of 100001 folders, deep enough for a call per level to risk running out of
        // stack. Even levels are expanded and odd ones not, so a reader that gave every folder the
        // same state would fail below. The last folder has no child, so 99998 and 99999 are the
        // ones checked.
        chain.push_back({level == 0 ? "/deep" : "d", level, 1.0, 4096.0, level % 2 == 0});
    }
    testing::BuildDoc(deep, chain);
    CTamriskDoc back;
    Adopt(back, ReadBack(testing::SaveToString(deep)));
    ASSERT_EQ(back.m_folders.size(), chain.size());
    EXPECT_EQ(back.m_folders[100000].nLevel, 100000);
    // In a single chain the index equals the level, so each parent is the record just before.
    EXPECT_EQ(back.m_folders[100000].nParent, 99999);
    EXPECT_TRUE(back.GetTreeCtrl().IsExpanded(back.m_folders[99998].hItem));
    EXPECT_FALSE(back.GetTreeCtrl().IsExpanded(back.m_folders[99999].hItem));
}

TEST(SavedScan, OpensThroughTheCommonEntryAndFromAPipe) {
    TempTree t;
    CTamriskDoc doc;
    testing::BuildDoc(doc, {{"/r", 0, 10, 4096}, {"a", 1, 10, 4096}});
    const std::string path = t.Path("x.tamrisk");
    ASSERT_TRUE(SaveScanFile(path, doc, doc.GetTreeCtrl(), {}).ok);
    LoadedResult loaded;
    std::string message;
    // Starts as the other format, so that the check below passes only if the call has set it.
    ResultFormat format = ResultFormat::kNcduJson;
    ASSERT_TRUE(OpenResultFile(path, {}, &loaded, &message, &format)) << message;
    EXPECT_EQ(format, ResultFormat::kSavedScan);
    EXPECT_EQ(loaded.result.m_folders.size(), 2u);

    // Standard input is read forward only.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const std::string bytes = testing::ReadWholeFile(path);
    // Nothing reads the pipe yet, so the whole scan must fit into the pipe's buffer; the write of
    // a larger one would block for ever. Two folders are far below that.
    ASSERT_EQ(write(pipeFds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The write end is closed before reading starts: while it is open, the reader would wait for
    // more instead of seeing the end of the input.
    close(pipeFds[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(pipeFds[0], STDIN_FILENO);
    close(pipeFds[0]);
    LoadedResult piped;
    const bool ok = OpenResultFile("-", {}, &piped, &message);
    // Standard input is put back before the assertion, because a failing ASSERT leaves the test at
    // once and later tests would be left with the pipe.
    dup2(saved, STDIN_FILENO);
    close(saved);
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(piped.result.m_folders.size(), 2u);
}

}  // namespace
}  // namespace tamrisk
