#include <gtest/gtest.h>

#include <map>

#include "app/Settings.h"

namespace tamrisk {
namespace {

using Store = std::map<std::pair<std::string, std::string>, std::string>;

void Load(const Store& store) {
    LoadSettingsFrom([&](const char* section, const char* key) -> std::optional<std::string> {
        auto it = store.find({section, key});
        if (it == store.end()) {
            return std::nullopt;
        }
        return it->second;
    });
}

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
    EXPECT_EQ(g_crLargeColor, 0x0000FFu);
    EXPECT_EQ(g_crSmallColor, 0x00C000u);
    EXPECT_EQ(g_nBaseUnit, 0);
    EXPECT_EQ(g_nThreshold, 10);
    EXPECT_EQ(g_nOrikaesi, 0);
    EXPECT_EQ(g_bNoShowFolder, 0);
    EXPECT_EQ(g_nSortType, 2);
    EXPECT_EQ(g_nDispByCluster, 1);
    EXPECT_EQ(Save().size(), 14u);
}

TEST(Settings, RoundTripAndTheWindowAsPositionAndSize) {
    Load({});
    g_rcWindow = {50, 60, 750, 560};
    g_nSortType = 1;
    Store saved = Save();
    auto value = [&](const char* key) { return saved[{"WinPos", key}]; };
    EXPECT_EQ(value("Top"), "60");
    EXPECT_EQ(value("Left"), "50");
    EXPECT_EQ(value("Width"), "700");
    EXPECT_EQ(value("Height"), "500");
    Load({});
    Load(saved);
    EXPECT_EQ(g_rcWindow, (Rect{50, 60, 750, 560}));
    EXPECT_EQ(g_nSortType, 1);
}

TEST(Settings, BadValuesReadAsTheirDefaults) {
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
    Load({{{"Option", "Threshold"}, "abc"},
          {{"Option", "SortType"}, "1"},
          {{"WinPos", "Width"}, "99999999999"}});
    EXPECT_EQ(g_nThreshold, 10);
    EXPECT_EQ(g_nSortType, 1) << "a good key survives among bad ones";
    EXPECT_EQ(g_rcWindow.Width(), 320);
}

}  // namespace
}  // namespace tamrisk
