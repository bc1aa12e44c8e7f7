// ncdu's JSON export both ways: Tamrisk's export, written as a walk goes, opens in ncdu and gdu
// with the scan's totals and reads back as the scan; ncdu's and gdu's exports read as the scan
// of the same tree; and what each field of the format means for a result.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/KindsReport.h"
#include "document/NcduExport.h"
#include "document/NcduImport.h"
#include "document/ResultFile.h"
#include "document/ResultFixture.h"
#include "scan/ExcludeRules.h"
#include "support/Process.h"

namespace tamrisk {
namespace {

using testing::ProcessOptions;
using testing::RunProcess;
using testing::TempTree;

// `command -v` is built into the shell, so it is asked through sh. The name goes into the command
// unquoted and must be a plain word.
bool Have(const char* tool) {
    return RunProcess({"sh", "-c", std::string("command -v ") + tool}).exitCode == 0;
}

// A walk of one file system as the scan makes it (patterns by name, the listing's type before a
// stat, files counted when their folder is listed), told to the writer.
class TestWalker {
  public:
    // Keeps a reference to the writer, which must outlive the walker, but its own copy of the
    // patterns.
    TestWalker(NcduJsonWriter& writer, const ScanOptions& options, std::uint32_t cluster)
        : m_writer(writer), m_excludes(options.excludes), m_cluster(cluster) {}

    // The capabilities stay dropped for the whole walk, so that folders the scan could not read
    // fail to open here too. The parent device 0 matters only if the root itself cannot be opened
    // or examined.
    void Walk(const std::string& root) {
        testing::DacCapabilitiesDropped dropped;
        ASSERT_TRUE(dropped.Ok());
        Visit(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), root, 0);
    }

  private:
    // Takes over `fd`, which is negative when the open failed, and closes it at the end. The
    // writer hears of a folder in a fixed order: EnterFolder, its entries, ListingDone, its
    // sub-folders, LeaveFolder. One descriptor stays open for each level of the recursion.
    void Visit(int fd, const std::string& name, std::uint64_t parentDevice) {
        struct stat st;
        // A folder that cannot be opened has no device to ask for and takes its parent's.
        const std::uint64_t device = fd >= 0 && fstat(fd, &st) == 0 ? st.st_dev : parentDevice;
        m_writer.EnterFolder(name, device);
        // An unreadable folder is still told to the writer, entered, marked and left, so that it
        // keeps its place in the result and in the count of folders.
        if (fd < 0) {
            m_writer.MarkIncomplete();
            m_writer.LeaveFolder();
            return;
        }
        // closedir closes the descriptor its stream was made from, so the stream gets a duplicate
        // and `fd` stays open for the openat calls below.
        DIR* dir = fdopendir(dup(fd));
        std::vector<std::string> folders;
        while (dirent* e = readdir(dir)) {
            const std::string entry = e->d_name;
            // Following these two would lead back to the folder itself and to its parent without
            // end.
            if (entry == "." || entry == "..") {
                continue;
            }
            // Tested before the type is known, so an excluded folder is never entered and an
            // excluded file never examined.
            if (m_excludes.Excludes(e->d_name, {})) {
                m_writer.LeftOut(entry);
            } else if (e->d_type == DT_DIR) {
                // Only noted here and visited after ListingDone, so that the writer hears of all
                // files of this folder before any below it. Which link of a file counts, when
                // links count once, depends on that order.
                folders.push_back(entry);
            } else if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // Without a size there is nothing to add, so the entry is reported by name and its
                // folder becomes incomplete.
                m_writer.FileError(entry);
                m_writer.MarkIncomplete();
            } else if (S_ISDIR(st.st_mode)) {
                // Some file systems give no type in the listing, and then only the stat tells a
                // folder from a file.
                folders.push_back(entry);
            } else {
                const auto size = static_cast<std::uint64_t>(st.st_size);
                // The allocated size is worked out from the size and the cluster, not taken from
                // the file system's block count. The last field is true for whatever is not a
                // regular file, such as a symbolic link or a pipe.
                m_writer.File({entry, size, AllocatedSize(size, m_cluster), st.st_dev, st.st_ino,
                               st.st_nlink, !S_ISREG(st.st_mode)});
            }
        }
        closedir(dir);
        m_writer.ListingDone();
        for (const std::string& folder : folders) {
            // The name is resolved relative to `fd`, which must therefore stay open until the loop
            // ends. O_NOFOLLOW makes the open fail if a symbolic link has taken the folder's place
            // since the listing.
            Visit(openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                  folder, device);
        }
        close(fd);
        m_writer.LeaveFolder();
    }

    NcduJsonWriter& m_writer;
    ExcludeRules m_excludes;
    std::uint32_t m_cluster;
};

// Takes what the export's header says from the scanned document, so that reading it back can
// restore the same settings. The version and the timestamp are constants, which keeps the header
// independent of the clock.
NcduExportInfo ExportInfoOf(const CTamriskDoc& doc) {
    NcduExportInfo info;
    info.version = "1.07";
    info.timestamp = 1797825000;
    info.clusterBytes = doc.m_nBytesPerCluster;
    info.geometryKnown = doc.geometryKnown;
    info.geometry = doc.geometry;
    info.rootImage = doc.GetTreeCtrl().GetItemImage(doc.GetTreeCtrl().GetRootItem());
    info.linkInfo = doc.options.hardLinksOnce;
    info.crossFileSystems = doc.options.crossFileSystems;
    info.excludes = doc.options.excludes.Patterns();
    return info;
}

// Walks the disk anew under the document's options, so the tree must be unchanged since the scan
// for the two to agree. The writer's output callback appends to `json` and returns true to report
// success.
std::string ExportOf(const CTamriskDoc& doc, const std::string& root) {
    std::string json;
    NcduJsonWriter writer(
        [&](std::string_view s) {
            json += s;
            return true;
        },
        ExportInfoOf(doc));
    TestWalker(writer, doc.options, doc.m_nBytesPerCluster).Walk(root);
    EXPECT_TRUE(writer.Finish());
    return json;
}

// The cluster, the link rule and the number of largest files must be those of the scan, or figures
// read from another tool's export could not be compared with it.
NcduImportOptions ImportOptionsOf(const CTamriskDoc& doc) {
    NcduImportOptions options;
    options.clusterBytes = doc.m_nBytesPerCluster;
    options.hardLinksOnce = doc.options.hardLinksOnce;
    options.largestFiles = doc.options.largestFiles;
    return options;
}

// Adopts the result into `doc` only when the whole text was read; on a fault `doc` stays as it
// was. Callers that expect success may leave `fault` out.
bool Import(const std::string& json, const NcduImportOptions& options, CTamriskDoc& doc,
            InputFault* fault = nullptr) {
    MemorySource source(json);
    LoadedResult loaded;
    InputFault ignored;
    if (!ReadNcduJson(source, options, &loaded, fault ? fault : &ignored)) {
        return false;
    }
    doc.AdoptScan(std::move(loaded.result), std::move(loaded.tree));
    return true;
}

// The way through a file on disk. A failed assertion ends only this helper, and the caller goes on
// with a document that was not filled.
void ImportFile(const std::string& path, const NcduImportOptions& options, CTamriskDoc& doc) {
    LoadedResult loaded;
    std::string message;
    ASSERT_TRUE(OpenResultFile(path, options, &loaded, &message)) << message;
    doc.AdoptScan(std::move(loaded.result), std::move(loaded.tree));
}

// The folders as paths with their totals, own files and incompleteness, and the counts: what
// another tool's reading of the same tree must agree on.
std::string Figures(const CTamriskDoc& doc) {
    std::string s = testing::Summary(doc);
    std::map<std::string, std::string> folders;
    for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
        const FolderInfo& r = doc.m_folders[i];
        folders[doc.m_folders.PathOf(i)] =
            FormatWhole(r.dSize) + " " + FormatWhole(r.dAllocSize) + " " +
            std::to_string(r.nFiles) + " " +
            std::to_string(doc.GetTreeCtrl().GetItemImage(r.hItem) == kImageIncompleteFolder);
    }
    // The map has sorted the folders by path, so two tools that list the same tree in different
    // orders still give the same text.
    for (const auto& [path, figures] : folders) {
        s += "\n" + path + ": " + figures;
    }
    for (const LargeFile& f : doc.largestFiles) {
        s += "\nlargest " + LargeFilePath(doc, f) + " " + std::to_string(f.size);
    }
    return s;
}

// The kinds, and (`times`) each folder's newest times, by path.
std::string KindsAndTimes(const CTamriskDoc& doc, bool times) {
    std::string s;
    for (const KindRow& k : doc.kinds.rows) {
        s += KindLabel(k.key) + " " + std::to_string(k.totals.files) + " " +
             std::to_string(k.totals.bytes) + " " + std::to_string(k.totals.allocBytes) + "\n";
    }
    // With `times` false the loop stops before the first folder. The test walker's export needs
    // this, as it gives the writer no modification times.
    for (std::size_t i = 0; times && i < doc.m_folders.size(); ++i) {
        s += doc.m_folders.PathOf(i) + ": " + std::to_string(doc.m_folders[i].nOwnNewest) + " " +
             std::to_string(doc.m_folders[i].nNewest) + "\n";
    }
    return s;
}

// The parameter says whether hard links are counted once. SetUp scans a real tree into `live`, and
// each test compares with it what an export of the same tree reads as, or what another tool makes
// of it.
class NcduRealTree : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        testing::MakeHardTree(t);
        testing::ScanInto(live, Root(), testing::HardTreeOptions(GetParam()));
        // Two folders must have come out incomplete. Were the scan able to read everything, the
        // tests would no longer cover how incompleteness is carried over.
        ASSERT_EQ(live.unreadable.size(), 2u);
    }
    std::string Root() const { return t.Path("root"); }

    // Declared first, so the setting is in force before the tree and the document exist and is put
    // back only after both are gone.
    testing::ScopedSetting base{g_nBaseUnit, 0};
    TempTree t;
    CTamriskDoc live;
};

TEST_P(NcduRealTree, TheExportOfAWalkReadsBackAsTheScan) {
    const std::string json = ExportOf(live, Root());
    CTamriskDoc read;
    InputFault fault;
    ASSERT_TRUE(Import(json, ImportOptionsOf(live), read, &fault))
        << fault.offset << ": " << fault.reason;
    testing::ExpectSameResult(live, read, false);
    EXPECT_EQ(KindsAndTimes(read, false), KindsAndTimes(live, false)) << "the kinds from the names";
    testing::ExpectSameOutputs(testing::AllOutputs(live), testing::AllOutputs(read));
}

TEST_P(NcduRealTree, NcduAndGduOpenTheExportWithTheScansTotals) {
    const std::string path = t.Path("export.json");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const std::string json = ExportOf(live, Root());
        std::fwrite(json.data(), 1, json.size(), f);
        std::fclose(f);
    }
    bool ran = false;
    if (Have("ncdu")) {
        ran = true;
        // ncdu reads the export and writes it again: what it read, as its own export.
        const std::string again = t.Path("again.json");
        ProcessOptions o;
        o.timeoutMs = 60000;
        // -0 keeps ncdu from drawing a screen, so it runs without a terminal.
        auto r = RunProcess({"ncdu", "-0", "-f", path, "-o", again}, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        CTamriskDoc read;
        ImportFile(again, ImportOptionsOf(live), read);
        EXPECT_EQ(Figures(read), Figures(live));
    }
    if (Have("gdu")) {
        ran = true;
        // gdu gives every folder 4096 bytes of its own, whatever the export says of it.
        const double folders = 4096.0 * static_cast<double>(live.m_folders.size());
        // The totals of the first record, the root, cover the whole tree, and gdu's single line is
        // compared with them.
        const FolderInfo& root = live.m_folders[0];
        for (bool apparent : {true, false}) {
            // Makes gdu print one plain line: -n without its interactive screen, -p without
            // progress, -s the total only and --no-prefix the number in bytes. It shows disk usage
            // unless -a asks for apparent sizes.
            std::vector<std::string> argv = {"gdu", "-f", path, "-n", "-s", "-p", "--no-prefix"};
            if (apparent) {
                argv.push_back("-a");
            }
            ProcessOptions o;
            o.timeoutMs = 60000;
            auto r = RunProcess(argv, o);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // For example, three folders holding 5000 bytes in all would be shown as 5000 + 3 *
            // 4096 = 17288.
            const std::string expected =
                FormatWhole((apparent ? root.dSize : root.dAllocSize) + folders);
            // Skips the padding in front of the number and compares one character beyond it. The
            // space that must follow keeps 1728 from matching the start of 17288.
            EXPECT_EQ(r.out.substr(r.out.find_first_not_of(' '), expected.size() + 1),
                      expected + " ")
                << r.out;
        }
    }
    // One of the two tools is enough for the test to count; it is skipped only when both are
    // absent.
    if (!ran) {
        GTEST_SKIP() << "neither ncdu nor gdu is installed (Debian: apt-get install ncdu gdu)";
    }
}

TEST_P(NcduRealTree, NcdusExportOfTheTreeReadsAsTheScan) {
    if (!Have("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed (Debian: apt-get install ncdu)";
    }
    const std::string path = t.Path("ncdu.json");
    ProcessOptions o;
    // ncdu has to fail on the same folders as the scan did, which as root it would not do with its
    // capabilities.
    o.dropDacCapabilities = true;
    o.timeoutMs = 60000;
    // -e: the extended export, with every entry's modification time.
    auto r = RunProcess({"ncdu", "-0", "-x", "-e", "--exclude", "*.tmp", "-o", path, Root()}, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    CTamriskDoc read;
    ImportFile(path, ImportOptionsOf(live), read);
    EXPECT_EQ(Figures(read), Figures(live));
    // The times can be compared here because the extended export carries them for folders and
    // files alike.
    EXPECT_EQ(KindsAndTimes(read, true), KindsAndTimes(live, true));
    testing::ExpectSameOutputs(testing::AllOutputs(live), testing::AllOutputs(read));
}

TEST_P(NcduRealTree, GdusExportOfTheTreeReadsWithTheScansTotals) {
    if (!Have("gdu")) {
        GTEST_SKIP() << "gdu is not installed (Debian: apt-get install gdu)";
    }
    if (GetParam()) {
        GTEST_SKIP() << "gdu marks the first link of a file as a plain file, so counting links "
                        "once needs more than its export says";
    }
    // gdu marks no folder it could not read, writes names that are not UTF-8 with U+FFFD and
    // has no exclusion by name: the totals and counts agree but for the excluded file.
    const std::string path = t.Path("gdu.json");
    ProcessOptions o;
    o.dropDacCapabilities = true;
    o.timeoutMs = 60000;
    auto r = RunProcess({"gdu", "-n", "-p", "-x", "-o", path, Root()}, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    CTamriskDoc read;
    ImportFile(path, ImportOptionsOf(live), read);
    // The size of the one file the scan's pattern leaves out and gdu counts. It adds 999 bytes,
    // one cluster of 4096 and one file to gdu's figures.
    const double excluded = 999;
    EXPECT_EQ(read.m_folders[0].dSize, live.m_folders[0].dSize + excluded);
    EXPECT_EQ(read.m_folders[0].dAllocSize, live.m_folders[0].dAllocSize + 4096);
    // Equal although some folders could not be read, since those still count as folders on both
    // sides.
    EXPECT_EQ(read.m_nFolders, live.m_nFolders);
    EXPECT_EQ(read.m_nFiles, live.m_nFiles + 1);
}

// Bool() yields false and then true, so each test runs with links counted at every name and again
// with them counted once.
INSTANTIATE_TEST_SUITE_P(HardLinksEachAndOnce, NcduRealTree, ::testing::Bool());

}  // namespace
}  // namespace tamrisk

namespace tamrisk {
namespace {

// A result in one line: each folder in record order with its totals, own files and a '!' when
// incomplete; then the counts, the link figures, the incomplete folders and the largest files.
std::string Brief(const CTamriskDoc& doc) {
    // Unlike Figures, this keeps the order of the records, so an expected text also fixes the
    // order in which folders are read. A folder's two sizes include what lies below it, while its
    // file count covers only its own files.
    std::string s;
    for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
        const FolderInfo& r = doc.m_folders[i];
        s += (i ? "; " : "") + doc.m_folders.PathOf(i) + " " + FormatWhole(r.dSize) + " " +
             FormatWhole(r.dAllocSize) + " " + std::to_string(r.nFiles);
        if (doc.GetTreeCtrl().GetItemImage(r.hItem) == kImageIncompleteFolder) {
            s += " !";
        }
    }
    s += " | files=" + std::to_string(doc.m_nFiles) + " folders=" + std::to_string(doc.m_nFolders) +
         " links=" + std::to_string(doc.hardLinkBytes) + "/" + std::to_string(doc.hardLinkFiles);
    for (const std::string& path : doc.unreadable) {
        s += " unreadable=" + path;
    }
    for (const LargeFile& f : doc.largestFiles) {
        s += " largest=" + LargeFilePath(doc, f) + ":" + std::to_string(f.size);
    }
    return s;
}

// `once` and `largest` become the import options of the case. `largest` stands last with a
// default, so that only a case about the largest files has to name it.
struct FieldCase {
    const char* what;
    std::string json;
    bool once;
    std::string expected;
    std::size_t largest = 0;
};

TEST(NcduJsonFields, EachFieldMeansForTheResultWhatTheScanWouldHaveFound) {
    // The start shared by most cases: the major and minor version and the header. The tree
    // follows, where an array is a folder whose first element describes the folder itself, and an
    // object after it is an entry.
    const std::string head = "[1,2,{\"progname\":\"ncdu\"},\n";
    // In the first case the files are a with 1 byte, z with no size and b with 5000, which makes
    // 5001. Rounded to clusters they take 4096 + 4096 + 8192 = 16384, so a file of size zero still
    // takes one cluster.
    const std::vector<FieldCase> cases = {
        {"files summed; folders' own sizes and dsize left out; the caller's cluster rounds",
         head + R"([{"name":"/r","asize":4096,"dsize":4096},{"name":"a","asize":1,"dsize":512},)"
                R"({"name":"z"},[{"name":"s","asize":4096},{"name":"b","asize":5000}]]])",
         false, "/r 5001 16384 2; /r/s 5000 8192 1 | files=3 folders=1 links=0/0"},
        {"a root with nothing in it", R"([1,2,{},[{"name":"/"}]])", false,
         "/ 0 0 0 | files=0 folders=0 links=0/0"},
        {"the cluster Tamrisk's export names wins",
         R"([1,2,{"tamrisk":{"cluster":512}},[{"name":"/r"},{"name":"a","asize":1}]])", false,
         "/r 1 512 1 | files=1 folders=0 links=0/0"},
        {"excluded by a pattern: left out; another file system: a folder with nothing in it",
         head + R"([{"name":"/r"},{"name":"p","excluded":"pattern","asize":50},)"
                R"({"name":"o","excluded":"otherfs"},{"name":"k","excluded":"kernfs"}]])",
         false, "/r 0 0 0; /r/o 0 0 0; /r/k 0 0 0 | files=0 folders=2 links=0/0"},
        {"a folder with a read error is incomplete; a file with one leaves its folder so, "
         "uncounted",
         head + R"([{"name":"/r"},{"name":"bad","read_error":true,"asize":99},)"
                R"([{"name":"e","read_error":true},{"name":"f","asize":10}]]])",
         false,
         "/r 10 4096 0 !; /r/e 10 4096 1 ! | files=1 folders=1 links=0/0 unreadable=/r "
         "unreadable=/r/e"},
        {"links counted at each link",
         head + R"([{"name":"/r"},{"name":"a","asize":100,"ino":5,"nlink":2},)"
                R"([{"name":"s"},{"name":"b","asize":100,"ino":5,"nlink":2}]]])",
         false, "/r 200 8192 1; /r/s 100 4096 1 | files=2 folders=1 links=0/0"},
        {"links counted once where the walk meets them first: an ancestor's files before its "
         "sub-folders', wherever the export lists them; the largest files follow",
         head + R"([{"name":"/r","dev":7},[{"name":"s"},{"name":"l1","asize":100,"ino":5,)"
                R"("nlink":3},{"name":"big","asize":500}],{"name":"l2","asize":100,"ino":5,)"
                R"("nlink":3},[{"name":"t"},{"name":"l3","asize":100,"ino":5,"nlink":3}]]])",
         true,
         "/r 600 8192 1; /r/s 500 4096 1; /r/t 0 0 0 | files=2 folders=2 links=200/2 "
         "largest=/r/s/big:500 largest=/r/l2:100",
         2},
        {"a link on another device is another file; hlnkc marks a link without nlink",
         head + R"([{"name":"/r","dev":1},{"name":"a","asize":10,"ino":9,"hlnkc":true},)"
                R"([{"name":"m","dev":2},{"name":"b","asize":10,"ino":9,"hlnkc":true}],)"
                R"({"name":"c","asize":10,"ino":9,"hlnkc":true}]])",
         true, "/r 20 8192 1; /r/m 10 4096 1 | files=2 folders=1 links=10/1"},
        {"names: escapes decoded, a surrogate pair to its character, other bytes kept, the root "
         "without its trailing '/'",
         head + "[{\"name\":\"/r/\"},[{\"name\":\"\\ud83d\\ude00\"}],[{\"name\":\"a\\\"b\\\\c"
                "\\n\\u00e9\"}],[{\"name\":\"raw\xff\xfe\"}]]]",
         false,
         "/r 0 0 0; /r/\xF0\x9F\x98\x80 0 0 0; /r/a\"b\\c\n\xC3\xA9 0 0 0; /r/raw\xff\xfe 0 0 0 "
         "| files=0 folders=3 links=0/0"},
        {"unknown keys, nested values, extended fields and a later minor version are skipped",
         R"([1,9,{"progname":"ncdu","timestamp":5,"x":{"a":[1,{"b":null}],"c":-1.5e3}},)"
         R"([{"name":"/","mtime":5,"mode":16877,"y":[[[]],{}]},{"name":"f","asize":3,)"
         R"("future":{"k":"v"},"uid":0}]])",
         false, "/ 3 4096 1 | files=1 folders=0 links=0/0"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        NcduImportOptions options;
        // The cluster for every case but the one whose header names 512, where a file of 1 byte
        // takes 512.
        options.clusterBytes = 4096;
        // With l1, l2 and l3 as links to one file, only l2 in the root counts, though the export
        // lists l1 before it. With big that makes 100 + 500 = 600, and the two others appear as
        // links=200/2. In the case with two devices, c repeats a and is left out, while b has the
        // same inode number on device 2 and counts.
        options.hardLinksOnce = c.once;
        options.largestFiles = c.largest;
        CTamriskDoc doc;
        InputFault fault;
        ASSERT_TRUE(Import(c.json, options, doc, &fault)) << fault.offset << ": " << fault.reason;
        EXPECT_EQ(Brief(doc), c.expected);
    }
}

TEST(NcduJsonFields, CompressedExportsReadAsThePlainOne) {
    const std::string json =
        R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":77},)"
        R"([{"name":"/r"},{"name":"a","asize":1},[{"name":"s"},{"name":"b","asize":5000}]]])";
    // Read straight from memory, as the measure for the compressed copies.
    CTamriskDoc plain;
    NcduImportOptions options;
    options.clusterBytes = 4096;
    ASSERT_TRUE(Import(json, options, plain));
    TempTree t;
    // The third entry writes two gzip streams one after the other, the second of them empty. Such
    // a file is valid, and the reader has to go on past the end of the first stream without taking
    // the second for a fault.
    const std::vector<std::vector<std::string>> compressors = {
        {"gzip", "-c"},
        {"zstd", "-q", "-c"},
        {"sh", "-c",
         "x=$(cat); printf %s \"$x\" | gzip -c; "
         "printf '' | gzip -c"}};
    for (const auto& argv : compressors) {
        SCOPED_TRACE(argv[0]);
        ProcessOptions o;
        o.input = json;
        o.timeoutMs = 30000;
        // The name has no extension, so nothing but the content can tell how the file is
        // compressed. Each round overwrites the file of the one before.
        o.stdoutPath = t.Path("x");
        ASSERT_EQ(RunProcess(argv, o).exitCode, 0);
        CTamriskDoc read;
        LoadedResult loaded;
        std::string message;
        ASSERT_TRUE(OpenResultFile(t.Path("x"), options, &loaded, &message)) << message;
        // The program's name and version come from two header fields, progname and progver, joined
        // by a space.
        EXPECT_EQ(loaded.info.program, "ncdu 1.18");
        EXPECT_EQ(loaded.info.scanTime, 77);
        read.AdoptScan(std::move(loaded.result), std::move(loaded.tree));
        EXPECT_EQ(Brief(read), Brief(plain));
    }
}

TEST(NcduJsonFields, AnExportOfAHundredThousandLevelsOpens) {
    std::string json = "[1,2,{},";
    constexpr int kLevels = 100000;
    // Every level opens a folder inside the one before and gives it a single file of 1 byte. A
    // reader that called itself for each level could run out of stack at this depth.
    for (int i = 0; i < kLevels; ++i) {
        json += "[{\"name\":\"" + std::string(i == 0 ? "/deep" : "d") +
                "\"},{\"name\":\"f\","
                "\"asize\":1}";
        // A comma goes before each deeper folder; the deepest is followed directly by the closing
        // brackets.
        json += i + 1 < kLevels ? "," : "";
    }
    // One bracket for each folder and one more for the outer array.
    json += std::string(kLevels, ']') + "]";
    CTamriskDoc doc;
    NcduImportOptions options;
    InputFault fault;
    ASSERT_TRUE(Import(json, options, doc, &fault)) << fault.offset << ": " << fault.reason;
    ASSERT_EQ(doc.m_folders.size(), static_cast<std::size_t>(kLevels));
    // The root adds up one byte from each of the 100000 levels, while the deepest folder, at level
    // 99999, has only its own.
    EXPECT_EQ(doc.m_folders[0].dSize, kLevels);
    EXPECT_EQ(doc.m_folders[kLevels - 1].nLevel, kLevels - 1);
    EXPECT_EQ(doc.m_folders[kLevels - 1].dSize, 1);
}

}  // namespace
}  // namespace tamrisk

namespace tamrisk {
namespace {

TEST(NcduJsonFields, TwoEntriesOfOneNameAreFoundInAFolderOfAnySize) {
    // A few entries are compared as they come, more are sorted when their folder closes, and
    // many are sorted another way: each with the twin first and last, and without one.
    for (int entries : {3, 17, 18, 40, 70000}) {
        // -1 adds no twin, 0 repeats the first name after all the others, and entries - 1 repeats
        // the last name right behind it.
        for (int twin : {-1, 0, entries - 1}) {
            SCOPED_TRACE(std::to_string(entries) + " entries, twin of " + std::to_string(twin));
            // The folder sub comes before the files, so the root's names start with one that
            // belongs to a folder which has already closed.
            std::string json = R"([1,2,{},[{"name":"/r"},[{"name":"sub"},{"name":"s"}])";
            for (int i = 0; i < entries; ++i) {
                json += ",{\"name\":\"f" + std::to_string(i) + "\",\"asize\":1}";
                // Halfway through, a folder opens and closes that holds f0 and f1 as well. The
                // same names in another folder are no twins, and the names gathered so far for the
                // root must survive the folder in between.
                if (i == entries / 2) {
                    json += R"(,[{"name":"mid"},{"name":"f0"},{"name":"f1"}])";
                }
            }
            if (twin >= 0) {
                json += ",{\"name\":\"f" + std::to_string(twin) + "\"}";
            }
            json += "]]";
            CTamriskDoc doc;
            InputFault fault;
            const bool ok = Import(json, {}, doc, &fault);
            // A twin makes the whole import fail; it is neither dropped nor counted twice.
            EXPECT_EQ(ok, twin < 0) << fault.reason;
            if (ok) {
                // Each of the numbered files adds 1 byte. The files in sub and mid have no size
                // and add nothing.
                EXPECT_EQ(doc.m_folders[0].dSize, entries);
            } else {
                EXPECT_NE(fault.reason.find("name"), std::string::npos) << fault.reason;
            }
        }
    }
}

}  // namespace
}  // namespace tamrisk
