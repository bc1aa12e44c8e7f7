#include <gtest/gtest.h>

#include "frame/FrameRules.h"

namespace tamrisk {
namespace {

TEST(FrameRules, WindowRectangleBeforeCreation) {
    const Rect desktop{0, 0, 1920, 1080};
    struct Case {
        Rect stored;
        Rect expected;
    } cases[] = {
        {{0, 0, 320, 480}, {0, 0, 320, 480}},                  // first start
        {{50, 60, 750, 560}, {50, 60, 750, 560}},              // as it was closed
        {{-32000, -32000, -31300, -31500}, {0, 0, 700, 500}},  // closed while minimised
        {{2000, 1200, 2300, 1500}, {0, 0, 300, 300}},          // beyond the desktop
        {{10, 20, 10, 20}, {10, 20, 1930, 1100}},              // no size: the desktop's
        {{10, 20, 5, 10}, {10, 20, 1930, 1100}},               // an inverted one too
    };
    for (const Case& c : cases) {
        Rect r = c.stored;
        ValidateWindowRect(r, desktop);
        EXPECT_EQ(r, c.expected) << c.stored.left << "," << c.stored.top;
    }
}

TEST(FrameRules, SplitterPosition) {
    EXPECT_EQ(ValidateSplitterPos(100, 320), 100);
    EXPECT_EQ(ValidateSplitterPos(5000, 640), 213);
    EXPECT_EQ(ValidateSplitterPos(640, 640), 213);
    EXPECT_EQ(ValidateSplitterPos(0, 640), 213);
    EXPECT_EQ(ValidateSplitterPos(-5, 300), 100);
}

TEST(FrameRules, StatusPaneTexts) {
    auto t = StatusPaneTexts(540000000.0, 140000000.0, -1, -1, 4096);
    EXPECT_EQ(t[0], "全容量 540M");
    EXPECT_EQ(t[1], "未使用 400M");
    EXPECT_EQ(t[2], "全ﾌｧｲﾙ数 未調査");
    EXPECT_EQ(t[3], "全ﾌｫﾙﾀﾞ数 未調査");
    EXPECT_EQ(t[4], "4,096 ﾊﾞｲﾄ/ｸﾗｽﾀ");
    t = StatusPaneTexts(2147483648.0, 0, 12345, 678, 32768);
    EXPECT_EQ(t[0], "全容量 2,147M");
    EXPECT_EQ(t[2], "全ﾌｧｲﾙ数 12,345");
    EXPECT_EQ(t[3], "全ﾌｫﾙﾀﾞ数 678");
    EXPECT_EQ(t[4], "32,768 ﾊﾞｲﾄ/ｸﾗｽﾀ");
    EXPECT_EQ(StatusPaneTexts(999999.0, 0, 0, 0, 0)[0], "全容量 0M");
    EXPECT_EQ(StatusPaneTexts(0, 0, 0, 0, 0)[2], "全ﾌｧｲﾙ数 0")
        << "0 is a count, -1 is not examined";
    EXPECT_EQ(Megabytes(1e30), 2147483647) << "clamped, never wrapped";
}

TEST(FrameRules, DrivePanelLayout) {
    PanelMetrics m;
    m.captionHeight = 14;
    m.widestCaption = 20;
    m.listWidth = 200;
    m.listHeight = 5 * 14;
    // One row (Orikaesi 0): the buttons side by side, START below across them.
    PanelLayout one = LayOutDrivePanel(3, DriveButtonsPerRow(0), m);
    EXPECT_EQ(one.rows, 1);
    EXPECT_EQ(one.rowHeight, 16 + 13);
    EXPECT_EQ(one.buttonWidth, 20 + 16 + 18);
    EXPECT_EQ(one.driveArea.right, 3 * 54);
    EXPECT_EQ(one.buttons[2],
              (PanelRect{108, ((74 - 0) / 2 - 29) / 2, 162, ((74 - 0) / 2 - 29) / 2 + 29}));
    EXPECT_EQ(one.start, (PanelRect{0, 37, 162, 74}));
    EXPECT_EQ(one.list, (PanelRect{162 + 8 + 2, 2, 162 + 8 + 2 + 200, 72}));

    // Orikaesi 3 with seven drives: rows of 3, 3 and 1; the chooser two rows taller.
    const int rowHeight = 29;
    m.listHeight = ChooserHeight(3, rowHeight, 14);
    EXPECT_EQ(m.listHeight, 2 * rowHeight + 5 * 14);
    PanelLayout seven = LayOutDrivePanel(7, DriveButtonsPerRow(3), m);
    EXPECT_EQ(seven.rows, 3);
    EXPECT_EQ(seven.extra, 2 * rowHeight);
    EXPECT_EQ(seven.driveArea.right, 3 * 54);
    EXPECT_EQ(seven.buttons[3].left, 0);
    EXPECT_EQ(seven.buttons[3].top, seven.buttons[0].top + rowHeight);
    EXPECT_EQ(seven.buttons[6].top, seven.buttons[0].top + 2 * rowHeight);
    EXPECT_EQ(seven.start.top, seven.extra + (seven.height - seven.extra) / 2);
    EXPECT_EQ(seven.start.bottom, seven.height);
}

TEST(FrameRules, StartFolder) {
    const std::vector<std::string> drives{"/", "/home"};
    EXPECT_TRUE(IsUsableStartFolder("/srv/data", drives, true));
    EXPECT_TRUE(IsUsableStartFolder("/home", drives, false));
    EXPECT_FALSE(IsUsableStartFolder("/nowhere", drives, false));
    EXPECT_FALSE(IsUsableStartFolder("", drives, false));
}

}  // namespace
}  // namespace tamrisk
