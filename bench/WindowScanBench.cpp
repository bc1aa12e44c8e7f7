// Times a scan in the window as the user runs it: from START to the result shown (the walk, the
// hand-over to the document, the ordering, the tree's reset and the paint), next to
// `tamrisk-report --summary --quiet` on the same tree in the same rounds, and the window's peak
// memory during each scan.
//
//   QT_QPA_PLATFORM=offscreen tamrisk-bench-window-scan FOLDER [RUNS] [REPORT]
//
// RUNS defaults to 5; REPORT to the tamrisk-report of the same build. The window is the program's
// own frame with its real drive list; FOLDER is chosen in its folder chooser. One untimed round
// warms the caches first.

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "frame/ui/FolderListBox.h"
#include "frame/ui/MainFrame.h"

extern char** environ;

namespace {

using namespace tamrisk;

// A field of /proc/self/status in kB, or -1.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atol(line.c_str() + key.size());
        }
    }
    return -1;
}

// Makes the peak RSS start again from what is resident now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double MiB(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

struct ReportRun {
    double ms = -1;
    long peakKb = -1;
};

// One run of the report tool, through GNU time for its peak RSS when there is one (a child's own
// figure would include this process's).
ReportRun RunReport(const std::string& report, const std::string& folder) {
    const bool gnuTime = access("/usr/bin/time", X_OK) == 0;
    char rssFile[] = "/tmp/tamrisk-bench-window-XXXXXX";
    int rssFd = mkstemp(rssFile);
    std::vector<std::string> args;
    if (gnuTime && rssFd >= 0) {
        args = {"/usr/bin/time", "-f", "%M", "-o", rssFile};
    }
    for (const char* a : {"--summary", "--quiet"}) {
        args.emplace_back(a);
    }
    args.insert(args.end() - 2, report);
    args.push_back(folder);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ReportRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "tamrisk-bench-window-scan: %s failed\n", report.c_str());
            run.ms = -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (rssFd >= 0) {
        std::ifstream in(rssFile);
        long kb = -1;
        if (in >> kb) {
            run.peakKb = kb;
        }
        close(rssFd);
        unlink(rssFile);
    }
    return run;
}

struct WindowRun {
    double ms = 0;
    long peakKb = 0;
    long afterKb = 0;
};

// In the state the previous scan left: its result held until the new one replaces it.
WindowRun RunWindowScan(CMainFrame& frame) {
    ResetPeak();
    WindowRun run;
    QElapsedTimer timer;
    timer.start();
    frame.StartButton()->click();
    while (frame.Scanning()) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // The scan-finished command has run: the result is ordered and the tree reset; now its
    // paint.
    frame.repaint();
    QApplication::processEvents();
    run.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    run.peakKb = StatusKb("VmHWM");
    run.afterKb = StatusKb("VmRSS");
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tamrisk-bench-window-scan FOLDER [RUNS] [REPORT]\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::string folder = argv[1];
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::string self = argv[0];
    std::string report =
        argc > 3 ? argv[3] : self.substr(0, self.find_last_of('/') + 1) + "../src/tamrisk-report";
    QApplication app(argc, argv);
    // The defaults, not this machine's settings: ordered by size, folder names shown.
    LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
    g_strStartFolder.clear();

    CTamriskDoc doc(DisplayRuleFromSettings());
    CMainFrame frame(&doc);
    if (!frame.Create()) {
        std::fprintf(stderr, "tamrisk-bench-window-scan: the window could not be made\n");
        return 1;
    }
    frame.resize(1000, 700);
    frame.show();
    QApplication::processEvents();
    frame.SelectFolder(folder);
    if (frame.FolderList()->SelectedText() != folder) {
        std::fprintf(stderr, "tamrisk-bench-window-scan: the folder chooser did not take %s\n",
                     folder.c_str());
        return 1;
    }
    const long idleKb = StatusKb("VmRSS");

    // The report's run warms the caches; the window's first scan, in a window that has shown no
    // result yet, is the one a user starts the program for.
    RunReport(report, folder);
    const WindowRun first = RunWindowScan(frame);
    std::printf("tree: %s, %lld folders, %lld files; %d runs after a warm-up\n", folder.c_str(),
                static_cast<long long>(doc.m_nFolders) + 1, static_cast<long long>(doc.m_nFiles),
                runs);
    std::printf(
        "first scan in a fresh window: %.1f ms, peak RSS %.1f MiB (%.1f MiB before it), "
        "%.1f MiB holding the result\n",
        first.ms, MiB(first.peakKb), MiB(idleKb), MiB(first.afterKb));
    std::printf("%4s %12s %12s %10s %16s %16s\n", "run", "window ms", "report ms", "ratio",
                "window peak MiB", "report peak MiB");
    std::vector<double> windowMs, reportMs, windowPeak, reportPeak;
    for (int i = 0; i < runs; ++i) {
        WindowRun w;
        ReportRun r;
        if (i % 2 == 0) {
            w = RunWindowScan(frame);
            r = RunReport(report, folder);
        } else {
            r = RunReport(report, folder);
            w = RunWindowScan(frame);
        }
        windowMs.push_back(w.ms);
        reportMs.push_back(r.ms);
        windowPeak.push_back(MiB(w.peakKb));
        reportPeak.push_back(MiB(r.peakKb));
        std::printf("%4d %12.1f %12.1f %10.2f %16.1f %16.1f\n", i + 1, w.ms, r.ms, w.ms / r.ms,
                    MiB(w.peakKb), MiB(r.peakKb));
    }
    const long heldKb = StatusKb("VmRSS");
    malloc_trim(0);
    const long trimmedKb = StatusKb("VmRSS");
    // What the ordering alone costs on this result: the window orders it once per scan.
    QElapsedTimer sortTimer;
    sortTimer.start();
    SortTree(doc, kSortBySize);
    const double sortMs = static_cast<double>(sortTimer.nsecsElapsed()) / 1e6;

    const double w = Median(windowMs);
    const double r = Median(reportMs);
    std::printf("median: window %.1f ms, report %.1f ms, ratio %.2f (target <= 1.5)\n", w, r,
                w / r);
    std::printf(
        "peak RSS: window %.1f MiB during a scan that replaces a result, report %.1f "
        "MiB\n",
        Median(windowPeak), Median(reportPeak));
    std::printf("window RSS holding the result: %.1f MiB, %.1f MiB after malloc_trim\n",
                MiB(heldKb), MiB(trimmedKb));
    std::printf("ordering the result by size again: %.1f ms\n", sortMs);
    return 0;
}
