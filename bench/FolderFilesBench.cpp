// Times the listing of one folder's files, on folders on disk.
//
// The listing alone: from its start until its files are read, examined and ordered by size (the
// window's first order), then each other order, both ways. The median of --runs runs each.
//
// Through the window (the user's path): the folder's files shown in their window, each column
// clicked, F5; for each step the longest stretch the user-interface thread was busy without
// returning to its event loop (the time the window did not answer) and the step's whole time.
//
//   tamrisk-bench-folder-files [--runs=N] [--threads=N] DIR...
//
// The platform is Qt's offscreen one unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb).

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "UiMeasure.h"
#include "scan/FolderListJob.h"
#include "views/ui/FolderFilesDialog.h"

namespace {

using namespace tamrisk;
using bench::Busy;
using bench::Measure;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Since(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// The resident memory of the process now, in MiB.
double RssMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0;
}

const char* ColumnName(FileColumn c) {
    switch (c) {
        case FileColumn::kName:
            return "name";
        case FileColumn::kSize:
            return "size";
        case FileColumn::kAllocSize:
            return "rounded";
        case FileColumn::kModified:
            return "modified";
        case FileColumn::kKind:
            return "kind";
    }
    return "?";
}

void BenchListing(const std::string& dir, int runs, int threads) {
    FolderListingRequest request;
    request.root = dir;
    request.clusterBytes = 4096;
    request.threads = threads;
    std::vector<double> first;
    std::vector<double> listed;
    std::size_t files = 0;
    double rss = 0;
    for (int run = 0; run < runs; ++run) {
        const double before = RssMiB();
        QElapsedTimer t;
        t.start();
        FolderListJob job;
        job.Start(request);
        double firstRows = -1;
        while (!job.WaitFor(0)) {
            if (firstRows < 0 && job.Ready() > 0) {
                firstRows = Since(t);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        listed.push_back(Since(t));
        first.push_back(firstRows < 0 ? listed.back() : firstRows);
        files = job.Listing().totals.count;
        rss = std::max(rss, RssMiB() - before);
    }
    std::printf("%s: %zu files, %d runs\n", dir.c_str(), files, runs);
    std::printf("  listed and ordered by size     %7.3f s (first rows ready after %.3f s)\n",
                Median(listed), Median(first));
    std::printf("  memory of the listing          %7.1f MiB (%.0f bytes a file)\n", rss,
                files ? rss * 1048576.0 / static_cast<double>(files) : 0.0);

    FolderListJob job;
    job.Start(request);
    job.WaitFor(600000);
    const std::vector<std::uint32_t> rows = job.TakeOrder();
    for (FileColumn column : {FileColumn::kName, FileColumn::kSize, FileColumn::kAllocSize,
                              FileColumn::kModified, FileColumn::kKind}) {
        for (bool descending : {false, true}) {
            std::vector<double> times;
            for (int run = 0; run < runs; ++run) {
                QElapsedTimer t;
                t.start();
                job.Reorder({column, descending}, rows);
                FileOrder order;
                std::vector<std::uint32_t> out;
                while (!job.TakeReordered(&order, &out)) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                times.push_back(Since(t));
            }
            std::printf("  ordered by %-8s %-10s    %7.3f s\n", ColumnName(column),
                        descending ? "descending" : "ascending", Median(times));
        }
    }
}

void Print(const char* step, const Busy& busy) {
    std::printf("  %-28s longest busy %6.3f s, whole %6.3f s\n", step, busy.longest, busy.total);
}

void BenchWindow(const std::string& dir, int threads) {
    CFolderFilesDialog dialog;
    dialog.resize(1000, 600);
    dialog.show();
    QApplication::processEvents();
    auto idle = [&] { return !dialog.Model()->Busy(); };
    std::printf("%s through the window:\n", dir.c_str());
    Print("shown", Measure(
                       [&] {
                           dialog.ShowFolder([&]() -> std::optional<ResultFolderFiles> {
                               ResultFolderFiles files;
                               files.request.root = dir;
                               files.request.clusterBytes = 4096;
                               files.request.threads = threads;
                               return files;
                           });
                       },
                       idle));
    const struct {
        const char* name;
        int column;
        Qt::SortOrder order;
    } clicks[] = {
        {"by name", FolderFilesModel::kName, Qt::AscendingOrder},
        {"by name, descending", FolderFilesModel::kName, Qt::DescendingOrder},
        {"by size, ascending", FolderFilesModel::kSize, Qt::AscendingOrder},
        {"by rounded size", FolderFilesModel::kAllocSize, Qt::DescendingOrder},
        {"by share", FolderFilesModel::kShare, Qt::DescendingOrder},
        {"by modified time", FolderFilesModel::kModified, Qt::DescendingOrder},
        {"by kind", FolderFilesModel::kKind, Qt::AscendingOrder},
    };
    for (const auto& c : clicks) {
        // As a click on the header sorts.
        Print(c.name, Measure([&] { dialog.Table()->sortByColumn(c.column, c.order); }, idle));
    }
    Print("F5", Measure([&] { dialog.Refresh(); }, idle));
    // The window busy elsewhere while the whole folder is read: every row comes in one batch.
    dialog.Refresh();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Print("all rows at once", Measure([] {}, idle));
    Print("to the last row",
          Measure([&] { dialog.Table()->scrollToBottom(); }, [] { return true; }));
    std::printf("  rows %d\n", dialog.Model()->rowCount());
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    int runs = 5;
    int threads = 0;
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            threads = std::atoi(argv[i] + 10);
        } else {
            dirs.emplace_back(argv[i]);
        }
    }
    if (dirs.empty()) {
        std::fprintf(stderr, "usage: tamrisk-bench-folder-files [--runs=N] [--threads=N] DIR...\n");
        return 2;
    }
    for (const std::string& dir : dirs) {
        BenchListing(dir, runs, threads);
        BenchWindow(dir, threads);
    }
    return 0;
}
