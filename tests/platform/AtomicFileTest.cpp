#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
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

TEST(AtomicFile, CheckTargetForeseesWhatTheWriterRefuses) {
    TempTree t;
    t.Folder("folder");
    t.File("file", 1);
    t.Symlink("dangling", "gone/report.txt");
    t.Folder("ro");
    t.File("ro/writable", 1);
    ASSERT_EQ(chmod(t.Path("ro").c_str(), 0555), 0);
    testing::DacCapabilitiesDropped asUser;
    if (geteuid() == 0) {
        ASSERT_TRUE(asUser.Ok());
    }
    struct Case {
        std::string path;
        int error;  // 0: writable
    } cases[] = {
        {t.Path("new.txt"), 0},         {t.Path("file"), 0},
        {t.Path("ro/writable"), 0},  // rewritten in place
        {t.Path("folder"), EISDIR},     {t.Path("file/x"), ENOTDIR},
        {t.Path("nowhere/x"), ENOENT},  {t.Path("dangling"), ENOENT},
        {t.Path("ro/new.txt"), EACCES},
    };
    for (const Case& c : cases) {
        FileWriteResult check = AtomicFileWriter::CheckTarget(c.path);
        EXPECT_EQ(check.ok, c.error == 0) << c.path;
        EXPECT_EQ(check.error, c.error) << c.path << ": " << check.message;
        FileWriteResult write = WriteFileAtomically(c.path, "x");
        EXPECT_EQ(write.ok, check.ok) << c.path << ": " << write.message;
        EXPECT_EQ(write.error, check.error) << c.path;
    }
    EXPECT_EQ(AtomicFileWriter::CheckTarget(t.Path("dangling")).message,
              t.Path("dangling") + ": a symbolic link to nothing");
}

// Every failure leaves the old bytes: a full disk, and a write cut off by the file size limit, both
// beside the target and when the file is rewritten in place.
TEST(AtomicFile, NoFailureCostsTheOldContent) {
    TempTree t;
    t.Folder("small");
    testing::ScopedMount small(t.Path("small"), "size=64k");
    if (!small.Ok()) {
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(small.Error());
    }
    t.Folder("small/ro");
    const std::string old = "the old report\r\n";
    for (const char* name : {"small/report.txt", "small/ro/report.txt"}) {
        ASSERT_TRUE(WriteFileAtomically(t.Path(name), old).ok);
    }
    ASSERT_EQ(chmod(t.Path("small/ro").c_str(), 0555), 0);
    // Nearly full: room for a small report, none for a large one.
    ASSERT_TRUE(WriteFileAtomically(t.Path("small/filler"), std::string(40 << 10, 'f')).ok);

    testing::DacCapabilitiesDropped asUser;  // root could write into the read-only folder anyway
    if (geteuid() == 0) {
        ASSERT_TRUE(asUser.Ok());
    }
    const std::string large(1 << 20, 'x');
    for (const char* name : {"small/report.txt", "small/ro/report.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = t.Path(name);
        FileWriteResult full = WriteFileAtomically(path, large);
        EXPECT_FALSE(full.ok);
        EXPECT_EQ(full.error, ENOSPC) << full.message;
        EXPECT_EQ(testing::ReadWholeFile(path), old);

        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit cut = saved;
        cut.rlim_cur = 4096;
        auto* previous = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        FileWriteResult injected = WriteFileAtomically(path, std::string(10000, 'y'));
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        EXPECT_FALSE(injected.ok);
        EXPECT_EQ(injected.error, EFBIG) << injected.message;
        EXPECT_EQ(testing::ReadWholeFile(path), old);

        FileWriteResult fits = WriteFileAtomically(path, "new");
        EXPECT_TRUE(fits.ok) << fits.message;
        EXPECT_EQ(testing::ReadWholeFile(path), "new");
        ASSERT_TRUE(WriteFileAtomically(path, old).ok);
    }
    EXPECT_NE(WriteFileAtomically(t.Path("small/ro/report.txt"), large)
                  .message.find("the old file was left as it was"),
              std::string::npos);
    EXPECT_EQ(EntriesIn(t.Path("small")), 3) << "no temporary file left behind";
    EXPECT_EQ(EntriesIn(t.Path("small/ro")), 1);
}

TEST(AtomicFile, AnInterruptingSignalRemovesTheTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempTree t;
        const std::string path = t.Path("report.txt");
        ASSERT_TRUE(WriteFileAtomically(path, "old").ok);
        pid_t pid = fork();
        if (pid == 0) {
            AtomicFileWriter::RemoveTemporaryOnSignals();
            AtomicFileWriter writer(path);
            writer.Write(std::string(100000, 'n'));
            raise(sig);
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "the signal still ends it";
        EXPECT_EQ(EntriesIn(t.Root()), 1);
        EXPECT_EQ(testing::ReadWholeFile(path), "old");
    }
}

TEST(AtomicFile, ATargetWithTheLongestNameStillGetsItsTemporaryFile) {
    TempTree t;
    const std::string path = t.Path(std::string(NAME_MAX, 'n'));
    FileWriteResult r = WriteFileAtomically(path, "content");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(testing::ReadWholeFile(path), "content");
    EXPECT_EQ(EntriesIn(t.Root()), 1);
}

}  // namespace
}  // namespace tamrisk
