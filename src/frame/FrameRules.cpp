#include "frame/FrameRules.h"

#include <algorithm>
#include <cmath>

#include "resources/Resources.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

void ValidateWindowRect(Rect& w, const Rect& desktop) {
    const std::int32_t dw = desktop.right - desktop.left;
    const std::int32_t dh = desktop.bottom - desktop.top;
    // A position that is reset keeps the window's size: a window closed while minimised (far
    // below zero) opens at the corner as large as it was.
    if (w.top < 0 || w.top > dh) {
        w.bottom -= w.top;
        w.top = 0;
    }
    if (w.left < 0 || w.left > dw) {
        w.right -= w.left;
        w.left = 0;
    }
    if (w.bottom - w.top <= 0) {
        w.bottom = w.top + dh;
    }
    if (w.right - w.left <= 0) {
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

std::string ReadyPaneText(std::size_t incompleteFolders) {
    if (incompleteFolders == 0) {
        return std::string(kStrReady);
    }
    return "完全には読めなかったﾌｫﾙﾀﾞ " +
           GroupedCount(static_cast<std::int64_t>(incompleteFolders));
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

int DriveRowCount(int drives, int perRow) {
    const int wrap = std::max(perRow, 1);
    // No drive at all: the panel still has START and the chooser.
    return std::max(1, drives / wrap + (drives % wrap != 0 ? 1 : 0));
}

int DriveRowHeight(int imageHeight, int captionHeight) {
    return std::max(imageHeight, captionHeight) + 13;
}

int ChooserHeight(int rows, int rowHeight, int sampleHeight) {
    return (rows - 1) * rowHeight + 5 * sampleHeight;
}

PanelLayout LayOutDrivePanel(int n, int perRow, const PanelMetrics& m) {
    PanelLayout l;
    const int wrap = std::max(perRow, 1);
    l.rows = DriveRowCount(n, wrap);
    l.rowHeight = DriveRowHeight(m.imageHeight, m.captionHeight);
    l.buttonWidth = m.widestCaption + m.imageWidth + 18;
    l.extra = (l.rows - 1) * l.rowHeight;
    // The tool bar's buttons are as large as the framed chooser; its separators as high.
    const int itemHeight = m.listHeight + 4;
    l.driveArea = {0, 0, l.buttonWidth * std::max(std::min(n, wrap), 1), itemHeight};
    const int H = l.driveArea.bottom - l.driveArea.top;
    for (int i = 0; i < n; ++i) {
        int column = i % wrap;
        int row = i / wrap;
        PanelRect r;
        r.left = l.driveArea.left + column * l.buttonWidth;
        r.right = r.left + l.buttonWidth;
        r.top = ((H - l.extra) / 2 - l.rowHeight) / 2 + row * l.rowHeight;
        r.bottom = r.top + l.rowHeight;
        l.buttons.push_back(r);
    }
    l.start = {l.driveArea.left, l.driveArea.top + l.extra + (H - l.extra) / 2, l.driveArea.right,
               l.driveArea.bottom};
    const int frameLeft = l.driveArea.right + m.separatorWidth;
    l.listFrame = {frameLeft, 0, frameLeft + m.listWidth + 4, itemHeight};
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
