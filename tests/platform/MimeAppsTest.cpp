// The desktop's default application for a type, from desktop folders made for the test.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/MimeApps.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::TempTree;

// Each case fills a throwaway tree with desktop entries and association lists, then asks
// DefaultApplication which application id wins for a folder. DesktopFolders owns the tree and the
// XdgDirs that point into it, and the first part of each relative path ("config", "etc", "data",
// "local" or "usr") picks the XDG folder being filled. All files have to be written before the
// lookup runs. The last test needs no files: it hands applications built in place to
// IsDiskAnalyzer.
constexpr char kFolders[] = "inode/directory";

class DesktopFolders {
  public:
    // The order of dataDirs matters: "local" stands before "usr", and several cases expect an
    // entry there to win for that reason alone. The desktop name "x-test" is what makes
    // x-test-mimeapps.list count as the desktop's own file.
    DesktopFolders() {
        dirs.configHome = t.Path("config");
        dirs.configDirs = {t.Path("etc")};
        dirs.dataHome = t.Path("data");
        dirs.dataDirs = {t.Path("local"), t.Path("usr")};
        dirs.desktops = {"x-test"};
    }

    // An entry below `data`/applications (a relative path such as "kde/app.desktop").
    void Entry(const std::string& data, const std::string& relative, const std::string& lines) {
        Write(data + "/applications/" + relative, "[Desktop Entry]\nType=Application\n" + lines);
    }
    // The entry claims inode/directory itself, so it is a candidate even when no list names it.
    void App(const std::string& data, const std::string& relative) {
        Entry(data, relative, "Name=" + relative + "\nMimeType=text/plain;inode/directory;\n");
    }
    // An ofstream creates no missing folders, so the tree makes the file first. The stream is a
    // temporary, closed at the end of the statement, so the text is on file before a lookup reads
    // it.
    void Write(const std::string& relative, const std::string& text) {
        t.File(relative, 0);
        std::ofstream(t.Path(relative)) << text;
    }
    // An empty result becomes "(none)", which lets the table hold plain strings.
    std::string Default() {
        auto app = DefaultApplication(kFolders, dirs);
        return app ? app->id : "(none)";
    }

    TempTree t;
    XdgDirs dirs;
};

TEST(MimeApps, TheDefaultFollowsTheOrderOfTheDesktopsFiles) {
    struct Case {
        const char* what;
        std::function<void(DesktopFolders&)> make;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"nothing claims folders", [](DesktopFolders&) {}, "(none)"},
        {"the user's choice over everything",
         [](DesktopFolders& d) {
             d.App("usr", "a.desktop");
             d.App("usr", "b.desktop");
             d.Write("etc/mimeapps.list", "[Default Applications]\ninode/directory=a.desktop\n");
             d.Write("config/mimeapps.list",
                     "[Default Applications]\ninode/directory=b.desktop;\n");
         },
         "b.desktop"},
        {"the desktop's own file over the plain one",
         [](DesktopFolders& d) {
             d.App("usr", "a.desktop");
             d.App("usr", "b.desktop");
             d.Write("config/mimeapps.list", "[Default Applications]\ninode/directory=a.desktop\n");
             // Both lists lie in the same folder, so only the desktop's prefix can decide between
             // them.
             d.Write("config/x-test-mimeapps.list",
                     "[Default Applications]\ninode/directory=b.desktop\n");
         },
         "b.desktop"},
        {"a default that is not installed gives way to the next",
         [](DesktopFolders& d) {
             d.App("usr", "b.desktop");
             d.Write("config/mimeapps.list",
                     "[Default Applications]\ninode/directory=gone.desktop;b.desktop;\n");
         },
         "b.desktop"},
        {"a hidden entry hides the same id further down",
         [](DesktopFolders& d) {
             d.App("usr", "a.desktop");
             d.App("usr", "b.desktop");
             // "data" is the user's own data folder and comes before "usr", so this entry masks
             // the installed a.desktop. The listed default is then unusable and b.desktop wins by
             // its own claim.
             d.Entry("data", "a.desktop", "Hidden=true\n");
             d.Write("config/mimeapps.list", "[Default Applications]\ninode/directory=a.desktop\n");
         },
         "b.desktop"},
        {"an id with a dash is found in a subfolder",
         [](DesktopFolders& d) {
             // The id is the path below applications with its slash turned into a dash:
             // kde/files.desktop becomes kde-files.desktop.
             d.App("usr", "kde/files.desktop");
             d.Write("config/mimeapps.list",
                     "[Default Applications]\ninode/directory=kde-files.desktop\n");
         },
         "kde-files.desktop"},
        {"no default: the user's added association first",
         [](DesktopFolders& d) {
             d.App("local", "a.desktop");
             d.App("usr", "b.desktop");
             // By folder order a.desktop in "local" would win; the association lifts b.desktop
             // above it.
             d.Write("config/mimeapps.list", "[Added Associations]\ninode/directory=b.desktop\n");
         },
         "b.desktop"},
        {"no default: the first folder's claims, by name without a cache",
         [](DesktopFolders& d) {
             // First by name overall, but in the later folder, so it loses. Within "local",
             // m.desktop beats z.desktop although it is written second.
             d.App("usr", "a.desktop");
             d.App("local", "z.desktop");
             d.App("local", "m.desktop");
         },
         "m.desktop"},
        {"no default: in the order of the folder's cache",
         [](DesktopFolders& d) {
             d.App("usr", "a.desktop");
             d.App("usr", "b.desktop");
             // By name a.desktop would come first, so b.desktop can only win through the cache's
             // order.
             d.Write("usr/applications/mimeinfo.cache",
                     "[MIME Cache]\ninode/directory=b.desktop;a.desktop;\n");
         },
         "b.desktop"},
        {"no default: a removed association is passed over",
         [](DesktopFolders& d) {
             d.App("local", "a.desktop");
             d.App("usr", "b.desktop");
             d.Write("config/mimeapps.list", "[Removed Associations]\ninode/directory=a.desktop\n");
         },
         "b.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case keeps one case's files out of the next.
        DesktopFolders d;
        c.make(d);
        EXPECT_EQ(d.Default(), c.expected);
    }
}

TEST(MimeApps, TheEntryCarriesItsJapaneseNameAndItsCategories) {
    DesktopFolders d;
    d.Entry("usr", "tool.desktop",
            "Name=Tool\nName[ja]=ツール\nCategories=Qt;System;Filesystem;\n"
            "MimeType=inode/directory;\n");
    auto app = DefaultApplication(kFolders, d.dirs);
    // Stops here on an empty result, which the lines below would dereference.
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->name, "ツール");
    EXPECT_EQ(app->path, d.t.Path("usr/applications/tool.desktop"));
    // The semicolon that ends the list adds no empty fourth category.
    EXPECT_EQ(app->categories, (std::vector<std::string>{"Qt", "System", "Filesystem"}));
}

TEST(MimeApps, DiskAnalyzersAreToldFromFileManagers) {
    struct Case {
        const char* id;
        std::vector<std::string> categories;
        bool analyzer;
    };
    // The first row has no categories, so its id alone has to decide. "other.desktop" passes by
    // System with Filesystem; "both.desktop" has the same two, and FileManager turns the answer to
    // false.
    const std::vector<Case> cases = {
        {"tamrisk.desktop", {}, true},
        {"org.gnome.baobab.desktop", {"GTK", "GNOME", "System"}, true},
        {"qdirstat.desktop", {"Qt", "Utility"}, true},
        {"other.desktop", {"Qt", "System", "Filesystem"}, true},
        {"org.example.Files.desktop", {"System", "FileTools", "FileManager"}, false},
        {"both.desktop", {"System", "Filesystem", "FileManager"}, false},
        {"code.desktop", {"TextEditor", "Development"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDiskAnalyzer({c.id, "", "", c.categories}), c.analyzer) << c.id;
    }
}

}  // namespace
}  // namespace tamrisk
