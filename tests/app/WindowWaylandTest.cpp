// The program on Wayland (a private weston on its headless back end, started by
// run-under-wayland.sh): started on a folder as its command line names one, the window is
// exposed, the folder's scan ends with its folders and files, and the compositor's own screenshot
// holds the window's share graph pixel for pixel, so the window is on the screen and not merely
// mapped. Its own main: the application under test is the program's, not a bare QApplication.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/TamriskApp.h"
#include "document/TamriskDoc.h"
#include "frame/ui/MainFrame.h"
#include "support/Process.h"
#include "support/TempTree.h"
#include "views/ui/TamriskList.h"

namespace tamrisk {
namespace {

using testing::ProcessOptions;
using testing::RunProcess;
using testing::TempTree;

// Where `part` lies in `screen` pixel for pixel, give or take the low bits of each channel that
// the compositor's screenshot drops (white comes back as 0xfcfcfc); none when nowhere.
std::optional<QPoint> Find(const QImage& screen, const QImage& part) {
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    const QImage p = part.convertToFormat(QImage::Format_RGB32);
    auto rowMatches = [&](int x, int y, int row) {
        const auto* a = reinterpret_cast<const QRgb*>(s.constScanLine(y + row)) + x;
        const auto* b = reinterpret_cast<const QRgb*>(p.constScanLine(row));
        for (int i = 0; i < p.width(); ++i) {
            if (std::abs(qRed(a[i]) - qRed(b[i])) > 4 ||
                std::abs(qGreen(a[i]) - qGreen(b[i])) > 4 ||
                std::abs(qBlue(a[i]) - qBlue(b[i])) > 4) {
                return false;
            }
        }
        return true;
    };
    for (int y = 0; y + p.height() <= s.height(); ++y) {
        for (int x = 0; x + p.width() <= s.width(); ++x) {
            int row = 0;
            while (row < p.height() && rowMatches(x, y, row)) {
                ++row;
            }
            if (row == p.height()) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// The screen as weston-screenshooter takes it, or a null image.
QImage Screenshot() {
    QTemporaryDir dir;
    ProcessOptions limited;
    limited.timeoutMs = 10000;
    // It writes into the current folder.
    const auto shot = RunProcess(
        {"sh", "-c", "cd \"$0\" && exec weston-screenshooter", dir.path().toStdString()}, limited);
    if (shot.exitCode != 0) {
        ADD_FAILURE() << "weston-screenshooter: " << shot.err;
        return {};
    }
    const QStringList files = QDir(dir.path()).entryList({"*.png"});
    if (files.size() != 1) {
        ADD_FAILURE() << "weston-screenshooter wrote " << files.size() << " pictures";
        return {};
    }
    return QImage(dir.filePath(files.front()));
}

TEST(WindowOnWayland, StartedOnAFolderItScansAndShows) {
    TempTree t;
    t.Folder("data/docs/old");
    t.Folder("data/media");
    t.File("data/docs/a.txt", 300000);
    t.File("data/media/b.bin", 100000);

    std::string program = "tamrisk";
    std::string folder = t.Path("data");
    int argc = 2;
    char* argv[] = {program.data(), folder.data(), nullptr};
    CTamriskApp app(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 10000)) << "the compositor shows the window";

    const CTamriskDoc& doc = *app.Document();
    QElapsedTimer timer;
    timer.start();
    while ((frame->Scanning() || doc.m_folders.size() == 0) && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_FALSE(frame->Scanning()) << "the scan did not end";
    EXPECT_EQ(doc.m_nFiles, 2);
    EXPECT_EQ(doc.m_nFolders, 3) << "docs, old and media";
    EXPECT_TRUE(frame->windowTitle().endsWith("/data")) << frame->windowTitle().toStdString();

    // Its latest frame reaches the compositor some time after the last paint, later on a busy
    // machine: the screen is looked at again until the graph is on it, for 10 s at most.
    const QImage graph = frame->GraphView()->viewport()->grab().toImage();
    bool found = false;
    QElapsedTimer shown;
    shown.start();
    while (!found && shown.elapsed() < 10000) {
        QTest::qWait(200);
        const QImage screen = Screenshot();
        ASSERT_FALSE(screen.isNull());
        found = Find(screen, graph).has_value();
    }
    EXPECT_TRUE(found) << "the share graph of the result is on the screen";
    app.ExitInstance(0);
}

}  // namespace
}  // namespace tamrisk

int main(int argc, char** argv) {
    // Without Qt's Wayland plugin (Debian package qt6-wayland) the application cannot be made.
    bool plugin = false;
    for (const QString& path : QCoreApplication::libraryPaths()) {
        if (!QDir(path + "/platforms").entryList({"libqwayland-generic*"}).isEmpty()) {
            plugin = true;
        }
    }
    if (!plugin) {
        std::puts("SKIP: Qt's Wayland plugin is not installed (Debian package qt6-wayland)");
        return 77;
    }
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit().constData(), 1);
    setenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
