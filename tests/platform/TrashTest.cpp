// The freedesktop.org trash, in trashes made for the test: never the user's own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/Trash.h"
#include "support/Capabilities.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ReadWholeFile;
using testing::TempTree;

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::string Line(const std::string& text, const std::string& key) {
    std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) {
        return {};
    }
    at += key.size() + 2;
    return text.substr(at, text.find('\n', at) - at);
}

TEST(Trash, AFolderGoesWholeIntoTheHomeTrashWithItsBytesAndItsOriginalPath) {
    TempTree t;
    // Not UTF-8, a blank, a percent sign: the info file keeps every byte.
    const std::string name = std::string("caf\xe9 100%");
    t.File("tree/" + name + "/inner/f.bin", 10);
    TrashHome home{t.Path("data"), getuid()};  // made on the way, as on a new account

    TrashResult r = MoveToTrash(t.Path("tree/" + name), home);
    ASSERT_TRUE(r.ok) << std::strerror(r.error);
    EXPECT_FALSE(Exists(t.Path("tree/" + name)));
    EXPECT_EQ(r.trashDir, t.Path("data/Trash"));
    EXPECT_EQ(r.trashedAs, t.Path("data/Trash/files/" + name));
    EXPECT_TRUE(Exists(t.Path("data/Trash/files/" + name + "/inner/f.bin")));
    const std::string info = ReadWholeFile(t.Path("data/Trash/info/" + name + ".trashinfo"));
    EXPECT_EQ(info.substr(0, 13), "[Trash Info]\n");
    EXPECT_EQ(Line(info, "Path"), PercentEncodePath(t.Path("tree/" + name)));
    EXPECT_NE(Line(info, "Path").find("caf%E9%20100%25"), std::string::npos);
    EXPECT_EQ(Line(info, "DeletionDate").size(), std::string("2024-01-31T23:59:59").size());
    struct stat st {};
    ASSERT_EQ(stat(t.Path("data/Trash").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The same name again gets a name of its own; the first stays.
    t.Folder("tree/" + name);
    TrashResult again = MoveToTrash(t.Path("tree/" + name + "/"), home);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.trashedAs, t.Path("data/Trash/files/" + name + ".2"));
    EXPECT_TRUE(Exists(t.Path("data/Trash/info/" + name + ".2.trashinfo")));
    EXPECT_TRUE(Exists(t.Path("data/Trash/files/" + name + "/inner/f.bin")));
}

TEST(Trash, AFailureLeavesTheEntryAndTheTrashAsTheyWere) {
    TempTree t;
    TrashHome home{t.Path("data"), getuid()};
    TrashResult gone = MoveToTrash(t.Path("missing"), home);
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.error, ENOENT);
    EXPECT_FALSE(MoveToTrash("/", home).ok);

    // A folder whose parent may not be written: the move is refused by the system.
    t.File("locked/folder/f", 1);
    ASSERT_EQ(chmod(t.Path("locked").c_str(), 0555), 0);
    {
        testing::DacCapabilitiesDropped dropped;
        ASSERT_TRUE(dropped.Ok());
        TrashResult refused = MoveToTrash(t.Path("locked/folder"), home);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, EACCES);
        EXPECT_FALSE(refused.noTrash);
    }
    chmod(t.Path("locked").c_str(), 0755);
    EXPECT_TRUE(Exists(t.Path("locked/folder/f")));
    EXPECT_TRUE(std::filesystem::is_empty(t.Path("data/Trash/info"))) << "no info file left";
    EXPECT_TRUE(std::filesystem::is_empty(t.Path("data/Trash/files")));

    // A home trash that is someone else's link is not used.
    TempTree other;
    other.Folder("elsewhere");
    t.Folder("data2");
    t.Symlink("data2/Trash", other.Path("elsewhere"));
    TrashResult linked = MoveToTrash(t.Path("locked/folder"), {t.Path("data2"), getuid()});
    EXPECT_FALSE(linked.ok);
    EXPECT_TRUE(linked.noTrash);
    EXPECT_TRUE(std::filesystem::is_empty(other.Path("elsewhere")));
}

// On another mount than the home trash: the trash at the top of that mount.
class TrashOnAnotherMount : public ::testing::Test {
  protected:
    void SetUp() override {
        t.Folder("mnt");
        mount = std::make_unique<testing::ScopedMount>(t.Path("mnt"), "size=1m,mode=0755");
        if (!mount->Ok()) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(mount->Error());
        }
        t.File("mnt/dir/sub/f", 3);
        home = {t.Path("data"), getuid()};
    }

    TempTree t;
    std::unique_ptr<testing::ScopedMount> mount;
    TrashHome home;
};

TEST_F(TrashOnAnotherMount, GoesToTheMountsOwnTrashAndNeverAcrossMounts) {
    const std::string uid = std::to_string(getuid());
    TrashResult r = MoveToTrash(t.Path("mnt/dir/sub"), home);
    ASSERT_TRUE(r.ok) << std::strerror(r.error);
    EXPECT_EQ(r.trashDir, t.Path("mnt/.Trash-" + uid));
    EXPECT_EQ(r.trashedAs, t.Path("mnt/.Trash-" + uid + "/files/sub"));
    EXPECT_EQ(Line(ReadWholeFile(t.Path("mnt/.Trash-" + uid + "/info/sub.trashinfo")), "Path"),
              "dir/sub")
        << "named from the top of the mount";
    EXPECT_FALSE(Exists(t.Path("data/Trash"))) << "the home trash is not touched";
    struct stat st {};
    ASSERT_EQ(stat(t.Path("mnt/.Trash-" + uid).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An administrator's sticky .Trash is used, with a folder per user.
    ASSERT_EQ(mkdir(t.Path("mnt/.Trash").c_str(), 01777), 0);
    ASSERT_EQ(chmod(t.Path("mnt/.Trash").c_str(), 01777), 0);
    TrashResult shared = MoveToTrash(t.Path("mnt/dir"), home);
    ASSERT_TRUE(shared.ok);
    EXPECT_EQ(shared.trashDir, t.Path("mnt/.Trash/" + uid));
    EXPECT_TRUE(Exists(t.Path("mnt/.Trash/" + uid + "/files/dir")));

    // The mount's root itself does not move.
    TrashResult root = MoveToTrash(t.Path("mnt"), home);
    EXPECT_FALSE(root.ok);
    EXPECT_EQ(root.error, EBUSY);
}

TEST_F(TrashOnAnotherMount, RefusesWhenTheMountHasNoTrashItMayUse) {
    // Not sticky: not a shared trash. And .Trash-UID planted as a link: not ours.
    const std::string uid = std::to_string(getuid());
    ASSERT_EQ(mkdir(t.Path("mnt/.Trash").c_str(), 0777), 0);
    t.Folder("elsewhere");
    t.Symlink("mnt/.Trash-" + uid, t.Path("elsewhere"));
    TrashResult r = MoveToTrash(t.Path("mnt/dir"), home);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.noTrash);
    EXPECT_TRUE(Exists(t.Path("mnt/dir/sub/f")));
    EXPECT_TRUE(std::filesystem::is_empty(t.Path("elsewhere")));
    EXPECT_FALSE(Exists(t.Path("data/Trash"))) << "never the home trash across mounts";

    // A read-only mount: no trash can be made there.
    unlink(t.Path("mnt/.Trash-" + uid).c_str());
    ASSERT_EQ(::mount(nullptr, t.Path("mnt").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    TrashResult ro = MoveToTrash(t.Path("mnt/dir"), home);
    ::mount(nullptr, t.Path("mnt").c_str(), nullptr, MS_REMOUNT, nullptr);
    EXPECT_FALSE(ro.ok);
    EXPECT_TRUE(ro.noTrash);
    EXPECT_EQ(ro.error, EROFS);
    EXPECT_TRUE(Exists(t.Path("mnt/dir/sub/f")));
}

}  // namespace
}  // namespace tamrisk
