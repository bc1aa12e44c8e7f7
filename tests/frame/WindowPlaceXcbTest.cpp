// The window on a real X server (Xvfb, the xcb platform), under a window manager that frames it
// and without one: its outer rectangle is restored as stored and given back unchanged, start
// after start, and a stored size beyond the desktop is made to fit it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "frame/MainFrame.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::TempTree;

}  // namespace

void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

bool Managed() {
    const char* wm = std::getenv("TAMRISK_TEST_WM");
    return wm && std::string(wm) != "none";
}

// Shown, and (under a window manager) framed, with the frame's answer to that taken.
void WaitUntilPlaced(CMainFrame& frame) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QElapsedTimer timer;
    timer.start();
    while (Managed() && frame.frameGeometry().size() == frame.size() && timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (Managed()) {
        ASSERT_NE(frame.frameGeometry().size(), frame.size()) << "the window manager framed it";
    }
    QTest::qWait(300);  // the manager's answers to the fitting
}

class WindowPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
        g_strStartFolder.clear();
        t.Folder("fixed/alpha");
    }

    // One start and one exit: the rectangle the window had while shown, and what it stored.
    QRect StartAndExit() {
        CTamriskDoc doc;
        CMainFrame::Services services;
        services.listDrives = [this] { return std::vector<Drive>{{t.Path("fixed"), kDriveFixed}}; };
        services.notice = [](const QString&, const QString&, bool) {};
        CMainFrame frame(&doc, services);
        EXPECT_TRUE(frame.Create());
        frame.show();
        WaitUntilPlaced(frame);
        const QRect shown = frame.frameGeometry();
        frame.close();
        QApplication::processEvents();
        return shown;
    }

    TempTree t;
};

TEST_F(WindowPlaceTest, AStartAndAnExitLeaveTheStoredRectangle) {
    for (const Rect& stored : {Rect{50, 60, 750, 560}, Rect{0, 0, 320, 480}}) {
        g_rcWindow = stored;
        for (int start = 1; start <= 3; ++start) {
            const QRect shown = StartAndExit();
            EXPECT_EQ(shown,
                      QRect(static_cast<int>(stored.left), static_cast<int>(stored.top),
                            static_cast<int>(stored.Width()), static_cast<int>(stored.Height())))
                << "start " << start << ": the outer frame as stored";
            EXPECT_EQ(g_rcWindow, stored) << "start " << start;
        }
    }
}

TEST_F(WindowPlaceTest, ASizeBeyondTheDesktopIsTheDesktops) {
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    g_rcWindow = {0, 0, INT_MAX, INT_MAX};
    const QRect shown = StartAndExit();
    EXPECT_EQ(shown.size(), desktop.size());
    EXPECT_EQ(g_rcWindow, (Rect{0, 0, desktop.width(), desktop.height()}));
}

}  // namespace
}  // namespace tamrisk
