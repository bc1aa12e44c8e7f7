#include "scan/FolderListJob.h"

#include <algorithm>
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

// What one examining thread found.
struct Tally {
    ListedTotals totals;
    std::uint64_t notExamined = 0;
    std::uint64_t folders = 0;

    void AddTo(FolderListing& listing) const {
        listing.totals.Add(totals);
        listing.notExamined += notExamined;
        listing.folders += folders;
    }
};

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
    std::vector<FileIdentity> chain;
    std::uint64_t rootDevice = 0;
    if (DirIdentity id; fs.Identify(fd, &id) == 0) {
        chain.push_back(id.id);
        rootDevice = id.id.device;
    }
    for (const std::string& name : request.below) {
        opened = fs.OpenAt(fd, name.c_str());
        fs.Close(fd);
        if (opened.handle == FileSystem::kInvalid) {
            return failed(opened.error);
        }
        fd = opened.handle;
        DirIdentity id;
        if (chain.empty() || fs.Identify(fd, &id) != 0) {
            continue;
        }
        const FolderVerdict verdict =
            JudgeFolder(fs, id, chain.back().device, rootDevice, request.options.crossFileSystems,
                        [&](const FileIdentity& same) {
                            return std::find(chain.begin(), chain.end(), same) != chain.end();
                        });
        if (verdict == FolderVerdict::kNotEntered) {
            listing.lookedInto = false;
        }
        chain.push_back(id.id);
    }
    if (EntryStat st; fs.StatAt(fd, ".", &st) == 0) {
        listing.folderStatKnown = true;
        listing.folderModified = {st.mtime, st.mtimeNsec};
    }
    return fd;
}

// Reads every name of the folder into the listing, leaving out what the scan leaves out and the
// entries the listing knows to be folders. False when a cancel stopped it.
bool ReadNames(FileSystem& fs, Handle dir, const FolderListingRequest& request,
               FolderListing& listing, const std::atomic<int>& cancel) {
    const ExcludeRules excludes(request.options.excludes);
    const std::string folderPath = excludes.NeedsPath() ? PathBelowRoot(request.below) : "";
    DirPage page;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed) != 0) {
            return false;
        }
        const int n = fs.ReadPage(dir, page);
        if (n <= 0) {
            listing.readError = n < 0;
            return true;
        }
        for (const DirEntry& e : page.entries) {
            if (!excludes.Empty() && excludes.Excludes(e.name, folderPath)) {
                ++listing.excluded;
                continue;
            }
            if (e.kind == EntryKind::kDirectory) {
                ++listing.folders;
                continue;
            }
            if (listing.names.size() + e.length + 1 > std::numeric_limits<std::uint32_t>::max()) {
                listing.tooLarge = true;
                return true;
            }
            FolderFile f;
            f.nameOffset = static_cast<std::uint32_t>(listing.names.size());
            f.nameLength = e.length;
            listing.files.push_back(f);
            listing.names.append(e.name, e.length);
            listing.names.push_back('\0');
        }
    }
}

void ExamineEntry(FileSystem& fs, Handle dir, FolderListing& listing, FolderFile& f, Tally& t) {
    EntryStat st;
    const int error = fs.StatAt(dir, listing.names.data() + f.nameOffset, &st);
    if (error == ENOENT) {
        f.state = FileState::kGone;
        return;
    }
    if (error != 0) {
        f.state = FileState::kNotExamined;
        ++t.notExamined;
        return;
    }
    if (st.isDirectory) {
        f.state = FileState::kFolder;
        ++t.folders;
        return;
    }
    f.size = st.size;
    f.mtime = st.mtime;
    f.mtimeNsec = st.mtimeNsec;
    f.type = st.type;
    f.linked = st.links > 1;
    f.state = FileState::kListed;
    t.totals.Add(f, AllocatedSize(st.size, listing.clusterBytes));
}

}  // namespace

FolderListJob::~FolderListJob() {
    {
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
    if (m_thread.joinable()) {
        if (why) {
            *why = "a listing was started already";
        }
        return false;
    }
    m_request = request;
    try {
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
}

bool FolderListJob::Ended() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool FolderListJob::WaitFor(int milliseconds) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_ended; });
}

std::size_t FolderListJob::Ready() {
    const std::size_t runs = m_runs.load(std::memory_order_acquire);
    while (m_readyRuns < runs && m_runDone[m_readyRuns].load(std::memory_order_acquire)) {
        ++m_readyRuns;
    }
    return std::min(m_readyRuns * kRunEntries, m_listing.files.size());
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
    m_done.reset();
    return true;
}

void FolderListJob::Work() {
    List();
    if (m_listing.status == ListingStatus::kListed) {
        AppendListed(m_listing, 0, m_listing.files.size(), m_order);
        if (!OrderFiles(m_listing, m_request.order, m_order, &m_cancel)) {
            m_listing.status = ListingStatus::kCancelled;
            m_order.clear();
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_wake.notify_all();
    ServeOrderings();
}

void FolderListJob::List() {
    FileSystem& fs = m_request.fileSystem ? *m_request.fileSystem : RealFileSystem();
    m_listing.path = m_request.Path();
    m_listing.clusterBytes = m_request.clusterBytes;
    m_listing.hardLinksOnce = m_request.options.hardLinksOnce;
    const Handle dir = OpenFolder(fs, m_request, m_listing);
    if (dir == FileSystem::kInvalid) {
        return;
    }
    if (!ReadNames(fs, dir, m_request, m_listing, m_cancel)) {
        m_listing.status = ListingStatus::kCancelled;
        fs.Close(dir);
        return;
    }
    ExamineAll(fs, dir);
    fs.Close(dir);
    if (m_cancel.load() != 0) {
        m_listing.status = ListingStatus::kCancelled;
    }
}

void FolderListJob::ExamineAll(FileSystem& fs, Handle dir) {
    const std::size_t runs = (m_listing.files.size() + kRunEntries - 1) / kRunEntries;
    m_runDone = std::make_unique<std::atomic<bool>[]>(runs);
    m_runs.store(runs, std::memory_order_release);
    const int wanted = m_request.threads > 0 ? m_request.threads : DefaultScanThreads();
    const auto helpers =
        static_cast<std::size_t>(std::max(0, std::min<int>(wanted, static_cast<int>(runs)) - 1));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back([&] { Examine(fs, dir); });
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
    Examine(fs, dir);
    for (std::thread& t : threads) {
        t.join();
    }
}

void FolderListJob::Examine(FileSystem& fs, Handle dir) {
    Tally tally;
    const std::size_t runs = m_runs.load(std::memory_order_relaxed);
    const std::size_t entries = m_listing.files.size();
    for (;;) {
        const std::size_t run = m_nextRun.fetch_add(1, std::memory_order_relaxed);
        if (run >= runs || m_cancel.load(std::memory_order_relaxed) != 0) {
            break;
        }
        const std::size_t end = std::min(entries, (run + 1) * kRunEntries);
        for (std::size_t i = run * kRunEntries; i < end; ++i) {
            ExamineEntry(fs, dir, m_listing, m_listing.files[i], tally);
        }
        m_runDone[run].store(true, std::memory_order_release);
    }
    std::lock_guard lock(m_mutex);
    tally.AddTo(m_listing);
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
            m_dropOrdering.store(0);
        }
        if (OrderFiles(m_listing, ordering.order, ordering.rows, &m_dropOrdering)) {
            std::lock_guard lock(m_mutex);
            if (!m_wanted) {
                m_done = std::move(ordering);
            }
        }
    }
}

}  // namespace tamrisk
