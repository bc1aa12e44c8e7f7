#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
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
//   Start(request)          the thread opens the folder and reads its names, while other threads
//                           examine the entries read so far, a run at a time
//   Ready()                 polled by the user: entries [0, Ready()) of Listing().files are final
//                           and may be read while the rest is read and examined
//   Ended()                 the listing is complete (or cancelled, or failed: Listing().status)
//                           and ordered by the request's order: TakeOrder()
//   Reorder(order, rows)    orders `rows` anew on the job's thread; TakeReordered() hands the
//                           result over. A later call drops an earlier one not yet handed over.
//
// Threading: every member is called from one user thread. Until Ended() the user reads only the
// listing's path, cluster size and hard-link rule (set by Start) and the entries below Ready(); the
// job's threads never write an entry once it is ready, and after the end nothing in the listing
// changes. Cancel and the destructor stop the work within a few milliseconds (the job looks at the
// cancel between pages and runs of entries, and between the steps of an ordering).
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
    // What examining threads found.
    struct Tally {
        ListedTotals totals;
        std::uint64_t notExamined = 0;
        std::uint64_t folders = 0;  // entries that the listing did not tell were folders

        void Add(const Tally& other) {
            totals.Add(other.totals);
            notExamined += other.notExamined;
            folders += other.folders;
        }
    };

    struct Ordering {
        FileOrder order;
        std::vector<std::uint32_t> rows;
    };

    void Work();
    void List();
    bool ReadNames(FileSystem& fs, FileSystem::Handle dir);
    void StartHelpers(FileSystem& fs, FileSystem::Handle dir);
    void Examine(FileSystem& fs, FileSystem::Handle dir);
    static void ExamineEntry(FileSystem& fs, FileSystem::Handle dir, const FolderListing& listing,
                             FolderFile& f, Tally& t);
    void ServeOrderings();

    FolderListingRequest m_request;
    FolderListing m_listing;
    std::vector<std::uint32_t> m_order;
    std::thread m_thread;
    std::vector<std::thread> m_helpers;  // examining beside the thread that reads the names
    bool m_helpersStarted = false;
    std::atomic<int> m_cancel{0};

    // The names read so far and whether the reading is over, in one word that the examining
    // threads and the user's polls read without a lock, so that the thread reading the names
    // never waits for one of them: (entries << 2) | kReadingDone | kStopped.
    static constexpr std::uint32_t kReadingDone = 1;
    static constexpr std::uint32_t kStopped = 2;
    std::atomic<std::uint32_t> m_progress{0};
    std::size_t m_publishedEntries = 0;  // the reader's side
    std::size_t m_ready = 0;             // the user's side: entries known to be final
    // The next run of entries to examine, taken by the examining threads in turn.
    std::atomic<std::size_t> m_nextRun{0};
    Tally m_examined;  // under m_mutex

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;
    bool m_stop = false;
    std::optional<Ordering> m_wanted;
    std::optional<Ordering> m_done;
    std::atomic<int> m_dropOrdering{0};  // the ordering under way is no longer wanted
};

}  // namespace tamrisk
