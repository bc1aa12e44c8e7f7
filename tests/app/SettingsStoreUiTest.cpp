/*
 * Checks the settings against a file on disk. LoadSettings and SaveSettings move values between
 * that file and the global settings, while the fixture reads the file back through QSettings or
 * writes it as raw text, so that both sides can be checked separately. The file is removed around
 * each test but the globals live on, so the tests load before they rely on them; keys that the
 * file lacks then get their defaults. The last test stands apart and covers how the start folder
 * is picked from the arguments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "app/Settings.h"
#include "app/ui/SettingsStore.h"
#include "app/ui/TamriskApp.h"
#include "support/Capabilities.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

// Each test starts without a settings file (the test main put the config folder in a temporary
// home).
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile::remove(SettingsFilePath());
        // Removes the folder and then its parents, as far as they are empty; that is why the file
        // goes first.
        QDir().rmpath(QFileInfo(SettingsFilePath()).path());
    }
    void TearDown() override { SetUp(); }

    QStringList StoredKeys() {
        // Opened by path and format, independent of the program's own load, so a key that is
        // stored but never read would show up as well.
        QSettings s(SettingsFilePath(), QSettings::IniFormat);
        return s.allKeys();
    }
    void WriteFile(const QByteArray& content) {
        // SetUp removed the folder together with the file, and opening a file for writing does not
        // create its folder.
        QDir().mkpath(QFileInfo(SettingsFilePath()).path());
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
};

TEST_F(SettingsStoreTest, LivesWhereTheNativeFormatPutsIt) {
    EXPECT_TRUE(SettingsFilePath().endsWith("/KOVELT Soft/Tamrisk.conf"))
        << SettingsFilePath().toStdString();
}

TEST_F(SettingsStoreTest, RoundTripWithTheFourteenKeysAndTheScanSettings) {
    LoadSettings();
    EXPECT_EQ(g_rcWindow, (Rect{0, 0, 320, 480}));
    // The rectangle holds edges: left 50, top 60, right 750, bottom 560. The file holds position
    // and size, hence the width of 750 - 50 = 700 checked below.
    g_rcWindow = {50, 60, 750, 560};
    g_crSmallColor = Rgb(1, 2, 3);
    g_nThreshold = 150;
    g_bHardLinksOnce = 1;
    const std::string patterns = "*.iso\nbuild, old\n\"quoted\" \xE6\x97\xA5\xE6\x9C\xAC\n/a/b";
    g_strExcludePatterns = patterns;
    ASSERT_TRUE(SaveSettings());
    QStringList keys = StoredKeys();
    // The expected list is alphabetical, so the comparison does not depend on the order in which
    // QSettings returns the keys.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"Option/BaseUnit",        "Option/CrossFileSystems",
                                 "Option/DispByCluster",   "Option/DoOnStart",
                                 "Option/ExcludePatterns", "Option/GrowthColor",
                                 "Option/HardLinksOnce",   "Option/Language",
                                 "Option/LargeColor",      "Option/LargestFiles",
                                 "Option/NoShowFolder",    "Option/Orikaesi",
                                 "Option/ScanThreads",     "Option/ShowNewest",
                                 "Option/SmallColor",      "Option/SortType",
                                 "Option/Threshold",       "Option/Treemap",
                                 "WinPos/Height",          "WinPos/Left",
                                 "WinPos/SplitterPos",     "WinPos/Top",
                                 "WinPos/TreemapHeight",   "WinPos/Width"}));
    QSettings raw(SettingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("WinPos/Width").toString(), "700");
    // Red is in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(raw.value("Option/SmallColor").toString(), "197121");
    // The globals are overwritten first, so the values checked after the load can only have come
    // from the file.
    g_rcWindow = {};
    g_nThreshold = 0;
    g_strExcludePatterns.clear();
    LoadSettings();
    EXPECT_EQ(g_rcWindow, (Rect{50, 60, 750, 560}));
    EXPECT_EQ(g_crSmallColor, Rgb(1, 2, 3));
    EXPECT_EQ(g_nThreshold, 150);
    EXPECT_EQ(g_bHardLinksOnce, 1);
    EXPECT_EQ(g_strExcludePatterns, patterns) << "commas, quotes and lines survive the store";
}

TEST_F(SettingsStoreTest, BadAndDamagedValuesReadAsDefaults) {
    // Width is one more than a 32-bit integer holds and Threshold is empty, so both fall back to
    // their defaults, as does the text in Top. The last line breaks off inside its key, which
    // leaves DispByCluster unset. Height is a valid number and is kept although it is negative.
    WriteFile(
        "[WinPos]\nTop=abc\nLeft=12\nWidth=2147483648\nHeight=-5\n"
        "[Option]\nThreshold=\nSortType=1\nBaseUnit=2\nDispBy");  // cut off mid-line
    LoadSettings();
    EXPECT_EQ(g_rcWindow.top, 0);
    EXPECT_EQ(g_rcWindow.left, 12);
    EXPECT_EQ(g_rcWindow.Width(), 320);
    EXPECT_EQ(g_rcWindow.Height(), -5) << "read as stored; the frame makes it usable";
    EXPECT_EQ(g_nThreshold, 10);
    EXPECT_EQ(g_nSortType, 1);
    EXPECT_EQ(g_nBaseUnit, 2);
    EXPECT_EQ(g_nDispByCluster, 1);
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeWrittenLosesNothingInMemory) {
    // The settings file's place is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(SettingsFilePath()));
    LoadSettings();
    g_nThreshold = 42;
    EXPECT_FALSE(SaveSettings());
    EXPECT_EQ(g_nThreshold, 42);
    // The fixture's file removal does not delete a folder, and the second half needs the place
    // free.
    QDir(SettingsFilePath()).removeRecursively();

    // A folder that cannot be written, as a user meets it even when the tests run as root.
    QString folder = QFileInfo(SettingsFilePath()).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Readable and searchable but not writable, so no file can be created inside.
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0555), 0);
    {
        testing::DacCapabilitiesDropped asUser;
        // Root passes over permission bits by its capabilities, so the save would succeed unless
        // they were really dropped. Any other user is refused by the mode alone.
        if (geteuid() == 0) {
            ASSERT_TRUE(asUser.Ok());
        }
        EXPECT_FALSE(SaveSettings());
        EXPECT_EQ(g_nThreshold, 42);
    }
    chmod(folder.toLocal8Bit().constData(), 0755);
}

TEST(CommandLine, TheFirstArgumentThatIsNoSwitchIsTheFolder) {
    // The first "--" ends the switches, and whatever follows is the folder. In the last case the
    // second "--" is therefore the answer; in "--geometry=1 data other" the switch is skipped and
    // the first plain argument wins.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"/home"}, "/home"},  // a path beginning with / is no switch here
        {{"-x", "/srv"}, "/srv"},
        {{"--geometry=1", "data", "other"}, "data"},
        {{"--", "-x"}, "-x"},
        {{"-a", "--", "--", "x"}, "--"},
    };
    for (const auto& [args, folder] : cases) {
        EXPECT_EQ(CTamriskApp::StartFolderArgument(args), folder);
    }
}

}  // namespace
}  // namespace tamrisk
