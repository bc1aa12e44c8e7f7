#include "frame/FrameRules.h"

#include <algorithm>
#include <cmath>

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

std::string ReadyPaneText(const ScanResult& result) {
    std::vector<std::string> parts;
    if (!result.options.excludes.Empty()) {
        parts.push_back("除外あり");
    }
    if (result.options.hardLinksOnce) {
        parts.push_back("ﾊｰﾄﾞﾘﾝｸは1回(重複 " +
                        GroupedCount(static_cast<std::int64_t>(result.hardLinkBytes)) + " ﾊﾞｲﾄ)");
    }
    if (result.options.crossFileSystems) {
        parts.push_back("他のﾌｧｲﾙｼｽﾃﾑも");
    }
    if (!result.unreadable.empty()) {
        parts.push_back("完全には読めなかったﾌｫﾙﾀﾞ " +
                        GroupedCount(static_cast<std::int64_t>(result.unreadable.size())));
    }
    if (parts.empty()) {
        return std::string(kStrReady);
    }
    std::string text = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += "、";
        text += parts[i];
    }
    return text;
}

std::array<std::string, 5> StatusPaneTexts(double capacity, double used, std::int64_t files,
                                           std::int64_t folders, std::uint32_t bytesPerCluster) {
    return {
        "全容量 " + GroupedCount(Megabytes(capacity)) + "M",
        "未使用 " + GroupedCount(Megabytes(capacity - used)) + "M",
        files == -1 ? std::string("全ﾌｧｲﾙ数 未調査") : "全ﾌｧｲﾙ数 " + GroupedCount(files),
        folders == -1 ? std::string("全ﾌｫﾙﾀﾞ数 未調査") : "全ﾌｫﾙﾀﾞ数 " + GroupedCount(folders),
        GroupedCount(bytesPerCluster) + " ﾊﾞｲﾄ/ｸﾗｽﾀ",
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

PanelLayout LayOutDrivePanel(int perRow, int width, const PanelMetrics& m) {
    PanelLayout l;
    const int n = static_cast<int>(m.captionWidths.size());
    const int wrap = std::max(perRow, 1);
    const int narrowest = DriveButtonWidth(m.minCaptionWidth, m.imageWidth);
    std::vector<int> wanted;
    int widest = narrowest;
    for (int caption : m.captionWidths) {
        wanted.push_back(DriveButtonWidth(std::max(caption, m.minCaptionWidth), m.imageWidth));
        widest = std::max(widest, wanted.back());
    }
    // Two gaps and the chooser's sunken frame besides the drive area and the chooser.
    const int fixed = 2 * m.separatorWidth + 4;
    const bool limited = width > 0;
    int room = limited ? width - fixed - m.listWidth : 1 << 30;
    if (limited && room < widest) {
        // The chooser gives up width down to its usable least before any caption is cut.
        room = std::min(widest, width - fixed - m.listMinWidth);
    }
    room = std::max(room, narrowest);

    // The buttons in rows: a row ends after `wrap` of them or before one that does not fit.
    struct Place {
        int row, left, width;
    };
    std::vector<Place> places;
    int row = 0;
    int x = 0;
    int inRow = 0;
    int areaWidth = narrowest;
    for (int i = 0; i < n; ++i) {
        const int w = std::min(wanted[static_cast<std::size_t>(i)], room);
        if (inRow > 0 && (inRow == wrap || x + w > room)) {
            ++row;
            x = 0;
            inRow = 0;
        }
        places.push_back({row, x, w});
        x += w;
        ++inRow;
        areaWidth = std::max(areaWidth, x);
    }
    l.rows = row + 1;  // no drive at all: the panel still has START and the chooser
    l.rowHeight = DriveRowHeight(m.imageHeight, m.captionHeight);
    l.extra = (l.rows - 1) * l.rowHeight;
    // The tool bar's buttons are as large as the framed chooser; its separators as high.
    const int itemHeight = ChooserHeight(l.rows, l.rowHeight, m.sampleHeight) + 4;
    l.driveArea = {0, 0, areaWidth, itemHeight};
    const int H = itemHeight;
    for (const Place& p : places) {
        PanelRect r;
        r.left = l.driveArea.left + p.left;
        r.right = r.left + p.width;
        r.top = ((H - l.extra) / 2 - l.rowHeight) / 2 + p.row * l.rowHeight;
        r.bottom = r.top + l.rowHeight;
        l.buttons.push_back(r);
    }
    l.start = {l.driveArea.left, l.driveArea.top + l.extra + (H - l.extra) / 2, l.driveArea.right,
               l.driveArea.bottom};
    const int listWidth = limited ? std::clamp(width - fixed - areaWidth,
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

bool IsUsableStartFolder(const std::string& path, const std::vector<std::string>& driveNames,
                         bool existingFolder) {
    if (existingFolder) {
        return true;
    }
    return std::find(driveNames.begin(), driveNames.end(), path) != driveNames.end();
}

}  // namespace tamrisk
