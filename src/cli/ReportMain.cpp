// tamrisk-report: the scan without a window.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/ProgressLine.h"
#include "platform/FileSystem.h"
#include "platform/TreeCtrl.h"
#include "scan/ScanParams.h"
#include "scan/ScanResult.h"
#include "scan/ScanWorker.h"

namespace {

constexpr const char* kUsage =
    "Usage: tamrisk-report [--threads=N] [--quiet] FOLDER\n"
    "Scans FOLDER and prints its exact and cluster-rounded totals, the file and folder\n"
    "counts, the cluster size and the time the scan took.\n"
    "\n"
    "  --threads=N  walk with N threads (default: one per core; 1: the one-thread walk)\n"
    "  --quiet      no progress line on the terminal\n"
    "  --help       show this help\n"
    "  --version    show the version\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamrisk-report: %s\n%s", message.c_str(), kUsage);
    return 2;
}

bool ParseCount(std::string_view text, int* value) {
    if (text.empty() || text.size() > 6) {
        return false;
    }
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// The root's name is the folder as given, without trailing slashes (except "/" itself).
std::string RootName(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tamrisk;
    int threads = 0;
    bool quiet = false;
    std::string folder;
    bool haveFolder = false;
    bool switches = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (switches && arg == "--") {
            switches = false;
        } else if (switches && arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (switches && arg == "--version") {
            std::puts("tamrisk-report (Tamrisk) 1.07");
            return 0;
        } else if (switches && arg == "--quiet") {
            quiet = true;
        } else if (switches && arg.starts_with("--threads=")) {
            if (!ParseCount(arg.substr(10), &threads) || threads < 1) {
                return UsageError("--threads needs a number of 1 or more");
            }
        } else if (switches && arg.starts_with('-') && arg != "-") {
            return UsageError("unknown option " + std::string(arg));
        } else if (!haveFolder) {
            folder = std::string(arg);
            haveFolder = true;
        } else {
            return UsageError("only one FOLDER may be given");
        }
    }
    if (!haveFolder) {
        return UsageError("no FOLDER given");
    }
    if (folder.empty()) {
        std::fprintf(stderr, "tamrisk-report: '': No such file or directory\n");
        return 1;
    }
    EntryStat st;
    if (!RealFileSystem().StatPath(folder, true, &st)) {
        std::fprintf(stderr, "tamrisk-report: %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    if (!st.isDirectory) {
        std::fprintf(stderr, "tamrisk-report: %s: Not a folder\n", folder.c_str());
        return 1;
    }

    TreeCtrl tree;
    ScanResult result;
    ScanProgress progress;
    std::atomic<int> cancel{0};
    int progressFd = !quiet && isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
    ProgressLine sink(tree, progress, progressFd);

    ScanParams params;
    params.pSink = &sink;
    params.pResult = &result;
    params.strFolder = RootName(folder);
    params.pbCancel = &cancel;
    params.pProgress = &progress;
    params.nThreads = threads;

    auto start = std::chrono::steady_clock::now();
    ScanFolderTree(&params);
    auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);

    const FolderInfo* root = result.m_folders.empty() ? nullptr : &result.m_folders[0];
    std::printf("bytes=%.0f allocated=%.0f files=%lld folders=%lld cluster=%u elapsed_ms=%.1f\n",
                root ? root->dSize : 0.0, root ? root->dAllocSize : 0.0,
                static_cast<long long>(result.m_nFiles), static_cast<long long>(result.m_nFolders),
                result.m_nBytesPerCluster, elapsed.count());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tamrisk-report: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    if (!result.unreadable.empty()) {
        std::fprintf(stderr, "tamrisk-report: %zu folder(s) could not be read:\n",
                     result.unreadable.size());
        for (const std::string& path : result.unreadable) {
            std::fprintf(stderr, "  %s\n", path.c_str());
        }
        return 1;
    }
    return 0;
}
