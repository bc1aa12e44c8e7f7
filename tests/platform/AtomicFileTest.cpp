/*
 * Exercises atomic file writing against real file systems, checking what lands on disk, the error
 * reported and the folder's entry count, which exposes a leftover temporary file. Two routes to a
 * new content are covered: a temporary file beside the target, and a rewrite in place when the
 * folder takes no new file but the target is writable. Failures are provoked with tiny tmpfs
 * mounts, read-only folders and a file size limit, and tests that need a mount skip themselves
 * where none can be made. The signal tests fork, so that the signal ends a child while the parent
 * inspects the files it leaves.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

// Counts the names in a folder, hidden ones included, leaving out "." and "..". A folder that
// can't be opened counts as 0, so an expected count of 1 or more also shows that it was readable.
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
    // A mode set by hand after creation, so the check below can tell whether the replacement takes
    // over the old file's mode instead of the one a new file would get.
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
    // lstat looks at the link itself; stat would follow it and report the regular file even if the
    // link were intact.
    ASSERT_EQ(lstat(t.Path("link").c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

TEST(AtomicFile, RefusesWhatIsNoRegularFile) {
    TempTree t;
    t.Folder("folder");
    // A plain open for writing blocks on a FIFO that has no reader, so the refusal has to come
    // without waiting for one.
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
    // The folder that would hold "gone" exists, yet the write is refused: a link to nothing is not
    // used to create its target.
    t.Symlink("dangling", "gone");
    EXPECT_FALSE(WriteFileAtomically(t.Path("dangling"), "x").ok);
}

TEST(AtomicFile, AFullDiskLeavesThePreviousFileIntact) {
    TempTree t;
    t.Folder("small");
    testing::ScopedMount small(t.Path("small"), "size=64k");
    // Mounting needs privileges the test may not have; that is a skip, not a failure.
    if (!small.Ok()) {
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(small.Error());
    }
    std::string path = t.Path("small/report.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "the old report").ok);
    // 1 MiB into a 64 KiB file system: it must run out of space whatever the page size or the room
    // the old report takes.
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
    // Longer than the later "new" on purpose: overwriting without cutting the file would leave
    // "newong old report".
    ASSERT_TRUE(WriteFileAtomically(path, "a long old report").ok);
    ASSERT_EQ(chmod(t.Path("ro").c_str(), 0555), 0);
    {
        testing::DacCapabilitiesDropped asUser;  // root could write into the folder anyway
        // Checked for root only, since an ordinary user is already bound by the 0555 mode.
        if (geteuid() == 0) {
            ASSERT_TRUE(asUser.Ok());
        }
        FileWriteResult r = WriteFileAtomically(path, "new");
        EXPECT_TRUE(r.ok) << r.message;
        // With no existing file there is nothing to rewrite in place, and the folder takes no new
        // entry, so this one must fail.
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
    // One expectation serves both calls: the check and the write must each report this errno, 0
    // meaning success.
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
        // The check comes before the write, while the target is still in its initial state; the
        // write to "new.txt", for one, creates it.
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

// A folder may grant write permission and still take no new file: the check makes the temporary
// file where the write will (and removes it), so it fails as the write would, for its reason.
TEST(AtomicFile, CheckTargetMakesTheTemporaryFileWhereTheWriteWill) {
    TempTree t;
    t.Folder("full");
    testing::ScopedMount full(t.Path("full"), "nr_inodes=2");  // the folder and one file
    if (!full.Ok()) {
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(full.Error());
    }
    // Takes the last inode: the folder holds one and old.txt the other, so from here even
    // replacing old.txt fails, as its temporary file would need a third.
    ASSERT_TRUE(WriteFileAtomically(t.Path("full/old.txt"), "old").ok);
    std::vector<std::string> refused = {t.Path("full/new.txt"), t.Path("full/old.txt")};
    if (geteuid() == 0) {
        refused.push_back(
            "/proc/tamrisk-report.txt");  // root may write to /proc, which makes no file
    }
    for (const std::string& path : refused) {
        FileWriteResult check = AtomicFileWriter::CheckTarget(path);
        FileWriteResult write = WriteFileAtomically(path, "x");
        EXPECT_FALSE(write.ok) << path;
        EXPECT_FALSE(check.ok) << path;
        EXPECT_EQ(check.message, write.message) << path;
    }
    EXPECT_EQ(testing::ReadWholeFile(t.Path("full/old.txt")), "old");
    FileWriteResult room = AtomicFileWriter::CheckTarget(t.Path("room.txt"));
    EXPECT_TRUE(room.ok) << room.message;
    // The one entry is the mount point "full"; a room.txt or temporary file left by the successful
    // check would make it 2.
    EXPECT_EQ(EntriesIn(t.Root()), 1) << "the check leaves nothing behind";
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
    // Only now, because creating ro/report.txt above needed a writable folder.
    ASSERT_EQ(chmod(t.Path("small/ro").c_str(), 0555), 0);
    // Nearly full: room for a small report, none for a large one.
    ASSERT_TRUE(WriteFileAtomically(t.Path("small/filler"), std::string(40 << 10, 'f')).ok);

    testing::DacCapabilitiesDropped asUser;  // root could write into the read-only folder anyway
    if (geteuid() == 0) {
        ASSERT_TRUE(asUser.Ok());
    }
    const std::string large(1 << 20, 'x');
    // The first path is replaced through a temporary file beside it, the second is rewritten in
    // place; both must meet the same failures with the same outcome.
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
        // With 4 KiB pages, filler and reports take 12 of the 16 pages, leaving 16 KiB. The 10,000
        // bytes written below would fit, so the failure comes from this limit, after 4,096 bytes,
        // and not from a full disk.
        cut.rlim_cur = 4096;
        // By default SIGXFSZ ends the process; ignored, the write past the limit returns EFBIG
        // instead.
        auto* previous = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        FileWriteResult injected = WriteFileAtomically(path, std::string(10000, 'y'));
        // Limit and signal action hold for the whole process, so both are put back before any
        // expectation that might print to a file.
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
    // report.txt, filler and the folder ro.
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
            // Reached only if the signal didn't end the child, which the parent then sees as a
            // normal exit. _exit runs no destructors, so the child's copy of the TempTree doesn't
            // act on the parent's files.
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

// The child's end of the line to the test: "first write done" goes out, "signal sent" comes back.
int g_stallSocket = -1;

// A disk that stalls after the first write of an in-place rewrite until the test has sent its
// signal.
void StallAfterFirstWrite(std::uint64_t) {
    if (g_stallSocket < 0) {
        return;
    }
    char c = 'w';
    (void)!write(g_stallSocket, &c, 1);
    // Blocks until the test sends its byte or closes its end; a signal that interrupts the read
    // must not end the stall early.
    while (read(g_stallSocket, &c, 1) < 0 && errno == EINTR) {
    }
    // Later calls of the hook return at once, so a rewrite stalls just once.
    g_stallSocket = -1;
}

// Whole numbered lines until at least `bytes` are reached: ("a", 5) gives "a0\r\na1\r\n", 8 bytes,
// as the first line has only 4. The numbers make each line unique, so a misplaced piece shows up.
std::string NumberedLines(const char* word, std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += word + std::to_string(i) + "\r\n";
    }
    return text;
}

// Once an in-place rewrite has begun to overwrite the file, a signal that ends the process waits
// for its end: the file is all new, never the new head over the old tail.
TEST(AtomicFile, ASignalDuringAnInPlaceRewriteWaitsUntilTheFileIsWhole) {
    const std::string old = NumberedLines("old line ", 3 << 20);
    // Both words have the same length, so lines of equal number start at the same offset; a
    // half-done rewrite would join cleanly and only the text gives it away.
    const std::string fresh = NumberedLines("new line ", (5 << 20) / 2);  // shorter: cut at the end
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempTree t;
        t.Folder("ro");
        const std::string path = t.Path("ro/report.csv");
        ASSERT_TRUE(WriteFileAtomically(path, old).ok);
        ASSERT_EQ(chmod(t.Path("ro").c_str(), 0555), 0);
        int sockets[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(sockets[0]);
            testing::DacCapabilitiesDropped asUser;  // root could write into the folder anyway
            if (geteuid() == 0 && !asUser.Ok()) {
                // Exit codes 2 and 3 tell a failed setup from a failed commit; in the raw status
                // printed below they appear as 512 and 768.
                _exit(2);
            }
            AtomicFileWriter::RemoveTemporaryOnSignals();
            g_stallSocket = sockets[1];
            AtomicFileWriter::SetInPlaceWriteHook(StallAfterFirstWrite);
            AtomicFileWriter writer(path);
            writer.Write(fresh);
            _exit(writer.Commit().ok ? 0 : 3);
        }
        ASSERT_GT(pid, 0);
        // With the parent's copy closed, a child that dies early yields end of file, so the poll
        // below returns at once instead of after 30 seconds.
        close(sockets[1]);
        pollfd firstWrite{sockets[0], POLLIN, 0};
        char c = 0;
        bool stalled = poll(&firstWrite, 1, 30000) == 1 && read(sockets[0], &c, 1) == 1;
        EXPECT_TRUE(stalled) << "the rewrite in place never began its writes";
        // Sent before the byte that releases the child, so the signal arrives while the file is
        // partly overwritten. The child isn't reaped yet, so its pid can't belong to another
        // process.
        kill(pid, sig);
        (void)send(sockets[0], &c, 1, MSG_NOSIGNAL);
        close(sockets[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "the signal still ends it, once the file is whole; status " << status;
        std::string now = testing::ReadWholeFile(path);
        EXPECT_EQ(now.size(), fresh.size());
        std::size_t oldLines = 0;
        // Counts leftovers for the failure message only; stepping `at` past each match keeps the
        // search moving.
        for (std::size_t at = 0; (at = now.find("old line ", at)) != std::string::npos; ++at) {
            ++oldLines;
        }
        EXPECT_TRUE(now == fresh) << oldLines << " lines of the old file are left in it";
        EXPECT_EQ(EntriesIn(t.Path("ro")), 1);
    }
}

TEST(AtomicFile, ATargetWithTheLongestNameStillGetsItsTemporaryFile) {
    TempTree t;
    // NAME_MAX is the longest name a folder entry may have, so a temporary name made by adding
    // even one character to this one would be refused.
    const std::string path = t.Path(std::string(NAME_MAX, 'n'));
    FileWriteResult r = WriteFileAtomically(path, "content");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(testing::ReadWholeFile(path), "content");
    EXPECT_EQ(EntriesIn(t.Root()), 1);
}

}  // namespace
}  // namespace tamrisk
