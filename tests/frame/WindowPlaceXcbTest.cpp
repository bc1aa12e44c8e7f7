// The window on a real X server (Xvfb, the xcb platform), under a window manager that frames it
// and without one: its outer rectangle is restored as stored and given back unchanged, start
// after start, and a stored size beyond the desktop is made to fit it; once shown, it has the
// keyboard without a click.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "frame/ui/MainFrame.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::RunProcess;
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

// Whether `done` holds within `ms` milliseconds, the events going on meanwhile.
template <typename F>
bool Within(int ms, F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST_F(WindowPlaceTest, TheShownWindowHasTheKeyboardWithoutAClick) {
    if (RunProcess({"timeout", "5", "xdotool", "version"}).exitCode != 0) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    g_rcWindow = {50, 60, 750, 560};
    CTamriskDoc doc;
    CMainFrame::Services services;
    services.listDrives = [this] { return std::vector<Drive>{{t.Path("fixed"), kDriveFixed}}; };
    services.notice = [](const QString&, const QString&, bool) {};
    CMainFrame frame(&doc, services);
    ASSERT_TRUE(frame.Create());
    frame.show();
    WaitUntilPlaced(frame);
    // The pointer over the window, nothing clicked; then the key of the 表示 menu.
    const QPoint inside = frame.geometry().center();
    ASSERT_EQ(RunProcess({"timeout", "5", "xdotool", "mousemove", std::to_string(inside.x()),
                          std::to_string(inside.y())})
                  .exitCode,
              0);
    Within(5000, [&] { return frame.isActiveWindow(); });
    ASSERT_EQ(RunProcess({"timeout", "5", "xdotool", "key", "alt+v"}).exitCode, 0);
    QMenu* view = frame.Menu(2);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Within(5000, [&] { return view->isVisible(); }))
        << "the key reached no menu; the window is " << (frame.isActiveWindow() ? "" : "not ")
        << "the active one";
    view->hide();
    frame.close();
    QApplication::processEvents();
}

}  // namespace
}  // namespace tamrisk
