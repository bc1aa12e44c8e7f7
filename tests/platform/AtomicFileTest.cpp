#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "support/Capabilities.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::TempTree;

int EntriesIn(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
        }
        closedir(d);
    }
    return n;
}

TEST(AtomicFile, CreatesAndReplacesKeepingPermissions) {
    TempTree t;
    std::string path = t.Path("report.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "first").ok);
    EXPECT_EQ(testing::ReadWholeFile(path), "first");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    FileWriteResult r = WriteFileAtomically(path, "second, longer");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(testing::ReadWholeFile(path), "second, longer");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesIn(t.Root()), 1) << "no temporary file left behind";

    // Through a symbolic link to the file it names; the link stays a link.
    t.Symlink("link", "report.txt");
    ASSERT_TRUE(WriteFileAtomically(t.Path("link"), "third").ok);
    EXPECT_EQ(testing::ReadWholeFile(path), "third");
    struct stat lst;
    ASSERT_EQ(lstat(t.Path("link").c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

TEST(AtomicFile, RefusesWhatIsNoRegularFile) {
    TempTree t;
    t.Folder("folder");
    ASSERT_EQ(mkfifo(t.Path("fifo").c_str(), 0644), 0);
    FileWriteResult folder = WriteFileAtomically(t.Path("folder"), "x");
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error, EISDIR);
    FileWriteResult fifo = WriteFileAtomically(t.Path("fifo"), "x");
    EXPECT_FALSE(fifo.ok);
    EXPECT_EQ(fifo.message, t.Path("fifo") + ": not a regular file");
    struct stat st;
    ASSERT_EQ(lstat(t.Path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left untouched";
    EXPECT_FALSE(WriteFileAtomically(t.Path("nowhere/x"), "x").ok);
    t.Symlink("dangling", "gone");
    EXPECT_FALSE(WriteFileAtomically(t.Path("dangling"), "x").ok);
}

TEST(AtomicFile, AFullDiskLeavesThePreviousFileIntact) {
    TempTree t;
    t.Folder("small");
    testing::ScopedMount small(t.Path("small"), "size=64k");
    if (!small.Ok()) {
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(small.Error());
    }
    std::string path = t.Path("small/report.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "the old report").ok);
    FileWriteResult r = WriteFileAtomically(path, std::string(1 << 20, 'x'));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(testing::ReadWholeFile(path), "the old report");
    EXPECT_EQ(EntriesIn(t.Path("small")), 1) << "no half-written file behind";
}

TEST(AtomicFile, AReadOnlyFolderWithAWritableFileIsRewrittenInPlace) {
    TempTree t;
    t.Folder("ro");
    std::string path = t.Path("ro/report.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "a long old report").ok);
    ASSERT_EQ(chmod(t.Path("ro").c_str(), 0555), 0);
    {
        testing::DacCapabilitiesDropped asUser;  // root could write into the folder anyway
        if (geteuid() == 0) {
            ASSERT_TRUE(asUser.Ok());
        }
        FileWriteResult r = WriteFileAtomically(path, "new");
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_FALSE(WriteFileAtomically(t.Path("ro/other.txt"), "x").ok);
    }
    EXPECT_EQ(testing::ReadWholeFile(path), "new");
}

}  // namespace
}  // namespace tamrisk
