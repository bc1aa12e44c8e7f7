// When the result's figures of a folder were taken: the scan, the rescans of it and above it, and
// the program's own changes of it, on a tree whose handles come back for other folders.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/ScanTimes.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

Timestamp At(std::int64_t sec) {
    return {sec, 0};
}

// r / a / a1, r / b.
struct Tree {
    TreeCtrl tree;
    TreeItem r = tree.InsertItem("r");
    TreeItem a = tree.InsertItem("a", r);
    TreeItem a1 = tree.InsertItem("a1", a);
    TreeItem b = tree.InsertItem("b", r);
};

TEST(ScanTimes, TheLatestOfTheScanTheRescansAboveAndTheFoldersOwnChange) {
    Tree t;
    ScanTimes times;
    times.NewScan(At(100));
    times.Changed(t.b, At(110));  // a file of b went to the trash
    times.Changed(t.a, At(130));
    times.Rescanned(t.tree, t.a1, At(150));
    struct Case {
        TreeItem folder;
        std::int64_t taken;
    } cases[] = {
        {t.r, 100},   // a change below a folder is not the folder's
        {t.a, 130},   // its own change, not the rescan below it
        {t.a1, 150},  // its rescan, not its parent's change
        {t.b, 110},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(times.Of(t.tree, c.folder), At(c.taken)) << t.tree.GetItemText(c.folder);
    }

    times.Rescanned(t.tree, t.r, At(200));
    times.Changed(t.a, At(210));
    EXPECT_EQ(times.Of(t.tree, t.r), At(200));
    EXPECT_EQ(times.Of(t.tree, t.a), At(210));
    EXPECT_EQ(times.Of(t.tree, t.a1), At(200)) << "below the rescanned folder";
    EXPECT_EQ(times.Of(t.tree, t.b), At(200));

    times.NewScan(At(300));
    for (TreeItem folder : {t.r, t.a, t.a1, t.b}) {
        EXPECT_EQ(times.Of(t.tree, folder), At(300)) << "nothing of the last result stays";
    }
}

TEST(ScanTimes, AFreedHandleThatComesBackIsAnotherFolder) {
    // a1 changed, then a is rescanned and its new sub-folder gets a1's freed handle: that folder
    // has only the rescan's time. The same for a folder grafted where b went to the trash.
    Tree t;
    ScanTimes times;
    times.NewScan(At(100));
    times.Changed(t.a1, At(300));
    times.Rescanned(t.tree, t.a, At(150));
    TreeCtrl scan;
    const TreeItem scanRoot = scan.InsertItem("a");
    const TreeItem scanned = scan.InsertItem("n", scanRoot);
    t.tree.DeleteChildren(t.a);
    const TreeItem n = t.tree.GraftChildren(t.a, scan, scanRoot)[static_cast<std::size_t>(scanned)];
    ASSERT_EQ(n, t.a1) << "the tree gives the freed handle again";
    EXPECT_EQ(times.Of(t.tree, n), At(150));

    times.Changed(t.b, At(400));
    times.Removing(t.tree, t.b);
    t.tree.DeleteItem(t.b);
    const TreeItem m =
        t.tree.GraftChildren(t.a1, scan, scanRoot)[static_cast<std::size_t>(scanned)];
    ASSERT_EQ(m, t.b);
    EXPECT_EQ(times.Of(t.tree, m), At(150)) << "below a, rescanned at 150";
}

TEST(ScanTimes, AChangeMadeJustAfterAStartIsLaterThanIt) {
    // The kernel stamps a change with its coarse clock, which lags the clock a program reads by
    // up to a tick: a change made at once after a start taken from the program's clock may carry
    // an earlier time than the start (now and then, on a kernel with fine stamps on demand;
    // nearly always on one without).
    testing::TempTree t;
    t.Folder("d");
    const std::string dir = t.Path("d");
    int earlier = 0;
    for (int i = 0; i < 300; ++i) {
        const Timestamp start = ScanTimes::StartNow();
        const std::string name = dir + "/f" + std::to_string(i);
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        const Timestamp modified{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
        if (!(modified > start)) {
            ++earlier;
            ADD_FAILURE() << "start " << start.sec << "." << start.nsec << ", modified "
                          << modified.sec << "." << modified.nsec;
        }
    }
    EXPECT_EQ(earlier, 0) << "changes stamped before the start they followed";
}

}  // namespace
}  // namespace tamrisk
