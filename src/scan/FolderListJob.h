#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scan/FolderListing.h"

namespace tamrisk {

// The listing of one folder's files on a thread of its own, then its orderings on request.
//
//   Start(request)          the thread opens the folder, reads its names, then examines the
//                           entries (on several threads for a large folder), a run at a time
//   Ready()                 polled by the user: entries [0, Ready()) of Listing().files are final
//                           and may be read while the rest is examined
//   Ended()                 the listing is complete (or cancelled, or failed: Listing().status)
//                           and ordered by the request's order: TakeOrder()
//   Reorder(order, rows)    orders `rows` anew on the job's thread; TakeReordered() hands the
//                           result over. A later call drops an earlier one not yet handed over.
//
// Threading: every member is called from one user thread. Until Ended() the user reads only the
// entries below Ready(); the job's threads never write an entry once it is ready, and after the
// end nothing in the listing changes. Cancel and the destructor stop the work within a few
// milliseconds (the job looks at the cancel between pages and runs of entries, and between the
// steps of an ordering).
class FolderListJob {
  public:
    FolderListJob() = default;
    ~FolderListJob();
    FolderListJob(const FolderListJob&) = delete;
    FolderListJob& operator=(const FolderListJob&) = delete;

    // Starts the listing; once per job. False, with the system's reason, when no thread can be
    // had; nothing was started then.
    bool Start(const FolderListingRequest& request, std::string* why = nullptr);
    void Cancel();

    bool Ended() const;
    // Waits until the listing ends or `milliseconds` pass; true when it has ended.
    bool WaitFor(int milliseconds);

    std::size_t Ready();
    const FolderListing& Listing() const { return m_listing; }

    // Once ended: the listed files in the request's order (empty when cancelled or failed).
    std::vector<std::uint32_t> TakeOrder();

    void Reorder(FileOrder order, std::vector<std::uint32_t> rows);
    bool TakeReordered(FileOrder* order, std::vector<std::uint32_t>* rows);

  private:
    struct Ordering {
        FileOrder order;
        std::vector<std::uint32_t> rows;
    };

    void Work();
    void List();
    void ExamineAll(FileSystem& fs, FileSystem::Handle dir);
    void Examine(FileSystem& fs, FileSystem::Handle dir);
    void ServeOrderings();

    FolderListingRequest m_request;
    FolderListing m_listing;
    std::vector<std::uint32_t> m_order;
    std::thread m_thread;
    std::atomic<int> m_cancel{0};

    // The entries are examined in runs; a run's flag is raised when all of its entries are final.
    std::unique_ptr<std::atomic<bool>[]> m_runDone;
    std::atomic<std::size_t> m_runs{0};  // set once the names are read
    std::atomic<std::size_t> m_nextRun{0};
    std::size_t m_readyRuns = 0;  // the user's side

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;
    bool m_stop = false;
    std::optional<Ordering> m_wanted;
    std::optional<Ordering> m_done;
    std::atomic<int> m_dropOrdering{0};  // the ordering under way is no longer wanted
};

}  // namespace tamrisk
