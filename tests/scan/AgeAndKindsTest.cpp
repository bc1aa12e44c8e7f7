// The newest modification time of every folder and the kinds of files, from both walks, against
// what find(1) reports of the same tree.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>

#include "scan/FileKinds.h"
#include "scan/ScanTestSupport.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ExpectSameResult;
using testing::RunProcess;
using testing::RunScan;
using testing::TempTree;

void SetTime(const std::string& path, std::int64_t seconds, long nanoseconds = 0) {
    const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                               {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Every entry that is not a folder, as find prints it with `format`, one per line.
std::vector<std::vector<std::string>> FindFiles(const std::string& root,
                                                const std::string& format) {
    testing::ProcessResult r =
        RunProcess({"find", root, "-not", "-type", "d", "-printf", format + "\\n"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, '\t');) {
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

// The kind a user reads off a name: the letters after the last dot, lower case, unless the dot
// starts or ends the name or only digits follow it.
std::string ExpectedKind(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return "";
    }
    std::string ext = name.substr(dot + 1);
    if (ext.find_first_not_of("0123456789") == std::string::npos) {
        return "";
    }
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// A tree with the times and names that matter: times before 1970 and with fractions, a folder
// newer than its files, an empty folder, a symbolic link, names without a kind or of two dots,
// and one folder large enough that the parallel walk shares its files out.
void MakeTree(const TempTree& t) {
    t.File("a/old.TXT", 10);
    SetTime(t.Path("a/old.TXT"), 1000000000);
    t.File("a/new.txt", 20);
    SetTime(t.Path("a/new.txt"), 1700000000, 700000000);
    t.File("a/deep/x.tar.gz", 3000);
    SetTime(t.Path("a/deep/x.tar.gz"), 1600000000);
    SetTime(t.Path("a/deep"), 1800000000);  // a folder's own time is not a file's
    t.Folder("b/empty");
    t.File("b/c/.bashrc", 5);
    SetTime(t.Path("b/c/.bashrc"), -86400 * 400);
    t.File("b/c/python3.11", 7);
    SetTime(t.Path("b/c/python3.11"), 1200000000);
    t.Symlink("b/link.Jpg", "nowhere");
    SetTime(t.Path("b/link.Jpg"), 1300000000);
    const char* kinds[] = {"jpg", "JPG", "png", "log", "1", "", "tar.xz"};
    for (int i = 0; i < 3000; ++i) {
        const std::string ext = kinds[i % 7];
        const std::string name = "big/f" + std::to_string(i) + (ext.empty() ? "" : "." + ext);
        t.File(name, static_cast<std::uint64_t>(i % 11) * 100, true);
        SetTime(t.Path(name), 1500000000 + (i * 7919) % 100000);
    }
}

class AgeAndKinds : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Walks, AgeAndKinds, ::testing::Values(1, 4), testing::WalkName);

TEST_P(AgeAndKinds, NewestTimesAreThoseFindReports) {
    TempTree t;
    MakeTree(t);
    auto run = RunScan(t.Root(), GetParam());
    // Seconds of each folder's own newest file, by path.
    std::map<std::string, std::uint32_t> own;
    for (const auto& row : FindFiles(t.Root(), "%h\t%T@")) {
        const std::uint32_t time =
            StoredTime(static_cast<std::int64_t>(std::floor(std::stod(row[1]))));
        own[row[0]] = std::max(own[row[0]], time);
    }
    const FolderArray& f = run->result.m_folders;
    ASSERT_EQ(f.size(), 7u);
    for (std::size_t i = 0; i < f.size(); ++i) {
        const std::string path = f.PathOf(i);
        std::uint32_t below = 0;
        for (const auto& [folder, time] : own) {
            if (folder == path || folder.starts_with(path + "/")) {
                below = std::max(below, time);
            }
        }
        EXPECT_EQ(f[i].nOwnNewest, own.count(path) ? own[path] : kNoTime) << path;
        EXPECT_EQ(f[i].nNewest, below) << path;
    }
    // The spot checks that the table above could hide.
    EXPECT_EQ(testing::FindByName(f, "a")->nNewest, 1700000000u) << "the fraction is cut";
    EXPECT_EQ(testing::FindByName(f, "deep")->nNewest, 1600000000u) << "not the folder's time";
    EXPECT_EQ(testing::FindByName(f, "empty")->nNewest, kNoTime);
    EXPECT_EQ(testing::FindByName(f, "c")->nOwnNewest, 1200000000u);
    EXPECT_EQ(testing::FindByName(f, "b")->nNewest, 1300000000u) << "the link's own time";
}

TEST_P(AgeAndKinds, KindsTotalWhatFindReports) {
    TempTree t;
    MakeTree(t);
    auto run = RunScan(t.Root(), GetParam());
    std::map<std::string, KindTotals> expected;
    for (const auto& row : FindFiles(t.Root(), "%f\t%s")) {
        KindTotals& k = expected[ExpectedKind(row[0])];
        k.bytes += std::stoull(row[1]);
        ++k.files;
    }
    std::map<std::string, KindTotals> found;
    std::uint64_t bytes = 0;
    std::int64_t files = 0;
    for (const KindRow& r : run->result.kinds.rows) {
        ASSERT_FALSE(r.key.IsRest()) << "few kinds: each has a row";
        EXPECT_TRUE(found.emplace(r.key.Text(), r.totals).second) << r.key.Text();
        bytes += r.totals.bytes;
        files += r.totals.files;
        EXPECT_GE(r.totals.allocBytes, r.totals.bytes);
    }
    ASSERT_EQ(found.size(), expected.size());
    for (const auto& [kind, totals] : expected) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(found.count(kind));
        EXPECT_EQ(found[kind].bytes, totals.bytes);
        EXPECT_EQ(found[kind].files, totals.files);
    }
    EXPECT_EQ(found["gz"].files, 1) << "a.tar.gz is of kind gz, as the folder's file list says";
    EXPECT_EQ(found["jpg"].files, 859) << "JPG, Jpg and jpg are one kind";
    EXPECT_EQ(static_cast<double>(bytes), run->result.m_folders[0].dSize);
    EXPECT_EQ(files, run->result.m_nFiles);
    EXPECT_TRUE(run->result.kinds.rows.back().key.IsNone()) << "files without a kind come last";
}

TEST(AgeAndKindsCompare, BothWalksAgreeWithHardLinksCountedOnce) {
    TempTree t;
    MakeTree(t);
    // Links of one file in a large folder and a small one: the kind counts where the link does.
    for (int i = 0; i < 5; ++i) {
        const std::string to = t.Path(i % 2 ? "a/deep/link" : "big/link") + std::to_string(i) +
                               (i % 3 ? ".iso" : ".mkv");
        ASSERT_EQ(link(t.Path("a/deep/x.tar.gz").c_str(), to.c_str()), 0);
    }
    ScanOptions options;
    options.hardLinksOnce = true;
    auto reference = RunScan(t.Root(), 1, nullptr, nullptr, options);
    EXPECT_EQ(reference->result.hardLinkFiles, 5);
    std::uint64_t bytes = 0;
    for (const KindRow& r : reference->result.kinds.rows) {
        bytes += r.totals.bytes;
    }
    EXPECT_EQ(static_cast<double>(bytes), reference->result.m_folders[0].dSize);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        ExpectSameResult(*reference, *RunScan(t.Root(), threads, nullptr, nullptr, options));
    }
}

TEST(FileKinds, WhatANameIsOf) {
    struct Case {
        const char* name;
        const char* kind;  // "(rest)" for the rest
    } cases[] = {
        {"photo.JPG", "jpg"},
        {"a.tar.gz", "gz"},
        {".bashrc", ""},
        {"Makefile", ""},
        {"trailing.", ""},
        {"python3.11", ""},
        {"syslog.1", ""},
        {"x.mp3", "mp3"},
        {"..", ""},
        {"a.b.", ""},
        {"n.123456789012345", ""},
        {"n.abcdefghijklmno", "abcdefghijklmno"},
        {"n.abcdefghijklmnop", "(rest)"},
        {"日本.テキスト", "テキスト"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KindKey k = KindKey::Of(c.name);
        EXPECT_EQ(k.IsRest() ? std::string("(rest)") : k.Text(), c.kind);
        if (!k.IsRest()) {
            EXPECT_EQ(KindKey::OfExtension(k.Text()), k) << "the text is the key";
        }
    }
}

TEST(FileKinds, TheTableKeepsTheLargestKindsAndTotalsTheRest) {
    KindTally a;
    KindTally b;
    // 300 kinds, kind k of k bytes, split over two tallies as two threads would.
    for (int k = 1; k <= 300; ++k) {
        (k % 2 ? a : b).AddFile("f.k" + std::to_string(k), static_cast<std::uint64_t>(k), 4096);
    }
    a.AddFile("README", 9, 4096);
    b.AddFile("tie.zz", 300, 4096);  // ties with k300: ordered by extension
    a.Merge(b);
    const KindTable table = a.Finish();
    ASSERT_EQ(table.rows.size(), KindTable::kRows + 2);
    EXPECT_EQ(table.rows[0].key.Text(), "k300");
    EXPECT_EQ(table.rows[1].key.Text(), "zz");
    EXPECT_EQ(table.rows[KindTable::kRows - 1].key.Text(), "k47");
    EXPECT_TRUE(table.rows[KindTable::kRows].key.IsNone());
    const KindRow& rest = table.rows.back();
    ASSERT_TRUE(rest.key.IsRest());
    EXPECT_EQ(rest.totals.files, 46);
    EXPECT_EQ(rest.totals.bytes, 46u * 47u / 2u);
    EXPECT_TRUE(table.Counts(KindKey::Rest(), KindKey::OfExtension("k3")));
    EXPECT_FALSE(table.Counts(KindKey::Rest(), KindKey::OfExtension("k300")));
    EXPECT_FALSE(table.Counts(KindKey::Rest(), KindKey::None()));

    KindTable removed = table;
    removed.RemoveFile("x.K3", 3, 4096);  // of the rest
    removed.RemoveFile("y.zz", 300, 4096);
    EXPECT_EQ(removed.rows.back().totals.bytes, 46u * 47u / 2u - 3u);
    EXPECT_EQ(removed.rows[1].key.Text(), "k299") << "a kind whose last file went has no row";
}

}  // namespace
}  // namespace tamrisk
