// Times result files in the window, the user's path: ファイル → 調査結果を開く from the command to
// the result shown (the file read on the worker, the tree and the graph laid out and painted),
// next to `tamrisk-report --open=FILE --summary` on the same file in the same rounds; then
// 表示 → 比較する調査結果 with an earlier result of the same size (read, matched, shown) and the
// order by growth after it, each with the longest time the window did not answer.
//
//   tamrisk-bench-window-results [FOLDERS [RUNS [REPORT]]]
//
// FOLDERS defaults to 1,000,000 (a generated result, saved once to a temporary folder), RUNS to 5,
// REPORT to the tamrisk-report of the same build. The platform is Qt's offscreen one unless
// QT_QPA_PLATFORM says otherwise.

#include <unistd.h>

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

#include "SyntheticResult.h"
#include "UiMeasure.h"
#include "app/Settings.h"
#include "document/EarlierResult.h"
#include "document/ResultFile.h"
#include "document/SavedScan.h"
#include "document/TamriskDoc.h"
#include "frame/MainFrame.h"
#include "frame/ResultOpenDialog.h"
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
    const int folders = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string self = argv[0];
    const std::string report =
        argc > 3 ? argv[3] : self.substr(0, self.find_last_of('/') + 1) + "../src/tamrisk-report";
    LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
    g_rcWindow = {0, 0, 1000, 700};

    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tamrisk-bench-results-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string now = (dir / "now.tamrisk").string();
    const std::string then = (dir / "then.tamrisk").string();
    {
        CTamriskDoc doc;
        bench::BuildSyntheticResult(doc, folders);
        doc.scanTime = 1'800'000'000;
        if (!SaveScanFile(now, doc, doc.GetTreeCtrl(), SavedScanInfoOf(doc, "bench")).ok) {
            return 1;
        }
        // The earlier result: every seventh folder smaller then, so that much grew.
        for (std::size_t i = 1; i < doc.m_folders.size(); i += 7) {
            doc.m_folders[i].dSize /= 2;
            doc.m_folders[i].dAllocSize /= 2;
        }
        doc.scanTime -= 86400;
        if (!SaveScanFile(then, doc, doc.GetTreeCtrl(), SavedScanInfoOf(doc, "bench")).ok) {
            return 1;
        }
    }
    std::printf("%d folders, %.1f MB and %.1f MB files\n", folders,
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
        if (doc.m_folders.size() != static_cast<std::size_t>(folders)) {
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
    std::filesystem::remove_all(dir);
    return 0;
}
