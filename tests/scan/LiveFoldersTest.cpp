// The descriptors of the folders the parallel walk keeps alive, through the calls the walk makes,
// in the order it makes them: on the fake file system, which counts what is open.

#include <gtest/gtest.h>

#include "platform/FakeFileSystem.h"
#include "scan/LiveFolders.h"

namespace tamrisk {
namespace {

using NodeId = FakeFileSystem::NodeId;

struct Tree {
    FakeFileSystem fs;
    NodeId a = fs.AddFolder(fs.Root(), "a");
    NodeId b = fs.AddFolder(a, "b");
    LiveFolders live{fs};

    FileIdentity IdOf(FileSystem::Handle fd) {
        DirIdentity id;
        EXPECT_EQ(fs.Identify(fd, &id), 0);
        return id.id;
    }
    // A folder as its lister makes it, open.
    LiveFolder* Read(LiveFolder* parent, FileSystem::Handle parentFd, const char* name) {
        FileSystem::Handle fd =
            parent ? fs.OpenAt(parentFd, name).handle : fs.OpenPath("/fake").handle;
        return LiveFolders::Make(parent, 0, name, fd, IdOf(fd));
    }
    // Its lister has listed it and queued its sub-folders.
    void ListerDone(LiveFolder* folder) {
        live.DropFdUser(folder);
        LiveFolders::Release(folder);
    }
    // The root as its lister leaves it, with tasks for `subfolders` sub-folders.
    LiveFolder* Root(std::uint32_t subfolders) {
        LiveFolder* root = Read(nullptr, FileSystem::kInvalid, "/fake");
        live.KeepRoot(root, subfolders);
        LiveFolders::AddSubfolders(root, subfolders);
        ListerDone(root);
        return root;
    }
};

TEST(LiveFolders, TheRootsDescriptorLastsTheWalkAndCloses) {
    Tree t;
    LiveFolder* root = t.Root(2);
    t.live.Opened(root);  // both sub-folders opened
    t.live.Opened(root);
    EXPECT_EQ(t.fs.OpenHandles(), 1) << "the root stays open for the whole walk";
    t.live.EndWalk();
    EXPECT_EQ(t.fs.OpenHandles(), 0);
    LiveFolders::Release(root);  // the sub-folders' tasks end
    LiveFolders::Release(root);
}

TEST(LiveFolders, AKeptDescriptorClosesWithItsLastUseAndGivesItsBudgetBack) {
    Tree t;
    LiveFolder* root = t.Root(1);
    LiveFolder* a = t.Read(root, root->fd, "a");
    t.live.Opened(root);
    std::atomic<long> budget{0};
    LiveFolders::KeepForSubfolders(a, 1, &budget);
    LiveFolders::AddSubfolders(a, 1);
    LiveFolders::AddChunk(a);  // an idle thread examines some of its files
    t.ListerDone(a);
    EXPECT_EQ(budget.load(), 1);
    t.live.Opened(a);  // b is opened
    EXPECT_EQ(t.fs.OpenHandles(), 2) << "the chunk still uses a's descriptor";
    t.live.DropFdUser(a);  // the chunk is done
    LiveFolders::Release(a);
    EXPECT_EQ(t.fs.OpenHandles(), 1);
    EXPECT_EQ(budget.load(), 0);
    LiveFolders::Release(a);  // b's task ends, and with it a
    t.live.EndWalk();
    EXPECT_EQ(t.fs.OpenHandles(), 0);
}

TEST(LiveFolders, AParentThatKeptNoDescriptorIsReachedAgainOnceForItsThread) {
    Tree t;
    LiveFolder* root = t.Root(1);
    LiveFolder* a = t.Read(root, root->fd, "a");
    const FileIdentity aId = a->id;
    t.live.Opened(root);
    LiveFolders::AddSubfolders(a, 2);  // no budget: its descriptor goes with its lister
    t.ListerDone(a);
    EXPECT_EQ(t.fs.OpenHandles(), 1);

    ReopenCache cache;
    FileSystem::Handle fd = t.live.ParentFd(a, cache);
    ASSERT_NE(fd, FileSystem::kInvalid);
    EXPECT_EQ(t.IdOf(fd), aId);
    EXPECT_EQ(t.live.ParentFd(a, cache), fd) << "the second sub-folder finds it cached";
    EXPECT_EQ(t.fs.OpenHandles(), 2);
    LiveFolders::Release(a);  // both sub-folders' tasks end; the cache still holds a
    LiveFolders::Release(a);
    t.live.DropCache(cache);
    EXPECT_EQ(t.fs.OpenHandles(), 1);

    // Renamed and replaced meanwhile: no descriptor rather than the other folder's.
    LiveFolders::AddSubfolders(root, 1);  // a's task once more, for a rescan of the same tree
    LiveFolder* again = t.Read(root, root->fd, "a");
    LiveFolders::AddSubfolders(again, 1);
    t.ListerDone(again);
    t.fs.Move(t.a, t.fs.Root(), "a.old");
    t.fs.AddFolder(t.fs.Root(), "a");
    EXPECT_EQ(t.live.ParentFd(again, cache), FileSystem::kInvalid);
    LiveFolders::Release(again);
    t.live.DropCache(cache);
    t.live.EndWalk();
    EXPECT_EQ(t.fs.OpenHandles(), 0);
}

}  // namespace
}  // namespace tamrisk
