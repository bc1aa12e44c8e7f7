#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Settings.h"
#include "resources/TextMarks.h"
#include "scan/ScanResult.h"

namespace tamrisk {

// The window rectangle before creation: a position that is negative or not inside the desktop
// becomes 0 (the size kept), a size that is not positive or larger than the desktop becomes the
// desktop's. Changes `window` itself, as the settings variable is corrected too. There is no lower
// bound on the size.
void ValidateWindowRect(Rect& window, const Rect& desktop);
// The splitter's left column: a width that is not positive or not below the window's width
// becomes a third of it.
int ValidateSplitterPos(int splitterPos, int windowWidth);

// The drive status panes: capacity, unused space, files, folders, bytes per cluster.
inline constexpr std::array<std::string_view, 5> kStatusPaneTemplates = {
    QT_TRANSLATE_NOOP("Tamrisk", "全容量 999,999M"),
    QT_TRANSLATE_NOOP("Tamrisk", "使用済 999,999M"),
    QT_TRANSLATE_NOOP("Tamrisk", "全ﾌｧｲﾙ数 99999999"),
    QT_TRANSLATE_NOOP("Tamrisk", "全ﾌｫﾙﾀﾞ数 99999999"),
    QT_TRANSLATE_NOOP("Tamrisk", "999999 ﾊﾞｲﾄ/ｸﾗｽﾀ")};

// Megabytes of 1,000,000 bytes, truncated toward zero.
std::int32_t Megabytes(double bytes);
// A count in decimal with commas in threes.
std::string GroupedCount(std::int64_t value);
// The first pane's text after a scan: ready, or briefly what makes the result differ from a plain
// scan: exclusions, hard links counted once (with the bytes not counted twice), other file
// systems entered, and how many folders could not be read completely. The texts go through
// `lookup` (none: Japanese).
std::string ReadyPaneText(const ScanResult& result, const TextLookup& lookup = {});
// The five pane texts for the document's figures (-1 counts: not examined).
std::array<std::string, 5> StatusPaneTexts(double capacity, double used, std::int64_t files,
                                           std::int64_t folders, std::uint32_t bytesPerCluster,
                                           const TextLookup& lookup = {});

// Drive buttons per row at most: the Orikaesi setting, or no limit of its own (9999) when it is
// not positive; the rows wrap earlier where the buttons do not fit beside the chooser.
int DriveButtonsPerRow(int orikaesi);

// The drive panel's geometry, from the measured sizes: the drive buttons in rows, START below
// them across the drive area, the framed folder chooser to the right, the whole panel as tall as
// the chooser.
struct PanelMetrics {
    int imageWidth = 16;
    int imageHeight = 16;
    int captionHeight = 0;           // height of "W:" in the frame's font
    std::vector<int> captionWidths;  // each drive's caption, whole (a very long one elided already)
    int minCaptionWidth = 0;         // width of "W:": no button is narrower than for that
    int sampleHeight = 0;            // height of the chooser's sample caption: it is 5 of them tall
    int listWidth = 0;               // the chooser's width: its sample caption
    int listMinWidth = 0;            // the narrowest chooser that is still of use
    int separatorWidth = 8;          // the plain gaps of the tool bar
};
struct PanelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    bool operator==(const PanelRect&) const = default;
};
struct PanelLayout {
    int rows = 0;
    int rowHeight = 0;
    int extra = 0;                   // the height the rows beyond the first add
    PanelRect driveArea;             // tool bar item 0
    std::vector<PanelRect> buttons;  // one per drive; a caption gets the width less image and face
    PanelRect start;
    PanelRect listFrame;  // tool bar item 2, the sunken frame
    PanelRect list;       // the chooser inside it
    int width = 0;
    int height = 0;
};
// The height of a row of drive buttons: the taller of the image and the caption, plus 13 for the
// 3-D face. A button is its caption's width plus the image and 18.
int DriveRowHeight(int imageHeight, int captionHeight);
int DriveButtonWidth(int captionWidth, int imageWidth);
// The chooser's height for `rows` rows of buttons: 5 rows of the sample caption plus the extra
// rows of buttons.
int ChooserHeight(int rows, int rowHeight, int sampleHeight);
// Lays the panel out for `width` pixels (0 or less: no limit). Each button is as wide as its own
// caption. Buttons go in rows of at most `perRow`, and a row wraps before a button that would not
// fit beside the chooser; the chooser is as wide as its sample caption unless that leaves the
// widest button no room, and never narrower than listMinWidth. A button wider than the room left
// is narrowed to it (its caption is then elided further).
PanelLayout LayOutDrivePanel(int perRow, int width, const PanelMetrics& m);

// The index of the drive named `path` in `driveNames`, -1 when `path` names none.
int DriveIndex(const std::vector<std::string>& driveNames, const std::string& path);
// Whether `path` is a drive's name: a whole drive, not a folder of one.
bool IsDriveName(const std::vector<std::string>& driveNames, const std::string& path);
// The start folder from the command line is kept when it is an existing folder or a drive's name.
bool IsUsableStartFolder(const std::string& path, const std::vector<std::string>& driveNames,
                         bool existingFolder);
// `path` with its symbolic links followed, as the folder chooser lists it; `path` itself when it
// cannot be resolved (it is missing, or unreadable on the way).
std::string ResolvedPath(const std::string& path);

}  // namespace tamrisk
