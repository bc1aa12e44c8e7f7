/*
 * Holds the settings as global variables and moves them to and from a store that it reaches only
 * through callbacks. Static tables tie each section and key to a default, a getter and a setter,
 * and both loading and saving walk these tables. A load sets each variable from the stored text or
 * its default and then normalises; a save writes the variables as they stand. The exclusion
 * patterns are text, so they pass beside the tables.
 */
#include "app/Settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

#include "document/SortOrder.h"
#include "scan/ExcludeRules.h"
#include "scan/ScanThreads.h"

namespace tamrisk {

Rect g_rcWindow;
int g_nSplitterPos = 0;
int g_bDoOnStart = 0;
ColorRef g_crLargeColor = 0;
ColorRef g_crSmallColor = 0;
int g_nBaseUnit = 0;
int g_nThreshold = 0;
int g_nOrikaesi = 0;
int g_bNoShowFolder = 0;
int g_nSortType = 0;
int g_nDispByCluster = 0;
int g_nLargestFiles = 0;
int g_bHardLinksOnce = 0;
int g_bCrossFileSystems = 0;
int g_nScanThreads = 0;
std::string g_strExcludePatterns;
int g_bTreemap = 0;
int g_nTreemapHeight = 0;
int g_nLanguage = 0;
ColorRef g_crGrowthColor = 0;
int g_bShowNewest = 0;

namespace {

// A window coordinate as the store keeps it. What the load read fits; what the frame wrote back
// fits too, since it lies on the desktop.
std::int32_t Stored(std::int64_t value) {
    // Clamped first because a plain cast would wrap: 2147483650 is stored as 2147483647, not as a
    // negative position.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Both lambdas keep the pointer, so the variable must live as long as the static table that holds
// the entry; the globals above do.
SettingEntry IntSetting(const char* section, const char* key, std::int32_t def, int* variable) {
    return {section, key, def, [variable] { return static_cast<std::int32_t>(*variable); },
            [variable](std::int32_t v) { *variable = v; }};
}

// The store knows only signed 32-bit values, so the colour is cast both ways with its bits
// unchanged. A stored -1 comes back as 0xFFFFFFFF, which NormaliseSettings then replaces by the
// default colour.
SettingEntry ColorSetting(const char* key, std::int32_t def, ColorRef* variable) {
    return {"Option", key, def, [variable] { return static_cast<std::int32_t>(*variable); },
            [variable](std::int32_t v) { *variable = static_cast<ColorRef>(v); }};
}

// The order here is the order of saving, and LoadOrder refers to the entries by index, so moving
// one means changing the indices there as well. The setters for Height and Width add to the
// current top and left: with Top 100, a Height of 480 gives bottom 580. Run before Top, the same
// setter would leave a bottom that no longer matches the height.
const std::array<SettingEntry, 14>& Table() {
    static const std::array<SettingEntry, 14> table = {{
        {"WinPos", "Top", 0, [] { return Stored(g_rcWindow.top); },
         [](std::int32_t v) { g_rcWindow.top = v; }},
        {"WinPos", "Left", 0, [] { return Stored(g_rcWindow.left); },
         [](std::int32_t v) { g_rcWindow.left = v; }},
        {"WinPos", "Height", 480, [] { return Stored(g_rcWindow.Height()); },
         [](std::int32_t v) { g_rcWindow.bottom = g_rcWindow.top + v; }},
        {"WinPos", "Width", 320, [] { return Stored(g_rcWindow.Width()); },
         [](std::int32_t v) { g_rcWindow.right = g_rcWindow.left + v; }},
        IntSetting("WinPos", "SplitterPos", 100, &g_nSplitterPos),
        IntSetting("Option", "DoOnStart", 0, &g_bDoOnStart),
        ColorSetting("LargeColor", static_cast<std::int32_t>(kDefaultLargeColor), &g_crLargeColor),
        ColorSetting("SmallColor", static_cast<std::int32_t>(kDefaultSmallColor), &g_crSmallColor),
        IntSetting("Option", "BaseUnit", 0, &g_nBaseUnit),
        IntSetting("Option", "Threshold", 10, &g_nThreshold),
        IntSetting("Option", "Orikaesi", 0, &g_nOrikaesi),
        IntSetting("Option", "NoShowFolder", 0, &g_bNoShowFolder),
        IntSetting("Option", "SortType", kSortBySize, &g_nSortType),
        IntSetting("Option", "DispByCluster", 1, &g_nDispByCluster),
    }};
    return table;
}

// No entry here depends on another, so unlike the first table this one is loaded in its own order.
const std::array<SettingEntry, 4>& ScanTable() {
    static const std::array<SettingEntry, 4> table = {{
        IntSetting("Option", "LargestFiles", 1000, &g_nLargestFiles),
        IntSetting("Option", "HardLinksOnce", 0, &g_bHardLinksOnce),
        IntSetting("Option", "CrossFileSystems", 0, &g_bCrossFileSystems),
        IntSetting("Option", "ScanThreads", 0, &g_nScanThreads),
    }};
    return table;
}

// Each entry carries its own section, so one table can hold both "WinPos" and "Option" settings.
const std::array<SettingEntry, 5>& WindowTable() {
    static const std::array<SettingEntry, 5> table = {{
        IntSetting("Option", "Treemap", 0, &g_bTreemap),
        IntSetting("WinPos", "TreemapHeight", 0, &g_nTreemapHeight),
        IntSetting("Option", "Language", kLanguageJapanese, &g_nLanguage),
        ColorSetting("GrowthColor", static_cast<std::int32_t>(kDefaultGrowthColor),
                     &g_crGrowthColor),
        IntSetting("Option", "ShowNewest", 0, &g_bShowNewest),
    }};
    return table;
}

// The most a scan keeps: a longer list is no list to read.
constexpr int kMostLargestFiles = 100000;

}  // namespace

// The span points into a function's static array, so callers may keep it.
std::span<const SettingEntry> ScanSettingsTable() {
    return ScanTable();
}

std::span<const SettingEntry> WindowSettingsTable() {
    return WindowTable();
}

// Reads the globals at the moment of the call; a setting changed afterwards needs a new call to
// take effect. The thread count is not among the options filled in here.
ScanOptions ScanOptionsFromSettings() {
    ScanOptions options;
    // A negative count must not reach the cast, where -1 would become the largest std::size_t.
    options.largestFiles = static_cast<std::size_t>(std::max(g_nLargestFiles, 0));
    options.hardLinksOnce = g_bHardLinksOnce != 0;
    options.crossFileSystems = g_bCrossFileSystems != 0;
    options.excludes = ExcludeRules(ParsePatternLines(g_strExcludePatterns));
    return options;
}

DisplayRule DisplayRuleFromSettings() {
    return {.m_nDispByCluster = g_nDispByCluster, .m_nBaseUnit = g_nBaseUnit};
}

std::span<const SettingEntry> SettingsTable() {
    return Table();
}

// Holds pointers into the static array of Table, built on the first call. An entry added to Table
// but not listed here would be saved and never loaded.
std::span<const SettingEntry* const> LoadOrder() {
    // Top and Left first, then Width and Height on top of them, then the rest as saved.
    static const std::array<const SettingEntry*, 14> order = [] {
        const auto& t = Table();
        // t[3] is Width and t[2] is Height; both come after t[0] and t[1], Top and Left, which
        // their setters add to.
        return std::array<const SettingEntry*, 14>{&t[0],  &t[1],  &t[3],  &t[2], &t[4],
                                                   &t[5],  &t[6],  &t[7],  &t[8], &t[9],
                                                   &t[10], &t[11], &t[12], &t[13]};
    }();
    return order;
}

// Strips the blanks, then demands that the whole rest is one number. " +42 " gives 42; "12px"
// gives nothing because parsing stops before the end, and 2147483648 gives nothing because it is
// out of range.
std::optional<std::int32_t> ParseSettingValue(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void LoadSettingsFrom(
    const std::function<std::optional<std::string>(const char*, const char*)>& read) {
    // This table goes through LoadOrder, not its saving order, so that left and top are set before
    // the width and height are added to them.
    for (const SettingEntry* e : LoadOrder()) {
        std::optional<std::int32_t> value;
        if (std::optional<std::string> text = read(e->section, e->key)) {
            value = ParseSettingValue(*text);
        }
        // The setter runs even when nothing usable was stored, so a repeated load leaves no older
        // value behind.
        e->set(value.value_or(e->defaultValue));
    }
    for (std::span<const SettingEntry> table : {ScanSettingsTable(), WindowSettingsTable()}) {
        for (const SettingEntry& e : table) {
            std::optional<std::int32_t> value;
            if (std::optional<std::string> text = read(e.section, e.key)) {
                value = ParseSettingValue(*text);
            }
            e.set(value.value_or(e.defaultValue));
        }
    }
    g_strExcludePatterns = read("Option", kExcludePatternsKey).value_or(std::string());
    // Comes last, since it corrects the raw values that the loops above have just put into the
    // globals.
    NormaliseSettings();
}

// Changes the globals in place. The window rectangle, splitter position, base unit, threshold and
// sort type are not touched, so code that uses them may meet whatever number the store held.
void NormaliseSettings() {
    // One meaning, one value: a non-zero flag is on, and a value with bits above 0x00BBGGRR is no
    // colour, so the default one is drawn and shown.
    g_nDispByCluster = g_nDispByCluster != 0 ? 1 : 0;
    g_bNoShowFolder = g_bNoShowFolder != 0 ? 1 : 0;
    // Tests the top eight bits: 0x00FFFFFF stays as it is, while 0x010000FF is replaced.
    if ((g_crLargeColor & 0xFF000000u) != 0) {
        g_crLargeColor = kDefaultLargeColor;
    }
    if ((g_crSmallColor & 0xFF000000u) != 0) {
        g_crSmallColor = kDefaultSmallColor;
    }
    if ((g_crGrowthColor & 0xFF000000u) != 0) {
        g_crGrowthColor = kDefaultGrowthColor;
    }
    g_bHardLinksOnce = g_bHardLinksOnce != 0 ? 1 : 0;
    g_bCrossFileSystems = g_bCrossFileSystems != 0 ? 1 : 0;
    // Zero stays zero, a negative count becomes 0, and 250000 becomes 100000.
    g_nLargestFiles = std::clamp(g_nLargestFiles, 0, kMostLargestFiles);
    g_nScanThreads = ClampScanThreads(g_nScanThreads);
    g_bTreemap = g_bTreemap != 0 ? 1 : 0;
    g_nTreemapHeight = std::max(g_nTreemapHeight, 0);
    // A language this program does not have (one a later version added) is the default.
    if (g_nLanguage != kLanguageEnglish) {
        g_nLanguage = kLanguageJapanese;
    }
    g_bShowNewest = g_bShowNewest != 0 ? 1 : 0;
}

// Writes the tables in a fixed order, the first fourteen, the scan's and the window's, and the
// text last. Nothing is normalised on the way out.
void SaveSettingsTo(
    const std::function<void(const char*, const char*, std::int32_t)>& write,
    const std::function<void(const char*, const char*, const std::string&)>& writeText) {
    for (const SettingEntry& e : Table()) {
        write(e.section, e.key, e.get());
    }
    for (const SettingEntry& e : ScanTable()) {
        write(e.section, e.key, e.get());
    }
    for (const SettingEntry& e : WindowTable()) {
        write(e.section, e.key, e.get());
    }
    // Calling an empty std::function throws, so a caller that gives no text writer gets the
    // integers alone.
    if (writeText) {
        writeText("Option", kExcludePatternsKey, g_strExcludePatterns);
    }
}

}  // namespace tamrisk
