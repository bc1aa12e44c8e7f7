// Times result files in the window, the user's path: ファイル → 調査結果を開く from the command to
// the result shown (the file read on the worker, the tree and the graph laid out and painted),
// next to `tamrisk-report --open=FILE --summary` on the same file in the same rounds; then
// 表示 → 比較する調査結果 with an earlier result (read, matched, shown) and the order by growth
// after it, each with the longest time the window did not answer.
//
//   tamrisk-bench-window-results NOW THEN [RUNS [REPORT]]
//
// NOW and THEN are result files (tamrisk-report --save=FILE of a tree, and of the same tree after
// it changed); RUNS defaults to 5, REPORT to the tamrisk-report of the same build. The platform is
// Qt's offscreen one unless QT_QPA_PLATFORM says otherwise.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UiMeasure.h"
#include "app/Settings.h"
#include "document/EarlierResult.h"
#include "document/ResultFile.h"
#include "document/SavedScan.h"
#include "document/TamriskDoc.h"
#include "frame/ui/MainFrame.h"
#include "frame/ui/ResultOpenDialog.h"
#include "resources/Resources.h"

namespace {

using namespace tamrisk;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double ToolSeconds(const std::string& report, const std::string& file) {
    const std::string command = "'" + report + "' --open='" + file + "' --summary >/dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "tamrisk-bench-window-results: %s failed\n", command.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tamrisk-bench-window-results NOW THEN [RUNS [REPORT]]\n");
        return 2;
    }
    const std::string now = argv[1];
    const std::string then = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string self = argv[0];
    const std::string report =
        argc > 4 ? argv[4] : self.substr(0, self.find_last_of('/') + 1) + "../src/tamrisk-report";
    LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
    g_rcWindow = {0, 0, 1000, 700};
    std::size_t folders = 0;
    {
        LoadedResult loaded;
        std::string message;
        if (!OpenResultFile(now, NcduImportOptions(), &loaded, &message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
        folders = loaded.result.m_folders.LiveCount();
    }
    std::printf("%zu folders, files of %.1f MB and %.1f MB\n", folders,
                static_cast<double>(std::filesystem::file_size(now)) / 1e6,
                static_cast<double>(std::filesystem::file_size(then)) / 1e6);

    std::vector<double> tool, open, openBusy, compare, compareBusy, growth, growthBusy, match;
    for (int run = 0; run < runs; ++run) {
        tool.push_back(ToolSeconds(report, now));
        CTamriskDoc doc;
        FrameServices services;
        services.listDrives = [] { return std::vector<Drive>{}; };
        services.notice = [](const QString&, const QString&, bool) {};
        auto frame = std::make_unique<CMainFrame>(&doc, services);
        frame->Create();
        frame->show();
        QApplication::processEvents();

        bench::Busy b = bench::Measure([&] { frame->OpenResult(now, kDefaultExportCluster); },
                                       [&] { return !frame->ReadingResult(); });
        open.push_back(b.total);
        openBusy.push_back(b.longest);
        if (doc.m_folders.LiveCount() != folders) {
            std::fprintf(stderr, "the result was not shown\n");
            return 1;
        }
        b = bench::Measure([&] { frame->OpenResult(then, kDefaultExportCluster, true); },
                           [&] { return !frame->ReadingResult(); });
        compare.push_back(b.total);
        compareBusy.push_back(b.longest);
        b = bench::Measure([&] { frame->OnCommand(kCmdSortByGrowth); }, [] { return true; });
        growth.push_back(b.total);
        growthBusy.push_back(b.longest);

        // The matching alone, as the compare command and every change in place do it.
        LoadedResult earlier;
        std::string message;
        OpenResultFile(then, NcduImportOptions(), &earlier, &message);
        EarlierResult e(std::move(earlier), then);
        QElapsedTimer timer;
        timer.start();
        e.Recompare(doc.m_folders);
        match.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    std::printf("median of %d runs, seconds (the window's longest unanswering stretch)\n", runs);
    std::printf("  tamrisk-report --open --summary  %.3f\n", Median(tool));
    std::printf("  window open until shown          %.3f  (%.3f)  ratio %.2f\n", Median(open),
                Median(openBusy), Median(open) / Median(tool));
    std::printf("  window compare until shown       %.3f  (%.3f)\n", Median(compare),
                Median(compareBusy));
    std::printf("    of it the matching             %.3f\n", Median(match));
    std::printf("  order by growth                  %.3f  (%.3f)\n", Median(growth),
                Median(growthBusy));
    return 0;
}
