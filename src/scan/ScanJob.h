#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/TreeCtrl.h"
#include "scan/ScanParams.h"
#include "scan/ScanRequest.h"
#include "scan/ScanResult.h"

namespace tamrisk {

// An entry of the live list: the root (level 0) or a first-level folder (level 1), as the walk
// reaches it.
struct LiveItem {
    int level = 0;
    std::string name;
    int image = 0;
};

// Counters of a running scan.
struct ScanCounts {
    std::int64_t folders = 0;  // read so far
    std::int64_t files = 0;
    std::uint64_t bytes = 0;
    int position = -1;  // the progress position (0 to 100, more when the files' clusters exceed
                        // the used space), or -1 when there is none
};

// One scan on a thread of its own: started with a request, polled by its user for counts, the
// folder being read and the live list, cancelled at any time, and once ended handing over its
// result and tree. The walk never waits for the user; the user never reads the result before the
// end. One scan at a time per job; a job may be started again after its result was taken.
// Threading: every member is called from one user thread; the walk's own threads only write what
// the polls read through atomics and a lock they never wait for.
class ScanJob {
  public:
    ScanJob();
    ~ScanJob();  // cancels a running scan and waits for it: nothing it writes outlives the job
    ScanJob(const ScanJob&) = delete;
    ScanJob& operator=(const ScanJob&) = delete;

    // Starts the scan. False, with the system's reason, when no thread can be had (a process
    // limit) or a scan runs already; nothing was started then.
    bool Start(const ScanRequest& request, std::string* why = nullptr);
    // The same scan on the calling thread, for a caller with nothing else to do meanwhile.
    void Run(const ScanRequest& request);

    void Cancel();
    // Started and its result not yet taken.
    bool Running() const { return m_running; }
    // The walk has announced its end.
    bool Ended() const;
    // Waits until the walk ends or `milliseconds` pass; true when it has ended.
    bool WaitFor(int milliseconds);

    ScanCounts Counts() const;
    // The folder being read, when it changed since the last call.
    bool TakeFolderText(std::string* text);
    // The live list entries since the last call, in order.
    std::vector<LiveItem> TakeLiveItems();

    // Once ended: the result and its tree, moved out (a failed scan's error with no records and no
    // items). The job is then free for another scan.
    ScanResult TakeResult(TreeCtrl* tree);

  private:
    class Sink;
    void Prepare(const ScanRequest& request);
    void Walk();

    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<ScanResult> m_result;
    std::unique_ptr<TreeCtrl> m_tree;
    std::unique_ptr<ScanProgress> m_progress;
    ScanParams m_params;  // the request and where the walk puts what it finds
    // Read before every entry by every walker thread: alone on its cache line.
    alignas(64) std::atomic<int> m_cancel{0};
    std::thread m_thread;
    bool m_running = false;

    mutable std::mutex m_endMutex;
    std::condition_variable m_endWake;
    bool m_ended = false;
};

}  // namespace tamrisk
