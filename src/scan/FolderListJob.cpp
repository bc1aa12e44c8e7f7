/*
 * Lists one folder on a worker thread, then serves reorderings on that same thread until the job
 * is destroyed. The worker reads names page by page and publishes their count in m_progress; it
 * and its helpers claim fixed runs of entries through m_nextRun and stat each one. An entry's
 * state is stored last, so Ready can pass over finished entries without a lock. The end of the
 * listing and the ordering requests and results are exchanged under m_mutex.
 */
#include "scan/FolderListJob.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>

#include "scan/ExcludeRules.h"
#include "scan/FolderFileOrder.h"
#include "scan/ScanWorker.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

namespace {

using Handle = FileSystem::Handle;

// Entries examined as one piece: small enough that the first rows come soon and a cancel is seen
// within a few milliseconds, large enough that handing out runs costs nothing.
constexpr std::size_t kRunEntries = 2048;

static_assert(decltype(FolderListing::files)::kCapacity << 2 <= 0xFFFFFFFFu,
              "the count of entries read fits beside the two flags");

// "" for the scanned folder, else "/a/b": where the scan's patterns by path match from.
std::string PathBelowRoot(const std::vector<std::string>& below) {
    std::string path;
    for (const std::string& name : below) {
        path += '/';
        path += name;
    }
    return path;
}

// Opens the folder the way the walk reached it: the scanned folder by its path, each folder
// below it by name without following a link. Notes in `listing` whether the walk would have
// entered it, and why it cannot be opened.
Handle OpenFolder(FileSystem& fs, const FolderListingRequest& request, FolderListing& listing) {
    auto failed = [&](int error) {
        listing.status =
            OpenFailureMeansGone(error) ? ListingStatus::kGone : ListingStatus::kUnreadable;
        listing.error = error;
        return FileSystem::kInvalid;
    };
    FileSystem::Opened opened = fs.OpenPath(request.root);
    if (opened.handle == FileSystem::kInvalid) {
        return failed(opened.error);
    }
    Handle fd = opened.handle;
    // The identities of the folders from the root down, which JudgeFolder searches for a folder
    // met before. If the root cannot be identified the chain stays empty and no folder below is
    // judged.
    std::vector<FileIdentity> chain;
    std::uint64_t rootDevice = 0;
    if (DirIdentity id; fs.Identify(fd, &id) == 0) {
        chain.push_back(id.id);
        rootDevice = id.id.device;
    }
    for (const std::string& name : request.below) {
        opened = fs.OpenAt(fd, name.c_str());
        // The parent is closed whether or not the child opened, so a failure leaves no handle
        // behind.
        fs.Close(fd);
        if (opened.handle == FileSystem::kInvalid) {
            return failed(opened.error);
        }
        fd = opened.handle;
        DirIdentity id;
        // A folder that cannot be identified is passed through unjudged; the next one is compared
        // with the nearest ancestor that could be.
        if (chain.empty() || fs.Identify(fd, &id) != 0) {
            continue;
        }
        const FolderVerdict verdict =
            JudgeFolder(fs, id, chain.back().device, rootDevice, request.options.crossFileSystems,
                        [&](const FileIdentity& same) {
                            return std::find(chain.begin(), chain.end(), same) != chain.end();
                        });
        if (verdict == FolderVerdict::kNotEntered) {
            // Only noted: the descent goes on, and the folder is still listed.
            listing.lookedInto = false;
        }
        chain.push_back(id.id);
    }
    // Asked of the open handle, so the time belongs to the folder being listed, and taken before
    // its names are read.
    if (EntryStat st; fs.StatAt(fd, ".", &st) == 0) {
        listing.folderStatKnown = true;
        listing.folderModified = {st.mtime, st.mtimeNsec};
    }
    return fd;
}

// The entry's state, stored last: a reader that sees it has left kPending sees the rest too.
void Settle(FolderFile& f, FileState state) {
    std::atomic_ref<FileState>(f.state).store(state, std::memory_order_release);
}

}  // namespace

FolderListJob::~FolderListJob() {
    {
        // m_stop is set before m_dropOrdering is raised. ServeOrderings clears that flag only
        // under the lock and after finding m_stop false, so it cannot wipe out the 1 stored below.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    Cancel();
    m_dropOrdering.store(1);
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool FolderListJob::Start(const FolderListingRequest& request, std::string* why) {
    // The thread stays joinable until the destructor joins it, even after the listing has ended,
    // so a second start is refused.
    if (m_thread.joinable()) {
        if (why) {
            *why = "a listing was started already";
        }
        return false;
    }
    m_request = request;
    // What the user may read at once.
    m_listing.path = m_request.Path();
    m_listing.clusterBytes = m_request.clusterBytes;
    m_listing.hardLinksOnce = m_request.options.hardLinksOnce;
    try {
        // The request and the listing's first fields are written before the thread exists, so it
        // can read them without a lock.
        m_thread = std::thread([this] { Work(); });
    } catch (const std::system_error& e) {
        if (why) {
            *why = e.what();
        }
        return false;
    }
    return true;
}

void FolderListJob::Cancel() {
    m_cancel.store(1);
    // Examiners sleep on m_progress and wake only when its value changes, so m_cancel alone would
    // not reach them; the stop bit has to be in the same word.
    m_progress.fetch_or(kStopped, std::memory_order_release);
    m_progress.notify_all();
}

bool FolderListJob::Ended() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool FolderListJob::WaitFor(int milliseconds) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_ended; });
}

// Moves m_ready over the unbroken run of settled entries. With 0 to 4 settled, 5 pending and 6
// settled it returns 5. The position is kept, so a poll does not check earlier entries again.
std::size_t FolderListJob::Ready() {
    const std::size_t read = m_progress.load(std::memory_order_acquire) >> 2;
    while (m_ready < read && std::atomic_ref<FileState>(m_listing.files[m_ready].state)
                                     .load(std::memory_order_acquire) != FileState::kPending) {
        ++m_ready;
    }
    return m_ready;
}

std::vector<std::uint32_t> FolderListJob::TakeOrder() {
    std::lock_guard lock(m_mutex);
    return m_ended ? std::move(m_order) : std::vector<std::uint32_t>{};
}

void FolderListJob::Reorder(FileOrder order, std::vector<std::uint32_t> rows) {
    {
        std::lock_guard lock(m_mutex);
        m_wanted = Ordering{order, std::move(rows)};
        m_done.reset();
        // Raised under the lock: if it came later, the worker could already have taken the new
        // request and cleared the flag, and this store would drop the new ordering.
        m_dropOrdering.store(1);
    }
    m_wake.notify_all();
}

bool FolderListJob::TakeReordered(FileOrder* order, std::vector<std::uint32_t>* rows) {
    std::lock_guard lock(m_mutex);
    if (!m_done) {
        return false;
    }
    *order = m_done->order;
    *rows = std::move(m_done->rows);
    // Moving the rows out leaves the optional engaged; without the reset the next call would
    // return true again.
    m_done.reset();
    return true;
}

void FolderListJob::Work() {
    List();
    if (m_listing.status == ListingStatus::kListed) {
        AppendListed(m_listing, 0, m_listing.files.size(), m_order);
        if (!OrderFiles(m_listing, m_request.order, m_order, &m_cancel)) {
            m_listing.status = ListingStatus::kCancelled;
            // A cancelled ordering leaves the rows in listing order, so they are cleared and
            // TakeOrder gives nothing.
            m_order.clear();
        }
    }
    {
        // m_order and the listing are written without the lock; setting m_ended under it makes
        // them visible to a user who then sees the end.
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_wake.notify_all();
    ServeOrderings();
}

void FolderListJob::List() {
    FileSystem& fs = m_request.fileSystem ? *m_request.fileSystem : RealFileSystem();
    const Handle dir = OpenFolder(fs, m_request, m_listing);
    if (dir == FileSystem::kInvalid) {
        return;
    }
    const bool read = ReadNames(fs, dir);
    // Set after a cancel too. Examiners waiting for a full run learn that no more names come and
    // take the shorter last one.
    m_progress.fetch_or(kReadingDone, std::memory_order_release);
    m_progress.notify_all();
    if (read) {
        Examine(fs, dir);
    }
    // Helpers stat through dir and add to m_examined as they finish, so they are joined before the
    // handle is closed and the tally read.
    for (std::thread& t : m_helpers) {
        t.join();
    }
    fs.Close(dir);
    m_listing.totals = m_examined.totals;
    m_listing.notExamined = m_examined.notExamined;
    m_listing.folders += m_examined.folders;
    if (!read || m_cancel.load() != 0) {
        m_listing.status = ListingStatus::kCancelled;
    }
}

// Reads every name of the folder into the listing, leaving out what the scan leaves out and the
// entries the listing knows to be folders; each page's entries are handed to the examiners at
// once. False when a cancel stopped it.
bool FolderListJob::ReadNames(FileSystem& fs, Handle dir) {
    const ExcludeRules& excludes = m_request.options.excludes;
    const std::string folderPath = excludes.NeedsPath() ? PathBelowRoot(m_request.below) : "";
    FolderListing& listing = m_listing;
    auto publish = [&] {
        const std::size_t added = listing.files.size() - m_publishedEntries;
        m_publishedEntries = listing.files.size();
        // The count sits above the two flag bits, so 100 new entries add 400. Adding, rather than
        // storing, keeps a stop bit that Cancel sets meanwhile.
        m_progress.fetch_add(static_cast<std::uint32_t>(added << 2), std::memory_order_release);
        m_progress.notify_all();
    };
    DirPage page;
    for (;;) {
        if (m_cancel.load(std::memory_order_relaxed) != 0) {
            return false;
        }
        const int n = fs.ReadPage(dir, page);
        if (n <= 0) {
            // A failed read is noted, and returning true still lets the names read so far be
            // examined.
            listing.readError = n < 0;
            return true;
        }
        for (const DirEntry& e : page.entries) {
            // Tested before the kind, so an excluded folder counts as excluded and not among the
            // folders.
            if (!excludes.Empty() && excludes.Excludes(e.name, folderPath)) {
                ++listing.excluded;
                continue;
            }
            if (e.kind == EntryKind::kDirectory) {
                ++listing.folders;
                continue;
            }
            FolderFile f;
            f.nameOffset = listing.names.Append(e.name, e.length);
            f.nameLength = e.length;
            if (f.nameOffset == NameBlocks::kFull || !listing.files.push_back(f)) {
                listing.tooLarge = true;
                // The entries of this page before the one that did not fit are not published yet.
                publish();
                return true;
            }
        }
        publish();
        // Below 4096 entries no helper starts, and this thread examines everything once the names
        // are read.
        if (!m_helpersStarted && listing.files.size() >= 2 * kRunEntries) {
            m_helpersStarted = true;
            StartHelpers(fs, dir);
        }
    }
}

void FolderListJob::StartHelpers(FileSystem& fs, Handle dir) {
    const int threads = m_request.threads > 0 ? m_request.threads : DefaultScanThreads();
    // Counts from 1 because the reading thread examines too: 4 threads mean 3 helpers.
    for (int i = 1; i < threads; ++i) {
        try {
            m_helpers.emplace_back([this, &fs, dir] { Examine(fs, dir); });
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
}

void FolderListJob::ExamineEntry(FileSystem& fs, Handle dir, const FolderListing& listing,
                                 FolderFile& f, Tally& t) {
    EntryStat st;
    const int error = fs.StatAt(dir, listing.names.At(f.nameOffset), &st);
    // The name was removed after it was read, which is not counted as a failure to examine.
    if (error == ENOENT) {
        Settle(f, FileState::kGone);
    } else if (error != 0) {
        ++t.notExamined;
        Settle(f, FileState::kNotExamined);
    } else if (st.isDirectory) {
        ++t.folders;
        Settle(f, FileState::kFolder);
    } else {
        f.size = st.size;
        f.mtime = st.mtime;
        f.mtimeNsec = st.mtimeNsec;
        f.type = st.type;
        f.linked = st.links > 1;
        // Add reads the size and link flag, so it follows the fields above; Settle comes last
        // because the user may read the entry from then on.
        t.totals.Add(f, AllocatedSize(st.size, listing.clusterBytes));
        Settle(f, FileState::kListed);
    }
}

// Examines runs of entries as they come, until every entry read is examined.
void FolderListJob::Examine(FileSystem& fs, Handle dir) {
    Tally tally;
    for (;;) {
        // Each number is handed out once, so no two threads share a run. Run 2 covers entries 4096
        // to 6143: the loop below waits until 6144 names are read or reading is over. If it ended
        // at 5000, the run stops there.
        const std::size_t begin = m_nextRun.fetch_add(1, std::memory_order_relaxed) * kRunEntries;
        std::uint32_t progress = m_progress.load(std::memory_order_acquire);
        while ((progress & (kReadingDone | kStopped)) == 0 &&
               (progress >> 2) < begin + kRunEntries) {
            m_progress.wait(progress, std::memory_order_acquire);
            progress = m_progress.load(std::memory_order_acquire);
        }
        const std::size_t read = progress >> 2;
        if ((progress & kStopped) != 0 || begin >= read) {
            break;  // begin past the names read only once they are all read
        }
        const std::size_t end = std::min(begin + kRunEntries, read);
        for (std::size_t i = begin; i < end; ++i) {
            ExamineEntry(fs, dir, m_listing, m_listing.files[i], tally);
        }
    }
    // Each thread counts in its own tally and takes the lock once, at its end.
    std::lock_guard lock(m_mutex);
    m_examined.Add(tally);
}

void FolderListJob::ServeOrderings() {
    for (;;) {
        Ordering ordering;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_wanted.has_value(); });
            if (m_stop) {
                return;
            }
            ordering = std::move(*m_wanted);
            m_wanted.reset();
            // Cleared in the same locked step that takes the request, so a later Reorder raises it
            // again for this ordering.
            m_dropOrdering.store(0);
        }
        if (OrderFiles(m_listing, ordering.order, ordering.rows, &m_dropOrdering)) {
            std::lock_guard lock(m_mutex);
            // A request that arrived as this ordering finished makes the result outdated, so it is
            // dropped.
            if (!m_wanted) {
                m_done = std::move(ordering);
            }
        }
    }
}

}  // namespace tamrisk
