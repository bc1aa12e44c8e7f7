// How long a scan takes to stop once the cancel flag is raised while it lists a folder of a million
// entries. Creates the folder (empty files, no data) when it does not exist yet.
//
//   tamrisk-bench-cancel FOLDER [ENTRIES] [THREADS]      (defaults: 1000000, all cores)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/TreeCtrl.h"
#include "scan/ScanParams.h"
#include "scan/ScanResult.h"
#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"

namespace {

using namespace tamrisk;
using Clock = std::chrono::steady_clock;

// A folder that already exists is accepted at once and its entries are not counted, so ENTRIES
// matters only on the run that creates it.
bool MakeFolder(const std::string& folder, int entries) {
    if (mkdir(folder.c_str(), 0755) != 0) {
        return errno == EEXIST;
    }
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < entries && dir >= 0; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "f%d", i);
        // Opening relative to the folder's descriptor spares resolving its whole path for each
        // file; O_EXCL turns a name that is already there into a failure.
        int fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            return false;
        }
        close(fd);
    }
    close(dir);
    return true;
}

// Records when the walk announced its end.
class EndSink : public TreeSink {
  public:
    using TreeSink::TreeSink;
    // The time is taken inside the walk, so what the worker thread still does afterwards, and the
    // join, stay out of the latency. It is read only after the join.
    void AnnounceEnd() override { ended = Clock::now(); }
    Clock::time_point ended;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tamrisk-bench-cancel FOLDER [ENTRIES] [THREADS]\n");
        return 2;
    }
    std::string folder = argv[1];
    int entries = argc > 2 ? std::atoi(argv[2]) : 1000000;
    int threads = argc > 3 ? std::atoi(argv[3]) : 0;
    if (!MakeFolder(folder, entries)) {
        std::perror(folder.c_str());
        return 1;
    }
    std::vector<double> latencies;
    for (int run = 0; run < 5; ++run) {
        // Each run measures one thread first, then THREADS, where 0 stands for the default count.
        for (int walk : {1, threads == 0 ? DefaultScanThreads() : threads}) {
            TreeCtrl tree;
            ScanResult result;
            EndSink sink(tree);
            std::atomic<int> cancel{0};
            ScanParams params;
            params.pSink = &sink;
            params.pResult = &result;
            params.request.folder = folder;
            params.request.threads = walk;
            params.pbCancel = &cancel;
            std::thread worker([&] { ScanFolderTree(&params); });
            // The wait grows from 100 ms to 248 ms over the five runs, so the flag goes up at
            // different points of the listing.
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * run));
            Clock::time_point raised = Clock::now();
            cancel.store(1);
            worker.join();
            double ms = std::chrono::duration<double, std::milli>(sink.ended - raised).count();
            // A walk that ended before the flag went up gives a negative time, printed as 0.00.
            std::printf("threads=%d run=%d files_seen=%lld stop_ms=%.2f\n", walk, run,
                        static_cast<long long>(result.m_nFiles), std::max(ms, 0.0));
        }
    }
    return 0;
}
