/*
 * Table tests for the helpers that group digits, take paths apart and rebuild a path from the
 * names a directory search returns. The path functions are told which style to use, so Windows and
 * POSIX forms are tested side by side. The Windows rebuild reads its directory from a map through
 * a lambda, while the POSIX one works on a real temporary tree and moves the current directory for
 * a while. A name whose second byte equals a backslash runs through the Windows cases, so a plain
 * byte search for separators would fail them.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/FakeFileSystem.h"
#include "scan/TextHelpers.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

TEST(InsertThousandsCommas, GroupsDigitsInThrees) {
    // Groups are counted from the right, so only the first may be short, and a length that divides
    // by three gets no comma in front: 123456 gives 123,456.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"7", "7"},
        {"123", "123"},
        {"1234", "1,234"},
        {"123456", "123,456"},
        {"1234567890", "1,234,567,890"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(InsertThousandsCommas(in), out) << in;
    }
}

// "表" in code page 932 is 0x95 0x5C: its trail byte has the value of a backslash.
const std::string kHyo = "\x95\x5C";

struct PathCase {
    std::string path;
    std::string driveSpec;
    std::string folderName;
    std::string parent;
    std::string cut;
};

TEST(PathHelpers, WindowsForm) {
    const PathCase cases[] = {
        {"C:\\A\\B", "C:", "B", "C:\\A", "C:\\A"},
        {"C:\\A\\B\\", "C:", "B", "C:\\A", "C:\\A\\B"},
        {"C:\\A", "C:", "A", "C:", "C:"},
        {"C:", "C:", "C:", "C:", "C:"},
        {"C:\\", "C:", "C:", "C:", "C:"},
        {"B", "", "B", "B", "B"},
        {"C:\\DOS", "C:", "DOS", "C:", "C:"},
        // Only one trailing backslash is dropped.
        {"C:\\A\\\\", "C:", "", "C:\\A", "C:\\A\\"},
        // A trail byte equal to '\' is no separator.
        {"C:\\" + kHyo, "C:", kHyo, "C:", "C:"},
        {"C:\\X\\" + kHyo + "\\", "C:", kHyo, "C:\\X", "C:\\X\\" + kHyo},
        {"C:\\X" + kHyo, "C:", "X" + kHyo, "C:", "C:"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetDriveSpec(c.path, PathStyle::kWindows), c.driveSpec);
        EXPECT_EQ(GetFolderName(c.path, PathStyle::kWindows), c.folderName);
        EXPECT_EQ(GetParentFolder(c.path, PathStyle::kWindows), c.parent);
        EXPECT_EQ(CutLastComponent(c.path, PathStyle::kWindows), c.cut);
    }
    // Only C: names a whole drive: its parent is itself, which C:\'s is not.
    EXPECT_EQ(GetParentFolder("C:", PathStyle::kWindows), "C:");
    EXPECT_NE(GetParentFolder("C:\\", PathStyle::kWindows), "C:\\");
}

TEST(PathHelpers, PosixForm) {
    // Here the root is both drive and separator, so the parent of /a keeps its slash, where C:\A
    // goes up to a bare C:.
    const PathCase cases[] = {
        {"/a/b", "/", "b", "/a", "/a"},
        {"/a/b/", "/", "b", "/a", "/a/b"},
        {"/a", "/", "a", "/", "/"},
        {"/", "/", "/", "/", "/"},
        {"b", "", "b", "b", "b"},
        {"/home/\xE8\xA1\xA8", "/", "\xE8\xA1\xA8", "/home", "/home"},  // UTF-8 "表"
        {"/a:b/c", "/", "c", "/a:b", "/a:b"},                           // a colon is a character
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetDriveSpec(c.path, PathStyle::kPosix), c.driveSpec);
        EXPECT_EQ(GetFolderName(c.path, PathStyle::kPosix), c.folderName);
        EXPECT_EQ(GetParentFolder(c.path, PathStyle::kPosix), c.parent);
        EXPECT_EQ(CutLastComponent(c.path, PathStyle::kPosix), c.cut);
    }
    // With a list of drives the longest one that matches whole components wins: /home/user/x lies
    // under both / and /home and gets /home, while /homework only shares letters with /home and
    // falls back to /.
    const std::vector<std::string> drives{"/", "/home", "/media/usb"};
    EXPECT_EQ(GetDriveSpec("/home/user/x", PathStyle::kPosix, &drives), "/home");
    EXPECT_EQ(GetDriveSpec("/homework", PathStyle::kPosix, &drives), "/");
    EXPECT_EQ(GetDriveSpec("/media/usb", PathStyle::kPosix, &drives), "/media/usb");
}

TEST(PathHelpers, CutLastComponentAgreesWithParentWithoutTrailingSeparator) {
    for (const std::string& p :
         std::vector<std::string>{"C:\\A\\B", "C:\\A\\B\\C", "C:\\" + kHyo + "\\Z"}) {
        EXPECT_EQ(CutLastComponent(p, PathStyle::kWindows), GetParentFolder(p, PathStyle::kWindows))
            << p;
    }
    for (const std::string& p : std::vector<std::string>{"/a/b", "/a/b/c", "/a"}) {
        EXPECT_EQ(CutLastComponent(p, PathStyle::kPosix), GetParentFolder(p, PathStyle::kPosix))
            << p;
    }
}

TEST(GetLongFolderPath, WindowsFormRebuildsFromStoredNames) {
    // A directory search that knows short names and stores names in their own case.
    const std::map<std::string, FoundEntry> disk = {
        {"C:\\PROGRA~1", {"Program Files", true}},
        {"C:\\PROGRA~1\\MYAPP~1", {"My Application", true}},
        {"C:\\PROGRA~1\\MYAPP~1\\README.TXT", {"ReadMe.txt", false}},
        {"C:\\DATA", {"Data", true}},
        {"SUB\\X", {"Xylophone", true}},
        {"C:\\DATA\\" + kHyo, {kHyo, true}},
    };
    // Finds a path only as the map spells it, so each step has to be asked for by the given short
    // names: C:\PROGRA~1\MYAPP~1 is a key, C:\Program Files\MYAPP~1 is not.
    auto find = [&](std::string_view p) -> std::optional<FoundEntry> {
        auto it = disk.find(std::string(p));
        if (it == disk.end()) {
            return std::nullopt;
        }
        return it->second;
    };
    // The flag asks for folders only: a file at the end is then dropped, and with false it stays
    // under its stored name. One component that isn't found makes the whole answer empty.
    const std::tuple<std::string, bool, std::string> cases[] = {
        {"C:\\PROGRA~1\\MYAPP~1", true, "C:\\Program Files\\My Application"},
        {"C:\\PROGRA~1\\MYAPP~1\\", true, "C:\\Program Files\\My Application"},
        {"C:\\PROGRA~1\\MYAPP~1\\README.TXT", true, "C:\\Program Files\\My Application"},
        {"C:\\PROGRA~1\\MYAPP~1\\README.TXT", false,
         "C:\\Program Files\\My Application\\ReadMe.txt"},
        {"C:\\", true, "C:"},
        {"C:", true, "C:"},
        {"C:\\NOPE\\DATA", true, ""},
        {"SUB\\X", true, "SUB\\Xylophone"},  // a relative path keeps its first component
        {"C:\\DATA\\" + kHyo, true, "C:\\Data\\" + kHyo},
        {"", true, ""},
    };
    for (const auto& [path, foldersOnly, expected] : cases) {
        EXPECT_EQ(GetLongFolderPath(path, foldersOnly, find), expected) << path;
    }
    EXPECT_TRUE(IsExistingFolder("C:\\DATA", find));
    EXPECT_FALSE(IsExistingFolder("C:\\PROGRA~1\\MYAPP~1\\README.TXT", find));
    EXPECT_FALSE(IsExistingFolder("C:\\MISSING", find));
}

TEST(GetLongFolderPath, PosixFormOnARealTree) {
    testing::TempTree t;
    t.Folder("a/b");
    t.File("a/b/file.txt", 1);
    t.Symlink("link", "a");
    // Dots are resolved and a trailing slash goes, so a/./b/../b becomes a/b. A path that leads
    // through a file, such as a/b/file.txt/x, gives an empty answer just as a missing folder does.
    const std::tuple<std::string, bool, std::string> cases[] = {
        {t.Path("a/b"), true, t.Path("a/b")},
        {t.Path("a/b/"), true, t.Path("a/b")},
        {t.Path("a/./b/../b"), true, t.Path("a/b")},
        {t.Path("a/b/file.txt"), true, t.Path("a/b")},
        {t.Path("a/b/file.txt"), false, t.Path("a/b/file.txt")},
        {t.Path("a/missing/b"), true, ""},
        {t.Path("a/b/file.txt/x"), true, ""},
        {t.Path("link"), true, t.Path("link")},  // the user named the link: it stays
        {"/", true, "/"},
        {"", true, ""},
    };
    for (const auto& [path, foldersOnly, expected] : cases) {
        EXPECT_EQ(GetLongFolderPath(path, foldersOnly), expected) << path;
    }
    // A relative path is made absolute against the current directory.
    char cwd[4096];
    // The current directory belongs to the whole process, so it is saved first and restored below;
    // the checks in between are EXPECT, so a wrong answer doesn't skip the way back.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(t.Path("a").c_str()), 0);
    EXPECT_EQ(GetLongFolderPath("b/file.txt", true), t.Path("a/b"));
    EXPECT_EQ(GetLongFolderPath(".", true), t.Path("a"));
    EXPECT_EQ(GetLongFolderPath("..", true), t.Root());
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_TRUE(IsExistingFolder(t.Path("a")));
    EXPECT_TRUE(IsExistingFolder(t.Path("link")));
    EXPECT_FALSE(IsExistingFolder(t.Path("a/b/file.txt")));
    EXPECT_FALSE(IsExistingFolder(t.Path("nothing")));
}

// A folder's path below the scanned folder, and a folder's path one name deeper: "/" as the root
// has its own '/'.
TEST(PosixPathHelpers, PathBelowTheRootAndOneNameDeeper) {
    const struct {
        const char* root;
        const char* path;
        const char* below;
    } below[] = {
        {"/", "/", ""},       {"/", "/a/b", "/a/b"},        {"/x", "/x", ""},
        {"/x", "/x/a", "/a"}, {"/x/y", "/x/y/a/b", "/a/b"}, {"rel", "rel/a", "/a"},
    };
    // Cutting off the root's length works for /x but would turn /a/b below / into a/b; the
    // expected answer keeps its slash in both.
    for (const auto& c : below) {
        EXPECT_EQ(PathBelow(c.root, c.path), c.below) << c.root << " " << c.path;
    }
    for (const auto& [path, joined] : {std::pair{"/", "/a"}, {"/x", "/x/a"}, {"", "/a"}}) {
        // AppendPathName changes its argument, so each case works on a copy; / must become /a and
        // not //a.
        std::string p = path;
        AppendPathName(p, "a");
        EXPECT_EQ(p, joined) << path;
    }
}

}  // namespace
}  // namespace tamrisk
