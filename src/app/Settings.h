#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/DisplayRule.h"
#include "scan/ScanOptions.h"

namespace tamrisk {

// A window rectangle in screen pixels, right and bottom one past the last pixel. Stored as four
// 32-bit values (position and size); held in 64 bits, so that any stored position plus any
// stored size is exact until the frame has made it fit the desktop.
struct Rect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    std::int64_t Width() const { return right - left; }
    std::int64_t Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// A colour as the settings store it: 0x00BBGGRR.
using ColorRef = std::uint32_t;
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}
inline constexpr ColorRef kDefaultLargeColor = Rgb(255, 0, 0);
inline constexpr ColorRef kDefaultSmallColor = Rgb(0, 192, 0);
// The part of a bar that grew since the result compared with.
inline constexpr ColorRef kDefaultGrowthColor = Rgb(0, 64, 255);

// The settings variables: loaded once at start-up, saved once at exit; in between the program reads
// and changes them in memory. Zero before the load, as the store's defaults come only with it.
extern Rect g_rcWindow;
extern int g_nSplitterPos;
extern int g_bDoOnStart;
extern ColorRef g_crLargeColor;
extern ColorRef g_crSmallColor;
extern int g_nBaseUnit;
extern int g_nThreshold;
extern int g_nOrikaesi;
extern int g_bNoShowFolder;
extern int g_nSortType;
extern int g_nDispByCluster;
// The scan's own options (the 検索 page), kept beside the fourteen: how many of the largest files
// a scan names, hard links counted once, other file systems entered, the thread count (0: one per
// core) and the exclusion patterns, one a line.
extern int g_nLargestFiles;
extern int g_bHardLinksOnce;
extern int g_bCrossFileSystems;
extern int g_nScanThreads;
extern std::string g_strExcludePatterns;
// The window's own settings, kept after the scan's: whether the treemap pane is shown (0 or 1;
// off at first, so that the window is the two panes until the user asks for the map) and its
// height in pixels (0: the frame chooses).
extern int g_bTreemap;
extern int g_nTreemapHeight;
// The window's language as the options sheet chose it: Japanese whatever the locale, English on
// request. It applies from the next start; `tamrisk --language=` overrides it for one run.
enum Language : int { kLanguageJapanese = 0, kLanguageEnglish = 1 };
extern int g_nLanguage;
// The colour of the growth since the compared result in the graph's bars.
extern ColorRef g_crGrowthColor;
// Whether the graph shows the date of the newest file below each folder after its percentage
// (0 or 1; off at first, so that the graph's row is as it always was).
extern int g_bShowNewest;

// One stored setting: where it lives, its default, and how it maps to its variable.
struct SettingEntry {
    const char* section;
    const char* key;
    std::int32_t defaultValue;
    std::function<std::int32_t()> get;
    std::function<void(std::int32_t)> set;
};

// The fourteen settings in the order they are saved. Loading walks them in its own order
// (LoadOrder), since Width and Height are offsets from Left and Top.
std::span<const SettingEntry> SettingsTable();
std::span<const SettingEntry* const> LoadOrder();
// The scan's integer settings, saved and loaded after the fourteen, in the "Option" section.
std::span<const SettingEntry> ScanSettingsTable();
// The window's own settings, saved and loaded after the scan's: Option/Treemap,
// WinPos/TreemapHeight, Option/Language, Option/GrowthColor and Option/ShowNewest.
std::span<const SettingEntry> WindowSettingsTable();
// The one text setting: Option/ExcludePatterns, g_strExcludePatterns.
inline constexpr const char* kExcludePatternsKey = "ExcludePatterns";

// What the scan settings ask of the next scan.
ScanOptions ScanOptionsFromSettings();
// The display rule that DispByCluster and BaseUnit ask for: a new document's, and the base again
// after the options sheet.
DisplayRule DisplayRuleFromSettings();

// Reads a stored text as a setting's value: a decimal 32-bit integer with optional blanks around
// it, or nothing (then the default applies). Unlike a lenient conversion it never turns "abc" into
// 0 or wraps 2147483648.
std::optional<std::int32_t> ParseSettingValue(std::string_view text);

// Walks the tables for a store: `read` returns the stored text of section/key, if any; `write`
// stores a value, `writeText` the text setting. Loading gives every missing or unreadable value
// its default, then normalises.
void LoadSettingsFrom(
    const std::function<std::optional<std::string>(const char* section, const char* key)>& read);
// Values that mean the same are made the same: DispByCluster, NoShowFolder, the scan's flags and
// Treemap become 0 or 1 (any non-zero value is on), a Language other than English is Japanese, a
// colour with bits above 0x00BBGGRR becomes its default, the scan's counts are kept within what a
// scan can use, and a TreemapHeight below 0 becomes 0.
void NormaliseSettings();

void SaveSettingsTo(
    const std::function<void(const char* section, const char* key, std::int32_t value)>& write,
    const std::function<void(const char* section, const char* key, const std::string& text)>&
        writeText = {});

}  // namespace tamrisk
