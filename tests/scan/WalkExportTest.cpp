// What both walks tell an export of the tree: every entry, the folders in the records' pre-order,
// each folder's entries in listing order however many threads examined them.

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/FakeFileSystem.h"
#include "scan/ScanTestSupport.h"
#include "scan/WalkExport.h"

namespace tamrisk {
namespace {

using testing::RunScan;

// Writes down every call, the entries as a walker thread formats them.
class RecordingExport final : public WalkExport {
  public:
    void Begin(const ScanResult& result, int rootImage) override {
        text += "begin " + std::to_string(result.m_nBytesPerCluster) + " " +
                std::to_string(rootImage) + "\n";
    }
    void AppendFile(std::string& out, const File& f, std::uint64_t folderDevice) const override {
        out += " f:" + std::string(f.name) + " " + std::to_string(f.size) + "/" +
               std::to_string(f.allocSize) + (f.device != folderDevice ? " elsewhere" : "") +
               (f.notRegular ? " other" : "");
    }
    void AppendFileError(std::string& out, std::string_view name) const override {
        out += " error:" + std::string(name);
    }
    void AppendLeftOut(std::string& out, std::string_view name) const override {
        out += " out:" + std::string(name);
    }
    void EnterFolder(std::string_view name, std::uint64_t device, bool incomplete) override {
        text += "[" + std::string(name) + " dev" + std::to_string(device) +
                (incomplete ? " incomplete" : "");
    }
    void Entries(std::string_view entries) override { text += entries; }
    void NotEntered(std::string_view name, bool kernel) override {
        text += " (" + std::string(name) + (kernel ? " kernel)" : " other)");
    }
    void LeaveFolder() override { text += "]"; }

    std::string text;
};

std::string ExportOf(const std::string& root, int threads, FakeFileSystem& fs,
                     const ScanOptions& options = {}) {
    RecordingExport exporter;
    std::atomic<int> noCancel{0};
    TreeCtrl tree;
    testing::RecordingSink sink(tree);
    ScanResult result;
    ScanParams params;
    params.pSink = &sink;
    params.pResult = &result;
    params.request.folder = root;
    params.request.fileSystem = &fs;
    params.request.threads = threads;
    params.request.options = options;
    params.request.exportTo = &exporter;
    params.pbCancel = &noCancel;
    ScanFolderTree(&params);
    return exporter.text;
}

TEST(WalkExport, BothWalksTellEveryEntryInThePreorderOfTheRecords) {
    FakeFileSystem fs;
    fs.SetGeometry(DiskGeometry{8, 512, 10, 100});
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "one", 1);
    auto b = fs.AddFolder(a, "b");
    fs.AddFile(b, "deep", 5000);
    fs.AddFolder(a, "gone", FakeFileSystem::kVanishes);
    fs.AddFile(a, "skip.tmp", 7);
    fs.AddFolder(fs.Root(), "locked", FakeFileSystem::kUnlistable);
    fs.AddFolder(fs.Root(), "usb", FakeFileSystem::kOtherDevice);
    fs.AddFolder(fs.Root(), "proc", FakeFileSystem::kPseudo);
    fs.AddFolder(fs.Root(), "again", FakeFileSystem::kMountOfParent);
    auto odd = fs.AddFolder(fs.Root(), "odd", FakeFileSystem::kUnknownKind);
    fs.AddFile(odd, "secret", 3, FakeFileSystem::kStatDenied);
    fs.AddFile(odd, "typeless", 0, FakeFileSystem::kUnknownKind);
    fs.AddFile(odd, "bad", 9, FakeFileSystem::kUnknownKind | FakeFileSystem::kStatIoError);
    fs.AddFile(odd, "vanished", 9, FakeFileSystem::kVanishes);
    fs.AddFile(fs.Root(), "top", 4097);
    ScanOptions options;
    options.excludes = ExcludeRules({"*.tmp"});
    // A folder's entries come before its sub-folders; one not opened is told on its parent's
    // device, one not entered among its siblings in listing order; an entry gone is not told.
    const std::string expected =
        "begin 4096 3\n"
        "[/fake dev1 f:top 4097/8192"
        "[a dev1 f:one 1/4096 out:skip.tmp[b dev1 f:deep 5000/8192][gone dev1]]"
        "[locked dev1 incomplete] (usb other) (proc kernel) (again other)"
        "[odd dev1 incomplete error:secret f:typeless 0/4096 error:bad]]";
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(ExportOf("/fake", threads, fs, options), expected);
    }
}

TEST(WalkExport, AListingExaminedByManyThreadsIsToldInListingOrder) {
    // A root of thousands of entries listed in small pages: past the first few thousand, idle
    // threads examine its files in chunks, while its lister keeps what it tells itself (entries
    // left out, entries without a type) in their places.
    FakeFileSystem fs;
    fs.SetPageSize(64);
    for (int i = 0; i < 6000; ++i) {
        const std::string name = "f" + std::to_string(i);
        if (i % 97 == 0) {
            fs.AddFile(fs.Root(), name + ".tmp", 1);
        } else if (i % 89 == 0) {
            fs.AddFile(fs.Root(), name, 2, FakeFileSystem::kUnknownKind);
        } else if (i % 83 == 0) {
            fs.AddFile(fs.Root(), name, 3, FakeFileSystem::kStatDenied);
        } else {
            fs.AddFile(fs.Root(), name, static_cast<std::uint64_t>(i));
        }
    }
    fs.AddFolder(fs.Root(), "sub");
    ScanOptions options;
    options.excludes = ExcludeRules({"*.tmp"});
    const std::string reference = ExportOf("/fake", 1, fs, options);
    std::mutex mutex;
    std::set<std::thread::id> examiners;
    int stats = 0;
    fs.SetOnStat([&] {
        bool pause = false;
        {
            std::lock_guard lock(mutex);
            examiners.insert(std::this_thread::get_id());
            pause = ++stats % 64 == 0;
        }
        // On a machine busy with other work the idle threads may not run before the lister is
        // done; a pause now and then lets them ask for a chunk.
        if (pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Which thread examines what is the scheduler's choice: more rounds until one shared.
    for (int round = 0; round < 3 || (examiners.size() < 2 && round < 30); ++round) {
        ASSERT_EQ(ExportOf("/fake", 8, fs, options), reference) << "round " << round;
    }
    EXPECT_GT(examiners.size(), 1u) << "no chunk was examined by another thread";
}

}  // namespace
}  // namespace tamrisk
