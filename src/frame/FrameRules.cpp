#include "frame/FrameRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "resources/Resources.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

void ValidateWindowRect(Rect& w, const Rect& desktop) {
    const std::int64_t dw = desktop.right - desktop.left;
    const std::int64_t dh = desktop.bottom - desktop.top;
    // A position that is reset keeps the window's size: a window closed while minimised (far
    // below zero) opens at the corner as large as it was. A position at the desktop's far edge
    // shows nothing of the window either.
    if (w.top < 0 || w.top >= dh) {
        w.bottom -= w.top;
        w.top = 0;
    }
    if (w.left < 0 || w.left >= dw) {
        w.right -= w.left;
        w.left = 0;
    }
    // No size, or more than the desktop holds: the desktop's.
    if (w.Height() <= 0 || w.Height() > dh) {
        w.bottom = w.top + dh;
    }
    if (w.Width() <= 0 || w.Width() > dw) {
        w.right = w.left + dw;
    }
}

int ValidateSplitterPos(int splitterPos, int windowWidth) {
    if (splitterPos <= 0 || splitterPos >= windowWidth) {
        return windowWidth / 3;
    }
    return splitterPos;
}

std::int32_t Megabytes(double bytes) {
    double m = std::trunc(bytes * 0.000001);
    if (!(m > -2147483648.0)) {
        return m != m ? 0 : -2147483647 - 1;
    }
    return m > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(m);
}

std::string GroupedCount(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = InsertThousandsCommas(digits);
    return value < 0 ? "-" + grouped : grouped;
}

std::string ReadyPaneText(const ScanResult& result, const TextLookup& lookup) {
    std::vector<std::string> parts;
    if (!result.options.excludes.Empty()) {
        parts.push_back(LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "除外あり")));
    }
    if (result.options.hardLinksOnce) {
        parts.push_back(
            ArgText(LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "ﾊｰﾄﾞﾘﾝｸは1回(重複 %1 ﾊﾞｲﾄ)")),
                    {GroupedCount(static_cast<std::int64_t>(result.hardLinkBytes))}));
    }
    if (result.options.crossFileSystems) {
        parts.push_back(LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "他のﾌｧｲﾙｼｽﾃﾑも")));
    }
    if (!result.unreadable.empty()) {
        parts.push_back(
            ArgText(LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "完全には読めなかったﾌｫﾙﾀﾞ %1")),
                    {GroupedCount(static_cast<std::int64_t>(result.unreadable.size()))}));
    }
    if (parts.empty()) {
        return LookUp(lookup, kStrReady);
    }
    const std::string separator = LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "、"));
    std::string text = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += separator;
        text += parts[i];
    }
    return text;
}

std::array<std::string, 5> StatusPaneTexts(double capacity, double used, std::int64_t files,
                                           std::int64_t folders, std::uint32_t bytesPerCluster,
                                           const TextLookup& lookup) {
    auto pattern = [&lookup](std::string_view source, const std::string& value) {
        return ArgText(LookUp(lookup, source), {value});
    };
    return {
        pattern(QT_TRANSLATE_NOOP("Tamrisk", "全容量 %1M"), GroupedCount(Megabytes(capacity))),
        pattern(QT_TRANSLATE_NOOP("Tamrisk", "未使用 %1M"),
                GroupedCount(Megabytes(capacity - used))),
        files == -1 ? LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "全ﾌｧｲﾙ数 未調査"))
                    : pattern(QT_TRANSLATE_NOOP("Tamrisk", "全ﾌｧｲﾙ数 %1"), GroupedCount(files)),
        folders == -1
            ? LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "全ﾌｫﾙﾀﾞ数 未調査"))
            : pattern(QT_TRANSLATE_NOOP("Tamrisk", "全ﾌｫﾙﾀﾞ数 %1"), GroupedCount(folders)),
        pattern(QT_TRANSLATE_NOOP("Tamrisk", "%1 ﾊﾞｲﾄ/ｸﾗｽﾀ"), GroupedCount(bytesPerCluster)),
    };
}

int DriveButtonsPerRow(int orikaesi) {
    return orikaesi > 0 ? orikaesi : 9999;
}

int DriveRowHeight(int imageHeight, int captionHeight) {
    return std::max(imageHeight, captionHeight) + 13;
}

int DriveButtonWidth(int captionWidth, int imageWidth) {
    return captionWidth + imageWidth + 18;
}

int ChooserHeight(int rows, int rowHeight, int sampleHeight) {
    return (rows - 1) * rowHeight + 5 * sampleHeight;
}

namespace {

// A drive button's place: its row, its left edge in the drive area, its width.
struct ButtonPlace {
    int row, left, width;
};

// The buttons of widths `wanted` in rows: a row ends after `wrap` of them or before one that does
// not fit in `room`; a button wider than the room is narrowed to it. `areaWidth` grows to the
// widest row.
std::vector<ButtonPlace> PlaceInRows(const std::vector<int>& wanted, int room, int wrap,
                                     int* areaWidth) {
    std::vector<ButtonPlace> places;
    int row = 0;
    int x = 0;
    int inRow = 0;
    for (int want : wanted) {
        const int w = std::min(want, room);
        if (inRow > 0 && (inRow == wrap || x + w > room)) {
            ++row;
            x = 0;
            inRow = 0;
        }
        places.push_back({row, x, w});
        x += w;
        ++inRow;
        *areaWidth = std::max(*areaWidth, x);
    }
    return places;
}

// The width the buttons may take: what the chooser at its full width leaves; where that leaves
// the widest button no room, the chooser gives up width down to its usable least before any
// caption is cut. `fixed`: the gaps and the frame; `width` 0 or less: no limit.
int ButtonRoom(int width, int fixed, int widest, int narrowest, const PanelMetrics& m) {
    if (width <= 0) {
        return std::max(1 << 30, narrowest);
    }
    int room = width - fixed - m.listWidth;
    if (room < widest) {
        room = std::min(widest, width - fixed - m.listMinWidth);
    }
    return std::max(room, narrowest);
}

}  // namespace

PanelLayout LayOutDrivePanel(int perRow, int width, const PanelMetrics& m) {
    PanelLayout l;
    const int narrowest = DriveButtonWidth(m.minCaptionWidth, m.imageWidth);
    std::vector<int> wanted;
    int widest = narrowest;
    for (int caption : m.captionWidths) {
        wanted.push_back(DriveButtonWidth(std::max(caption, m.minCaptionWidth), m.imageWidth));
        widest = std::max(widest, wanted.back());
    }
    // Two gaps and the chooser's sunken frame besides the drive area and the chooser.
    const int fixed = 2 * m.separatorWidth + 4;
    const int room = ButtonRoom(width, fixed, widest, narrowest, m);
    int areaWidth = narrowest;
    const std::vector<ButtonPlace> places =
        PlaceInRows(wanted, room, std::max(perRow, 1), &areaWidth);

    // No drive at all: the panel still has START and the chooser.
    l.rows = places.empty() ? 1 : places.back().row + 1;
    l.rowHeight = DriveRowHeight(m.imageHeight, m.captionHeight);
    l.extra = (l.rows - 1) * l.rowHeight;
    // The tool bar's buttons are as large as the framed chooser; its separators as high.
    const int itemHeight = ChooserHeight(l.rows, l.rowHeight, m.sampleHeight) + 4;
    l.driveArea = {0, 0, areaWidth, itemHeight};
    const int H = itemHeight;
    for (const ButtonPlace& p : places) {
        PanelRect r;
        r.left = l.driveArea.left + p.left;
        r.right = r.left + p.width;
        r.top = ((H - l.extra) / 2 - l.rowHeight) / 2 + p.row * l.rowHeight;
        r.bottom = r.top + l.rowHeight;
        l.buttons.push_back(r);
    }
    l.start = {l.driveArea.left, l.driveArea.top + l.extra + (H - l.extra) / 2, l.driveArea.right,
               l.driveArea.bottom};
    const int listWidth = width > 0 ? std::clamp(width - fixed - areaWidth,
                                                 std::min(m.listMinWidth, m.listWidth), m.listWidth)
                                    : m.listWidth;
    const int frameLeft = l.driveArea.right + m.separatorWidth;
    l.listFrame = {frameLeft, 0, frameLeft + listWidth + 4, itemHeight};
    l.list = {l.listFrame.left + 2, l.listFrame.top + 2, l.listFrame.right - 2,
              l.listFrame.bottom - 2};
    l.width = l.listFrame.right + m.separatorWidth;
    l.height = itemHeight;
    return l;
}

int DriveIndex(const std::vector<std::string>& driveNames, const std::string& path) {
    const auto it = std::find(driveNames.begin(), driveNames.end(), path);
    return it == driveNames.end() ? -1 : static_cast<int>(it - driveNames.begin());
}

bool IsDriveName(const std::vector<std::string>& driveNames, const std::string& path) {
    return DriveIndex(driveNames, path) >= 0;
}

bool IsUsableStartFolder(const std::string& path, const std::vector<std::string>& driveNames,
                         bool existingFolder) {
    return existingFolder || IsDriveName(driveNames, path);
}

std::string ResolvedPath(const std::string& path) {
    std::string resolved = path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    return resolved;
}

}  // namespace tamrisk
