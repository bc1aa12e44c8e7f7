/*
 * Checks how settings are parsed, limited and defaulted, with a map keyed by section and key in
 * place of a file. Load feeds the map to LoadSettingsFrom, which sets the global settings; Save
 * collects the numbers that SaveSettingsTo writes from them. The globals are shared by the tests,
 * so a test loads before it reads them, and loading an empty map brings the defaults back. Going
 * through Load and then Save shows which value the program settles on for a stored text.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/Settings.h"
#include "scan/ScanThreads.h"

namespace tamrisk {
namespace {

using Store = std::map<std::pair<std::string, std::string>, std::string>;

// A missing key is reported as no value, which is different from a key stored with an empty text.
void Load(const Store& store) {
    LoadSettingsFrom([&](const char* section, const char* key) -> std::optional<std::string> {
        auto it = store.find({section, key});
        if (it == store.end()) {
            return std::nullopt;
        }
        return it->second;
    });
}

// Passes only the function for numbers, so the exclude patterns, the one text among the settings,
// do not appear in the map.
Store Save() {
    Store store;
    SaveSettingsTo([&](const char* section, const char* key, std::int32_t value) {
        store[{section, key}] = std::to_string(value);
    });
    return store;
}

TEST(Settings, DefaultsOfAFirstStart) {
    Load({});
    EXPECT_EQ(g_rcWindow, (Rect{0, 0, 320, 480}));
    EXPECT_EQ(g_nSplitterPos, 100);
    EXPECT_EQ(g_bDoOnStart, 0);
    // Red is the lowest byte of a colour and green the next, so these are a full red and a green
    // of 0xC0.
    EXPECT_EQ(g_crLargeColor, 0x0000FFu);
    EXPECT_EQ(g_crSmallColor, 0x00C000u);
    EXPECT_EQ(g_nBaseUnit, 0);
    EXPECT_EQ(g_nThreshold, 10);
    EXPECT_EQ(g_nOrikaesi, 0);
    EXPECT_EQ(g_bNoShowFolder, 0);
    EXPECT_EQ(g_nSortType, 2);
    EXPECT_EQ(g_nDispByCluster, 1);
    // The scan's own settings: the largest thousand files named, nothing else changed.
    EXPECT_EQ(g_nLargestFiles, 1000);
    EXPECT_EQ(g_bHardLinksOnce, 0);
    EXPECT_EQ(g_bCrossFileSystems, 0);
    EXPECT_EQ(g_nScanThreads, 0);
    EXPECT_EQ(g_strExcludePatterns, "");
    ScanOptions options = ScanOptionsFromSettings();
    EXPECT_EQ(options.largestFiles, 1000u);
    // One expectation for three settings: it fails as soon as either switch is on or a pattern is
    // present.
    EXPECT_FALSE(options.hardLinksOnce || options.crossFileSystems || !options.excludes.Empty());
    EXPECT_EQ(DisplayRuleFromSettings(), DisplayRule{}) << "cluster sizes, the folder as 100 %";
    // The window's own: no treemap, and its height for the frame to choose; Japanese whatever
    // the locale; the graph's row as it always was (no dates).
    EXPECT_EQ(g_bTreemap, 0);
    EXPECT_EQ(g_nTreemapHeight, 0);
    EXPECT_EQ(g_nLanguage, kLanguageJapanese);
    EXPECT_EQ(g_crGrowthColor, kDefaultGrowthColor);
    EXPECT_EQ(g_bShowNewest, 0);
    // 23 numbers; the settings file has 24 keys, since the exclude patterns are stored there as
    // text.
    EXPECT_EQ(Save().size(), 14u + 4u + 5u)
        << "the fourteen, then the scan's four numbers and the window's five";
}

TEST(Settings, TheScanSettingsAndTheirLimits) {
    // Numbers out of range are moved to the nearest limit here, not replaced by the default: -5
    // files becomes 0, not 1000, and 100000 threads becomes the maximum. The switch stored as 7
    // becomes 1.
    Load({{{"Option", "LargestFiles"}, "-5"},
          {{"Option", "HardLinksOnce"}, "7"},
          {{"Option", "ScanThreads"}, "100000"},
          {{"Option", "ExcludePatterns"}, "*.iso\n\n# a comment\nnode_modules\n"}});
    EXPECT_EQ(g_nLargestFiles, 0);
    EXPECT_EQ(g_bHardLinksOnce, 1);
    EXPECT_EQ(g_nScanThreads, MostScanThreads()) << "the most a walk runs";
    ScanOptions options = ScanOptionsFromSettings();
    EXPECT_EQ(options.largestFiles, 0u);
    EXPECT_TRUE(options.hardLinksOnce);
    // The blank line and the comment are dropped only in the options made for the scan; the
    // setting itself keeps them, as the save below shows.
    EXPECT_EQ(options.excludes.Patterns(), (std::vector<std::string>{"*.iso", "node_modules"}));
    std::string text;
    // The numbers are thrown away, as only the text matters here. If the second function were
    // never called, `text` would stay empty and the last check would fail.
    SaveSettingsTo([](const char*, const char*, std::int32_t) {},
                   [&](const char* section, const char* key, const std::string& value) {
                       EXPECT_STREQ(section, "Option");
                       EXPECT_STREQ(key, "ExcludePatterns");
                       text = value;
                   });
    EXPECT_EQ(text, "*.iso\n\n# a comment\nnode_modules\n") << "kept as the user wrote it";
}

TEST(Settings, RoundTripAndTheWindowAsPositionAndSize) {
    Load({});
    g_rcWindow = {50, 60, 750, 560};
    g_nSortType = 1;
    Store saved = Save();
    // Indexing the map adds an empty text for a key that was not saved, so a missing key shows up
    // as a failed comparison.
    auto value = [&](const char* key) { return saved[{"WinPos", key}]; };
    EXPECT_EQ(value("Top"), "60");
    EXPECT_EQ(value("Left"), "50");
    EXPECT_EQ(value("Width"), "700");
    EXPECT_EQ(value("Height"), "500");
    // Back to the defaults first, so that the second load has to restore the window and the sort
    // type from the saved values.
    Load({});
    Load(saved);
    EXPECT_EQ(g_rcWindow, (Rect{50, 60, 750, 560}));
    EXPECT_EQ(g_nSortType, 1);
}

TEST(Settings, BadValuesReadAsTheirDefaults) {
    // A sign and surrounding spaces are accepted, but the whole text must be one decimal number
    // within 32 bits: "12abc" gives nothing, not 12. The lowest value is written as a subtraction
    // because 2147483648 by itself does not fit an int.
    const std::pair<const char*, std::optional<std::int32_t>> texts[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (auto [text, value] : texts) {
        EXPECT_EQ(ParseSettingValue(text), value) << text;
    }
    // The width has digits only but is beyond 32 bits, so it counts as bad and gives the default
    // 320, not the largest value.
    Load({{{"Option", "Threshold"}, "abc"},
          {{"Option", "SortType"}, "1"},
          {{"WinPos", "Width"}, "99999999999"}});
    EXPECT_EQ(g_nThreshold, 10);
    EXPECT_EQ(g_nSortType, 1) << "a good key survives among bad ones";
    EXPECT_EQ(g_rcWindow.Width(), 320);
}

TEST(Settings, OneMeaningOneValue) {
    // What the program reads with one meaning loads as the value it writes for it.
    const struct {
        // `stored` is the text loaded, and `loaded` the number expected when the settings are
        // saved again.
        const char* key;
        const char* stored;
        std::int32_t loaded;
    } cases[] = {
        {"DispByCluster", "2", 1},  // any non-zero is on, for the graph as for the sort
        {"DispByCluster", "-1", 1},
        {"DispByCluster", "0", 0},
        {"NoShowFolder", "7", 1},
        {"LargeColor", "-1", 0x0000FF},        // no colour: the default red
        {"LargeColor", "16777216", 0x0000FF},  // 0x01000000
        {"LargeColor", "16777215", 0xFFFFFF},  // white is a colour
        {"SmallColor", "-2", 0x00C000},
        {"SmallColor", "255", 0x0000FF},
        {"Treemap", "5", 1},
        {"Treemap", "-1", 1},
        {"Treemap", "0", 0},
        {"TreemapHeight", "-40", 0},  // no height: the frame chooses, as for 0
        {"TreemapHeight", "250", 250},
        {"Language", "1", 1},  // English
        {"Language", "2", 0},  // a language this version does not have: Japanese
        {"Language", "-1", 0},
    };
    for (const auto& c : cases) {
        // TreemapHeight is the only key in the table that is kept with the window's position.
        const char* section = std::string_view(c.key) == "TreemapHeight" ? "WinPos" : "Option";
        Load({{{section, c.key}, c.stored}});
        Store saved = Save();
        const std::string value = saved[{section, c.key}];
        // Compared as decimal text, the way it is saved: a LargeColor of "-1" comes back as "255",
        // which is 0x0000FF.
        EXPECT_EQ(value, std::to_string(c.loaded)) << c.key << "=" << c.stored;
    }
    Load({{{"Option", "BaseUnit"}, "2"}, {{"Option", "DispByCluster"}, "0"}});
    EXPECT_EQ(g_nBaseUnit, 2) << "BaseUnit 2 acts as 1 and stays 2 until the options say 1";
    EXPECT_EQ(DisplayRuleFromSettings(), (DisplayRule{.m_nDispByCluster = 0, .m_nBaseUnit = 2}));
}

TEST(Settings, ExtremeWindowValuesLoadWithoutOverflow) {
    Load({{{"WinPos", "Top"}, "-2147483648"},
          {{"WinPos", "Height"}, "-5"},
          {{"WinPos", "Left"}, "2147483647"},
          {{"WinPos", "Width"}, "2147483647"}});
    // The edges need more than 32 bits: top -2147483648 with height -5 puts the bottom at
    // -2147483653.
    EXPECT_EQ(g_rcWindow.top, -2147483648LL);
    EXPECT_EQ(g_rcWindow.Height(), -5);
    // Left plus width, 2147483647 + 2147483647 = 4294967294. The width is the difference of the
    // two edges, so it comes back exact only because the sum did not wrap.
    EXPECT_EQ(g_rcWindow.right, 2LL * 2147483647);
    EXPECT_EQ(g_rcWindow.Width(), 2147483647);
    Store saved = Save();
    auto value = [&](const char* key) { return saved[{"WinPos", key}]; };
    EXPECT_EQ(value("Height"), "-5") << "saved as read";
    EXPECT_EQ(value("Width"), "2147483647");
}

}  // namespace
}  // namespace tamrisk
