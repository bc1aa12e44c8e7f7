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
        {{50, 1080, 750, 1580}, {50, 0, 750, 500}},            // a top at the desktop's bottom
        {{1920, 60, 2620, 560}, {0, 60, 700, 560}},            // a left at its right edge
        {{0, 0, 2147483647, 2147483647}, {0, 0, 1920, 1080}},  // larger than the desktop
        {{-2147483648LL, -2147483648LL, -2147483648LL - 5, -2147483648LL - 5},
         {0, 0, 1920, 1080}},  // far off and inverted, exact in 64 bits
        {{1919, 1079, 1919 + 2147483647LL, 1079 + 2147483647LL}, {1919, 1079, 3839, 2159}},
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

// Drive captions as the window's font measures them (about 7 pixels a character), a long one
// already elided in the middle to the widest a caption gets.
PanelMetrics Metrics(std::vector<int> captions) {
    PanelMetrics m;
    m.captionHeight = 14;
    m.minCaptionWidth = 14;  // "W:"
    m.sampleHeight = 14;
    m.listWidth = 210;
    m.listMinWidth = 150;
    m.captionWidths = std::move(captions);
    return m;
}

TEST(FrameRules, TheFirstPaneSaysWhatMakesTheResultDiffer) {
    ScanResult plain;
    EXPECT_EQ(ReadyPaneText(plain), "ﾚﾃﾞｨ");
    ScanResult all;
    all.options.excludes = ExcludeRules({"*.iso"});
    all.options.hardLinksOnce = true;
    all.hardLinkBytes = 1234567;
    all.options.crossFileSystems = true;
    all.options.largestFiles = 1000;  // no difference to the totals: not named
    all.unreadable = {"/a", "/b"};
    EXPECT_EQ(ReadyPaneText(all),
              "除外あり、ﾊｰﾄﾞﾘﾝｸは1回(重複 1,234,567 ﾊﾞｲﾄ)、他のﾌｧｲﾙｼｽﾃﾑも、"
              "完全には読めなかったﾌｫﾙﾀﾞ 2");
    ScanResult incomplete;
    incomplete.unreadable = {"/a"};
    EXPECT_EQ(ReadyPaneText(incomplete), "完全には読めなかったﾌｫﾙﾀﾞ 1");
}

TEST(FrameRules, DrivePanelLayoutOfTheParts) {
    // Unlimited width, Orikaesi 0: the buttons side by side, START below across them.
    PanelMetrics m = Metrics({20, 20, 20});
    PanelLayout one = LayOutDrivePanel(DriveButtonsPerRow(0), 0, m);
    EXPECT_EQ(one.rows, 1);
    EXPECT_EQ(one.rowHeight, 16 + 13);
    EXPECT_EQ(one.driveArea.right, 3 * (20 + 16 + 18));
    EXPECT_EQ(one.buttons[2],
              (PanelRect{108, ((74 - 0) / 2 - 29) / 2, 162, ((74 - 0) / 2 - 29) / 2 + 29}));
    EXPECT_EQ(one.start, (PanelRect{0, 37, 162, 74}));
    EXPECT_EQ(one.list, (PanelRect{162 + 8 + 2, 2, 162 + 8 + 2 + 210, 72}));

    // Orikaesi 3 with seven drives: rows of 3, 3 and 1; the chooser two rows taller.
    m = Metrics(std::vector<int>(7, 20));
    PanelLayout seven = LayOutDrivePanel(DriveButtonsPerRow(3), 0, m);
    const int rowHeight = 29;
    EXPECT_EQ(seven.rows, 3);
    EXPECT_EQ(seven.extra, 2 * rowHeight);
    EXPECT_EQ(seven.height, ChooserHeight(3, rowHeight, 14) + 4);
    EXPECT_EQ(seven.height, 2 * rowHeight + 5 * 14 + 4);
    EXPECT_EQ(seven.driveArea.right, 3 * 54);
    EXPECT_EQ(seven.buttons[3].left, 0);
    EXPECT_EQ(seven.buttons[3].top, seven.buttons[0].top + rowHeight);
    EXPECT_EQ(seven.buttons[6].top, seven.buttons[0].top + 2 * rowHeight);
    EXPECT_EQ(seven.start.top, seven.extra + (seven.height - seven.extra) / 2);
    EXPECT_EQ(seven.start.bottom, seven.height);

    // No drive at all: START and the chooser still have their places.
    PanelLayout none = LayOutDrivePanel(DriveButtonsPerRow(0), 320, Metrics({}));
    EXPECT_EQ(none.rows, 1);
    EXPECT_GT(none.start.Width(), 0);
    EXPECT_LE(none.width, 320);
}

TEST(FrameRules, DrivePanelFitsBesideTheChooser) {
    const std::vector<int> single{5};             // /
    const std::vector<int> four{5, 38, 60, 125};  // /, /home, /boot/efi, /media/user/USB STICK
    const std::vector<int> fourteen{5, 38, 38, 60, 30, 30, 28, 30, 38, 85, 105, 95, 125, 125};
    struct Case {
        const char* name;
        const std::vector<int>& captions;
        int orikaesi;
        int width;
        int rows;
    } cases[] = {
        {"/ at 320", single, 0, 320, 1},
        {"four at 320", four, 0, 320, 3},
        {"four at 1280", four, 0, 1280, 1},
        {"fourteen at 320", fourteen, 0, 320, 11},
        {"fourteen at 1280", fourteen, 0, 1280, 2},
        {"four at 1280, Orikaesi 2", four, 2, 1280, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelMetrics m = Metrics(c.captions);
        const PanelLayout l = LayOutDrivePanel(DriveButtonsPerRow(c.orikaesi), c.width, m);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_LE(l.width, c.width) << "the chooser is inside the window";
        EXPECT_GE(l.list.Width(), m.listMinWidth) << "and still of use";
        EXPECT_EQ(l.list.Width(), std::min(m.listWidth, c.width - 20 - l.driveArea.Width()));
        int rowRight = 0;
        for (std::size_t i = 0; i < l.buttons.size(); ++i) {
            const PanelRect& b = l.buttons[i];
            const int wanted = DriveButtonWidth(std::max(c.captions[i], 14), 16);
            // Each as wide as its own caption, unless that is wider than the room beside the
            // chooser.
            EXPECT_EQ(b.Width(), std::min(wanted, l.driveArea.Width())) << i;
            EXPECT_LE(b.right, l.driveArea.right) << i;
            if (i > 0 && b.top == l.buttons[i - 1].top) {
                EXPECT_EQ(b.left, rowRight) << i << ": beside the one before";
            } else {
                EXPECT_EQ(b.left, 0) << i << ": a row starts at the left";
            }
            rowRight = b.right;
        }
        EXPECT_LT(l.driveArea.right, l.listFrame.left);
    }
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
