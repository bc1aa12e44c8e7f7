#include "scan/ScanJob.h"

#include <new>
#include <system_error>

#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"

namespace tamrisk {

// The walk's side: fills the job's fresh tree, and keeps copies of the root and the first-level
// folders, the folder being read and the position for the user's polls.
class ScanJob::Sink final : public TreeSink {
  public:
    Sink(TreeCtrl& tree, ScanJob& job) : TreeSink(tree), m_job(job) {}

    TreeItem InsertItem(std::string_view text, TreeItem parent) override {
        TreeItem item = TreeSink::InsertItem(text, parent);
        if (parent == TreeItem::kNone) {
            m_root = item;  // listed with its image, which comes next
        } else if (parent == m_root) {
            std::lock_guard lock(m_liveMutex);
            m_live.push_back({1, std::string(text), 0});
        }
        return item;
    }

    void SetItemImage(TreeItem item, int image, int selectedImage) override {
        TreeSink::SetItemImage(item, image, selectedImage);
        if (item == m_root && !m_rootListed) {
            m_rootListed = true;  // a later image (an incomplete root) shows with the result
            std::lock_guard lock(m_liveMutex);
            m_live.insert(m_live.begin(), {0, std::string(Tree().GetItemText(item)), image});
        }
    }

    // Never waits: while the user takes the text, this one is dropped.
    void ShowText(std::string_view text) override {
        std::unique_lock lock(m_textMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            m_text.assign(text);
            m_textChanged = true;
        }
    }

    // Every walker thread calls it for every folder: the line is written only when the position
    // moves, so that they do not contend for it.
    void ShowPosition(int position) override {
        if (m_position.load(std::memory_order_relaxed) != position) {
            m_position.store(position, std::memory_order_relaxed);
        }
    }

    void AnnounceEnd() override {
        OrderTree();
        {
            std::lock_guard lock(m_job.m_endMutex);
            m_job.m_ended = true;
        }
        m_job.m_endWake.notify_all();
    }

    bool TakeText(std::string* text) {
        std::lock_guard lock(m_textMutex);
        if (!m_textChanged) {
            return false;
        }
        *text = m_text;
        m_textChanged = false;
        return true;
    }

    std::vector<LiveItem> TakeLive() {
        std::lock_guard lock(m_liveMutex);
        std::vector<LiveItem> items;
        items.swap(m_live);
        return items;
    }

    int Position() const { return m_position.load(std::memory_order_relaxed); }

  private:
    // The levels in the order the request asks for, here rather than on the user's thread.
    void OrderTree() {
        const LevelOrder order = m_job.m_params.request.levelOrder;
        ScanResult& result = *m_job.m_result;
        if (order == LevelOrder::kNone || !result.error.empty() || result.cancelled) {
            return;
        }
        try {
            OrderLevels(result.m_folders, Tree(), order);
            result.levelsOrdered = order;
        } catch (const std::bad_alloc&) {
            // Left as listed: the taker orders it.
        }
    }

    ScanJob& m_job;
    TreeItem m_root = TreeItem::kNone;
    bool m_rootListed = false;
    std::mutex m_liveMutex;
    std::vector<LiveItem> m_live;
    std::mutex m_textMutex;
    std::string m_text;
    bool m_textChanged = false;
    std::atomic<int> m_position{-1};
};

ScanJob::ScanJob() = default;

ScanJob::~ScanJob() {
    Cancel();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ScanJob::Prepare(const ScanRequest& request) {
    m_result = std::make_unique<ScanResult>();
    m_tree = std::make_unique<TreeCtrl>();
    m_progress = std::make_unique<ScanProgress>();
    m_sink = std::make_unique<Sink>(*m_tree, *this);
    m_params.pSink = m_sink.get();
    m_params.pResult = m_result.get();
    m_params.request = request;
    m_params.pbCancel = &m_cancel;
    m_params.pProgress = m_progress.get();
    m_cancel.store(0);
    {
        std::lock_guard lock(m_endMutex);
        m_ended = false;
    }
    m_running = true;
}

void ScanJob::Walk() {
    ScanFolderTree(&m_params);
}

bool ScanJob::Start(const ScanRequest& request, std::string* why) {
    if (m_running) {
        if (why) {
            *why = "a scan is running";
        }
        return false;
    }
    Prepare(request);
    try {
        m_thread = std::thread([this] { Walk(); });
    } catch (const std::system_error& e) {
        m_running = false;
        if (why) {
            *why = e.code().message();
        }
        return false;
    }
    return true;
}

void ScanJob::Run(const ScanRequest& request) {
    if (m_running) {
        return;
    }
    Prepare(request);
    Walk();
}

void ScanJob::Cancel() {
    m_cancel.store(1);
}

bool ScanJob::Ended() const {
    std::lock_guard lock(m_endMutex);
    return m_ended;
}

bool ScanJob::WaitFor(int milliseconds) {
    std::unique_lock lock(m_endMutex);
    return m_endWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&] { return m_ended; });
}

ScanCounts ScanJob::Counts() const {
    ScanCounts counts;
    if (m_progress) {
        counts.folders = m_progress->folders.load(std::memory_order_relaxed);
        counts.files = m_progress->files.load(std::memory_order_relaxed);
        counts.bytes = m_progress->bytes.load(std::memory_order_relaxed);
    }
    if (m_sink) {
        counts.position = m_sink->Position();
    }
    return counts;
}

bool ScanJob::TakeFolderText(std::string* text) {
    return m_sink && m_sink->TakeText(text);
}

std::vector<LiveItem> ScanJob::TakeLiveItems() {
    return m_sink ? m_sink->TakeLive() : std::vector<LiveItem>();
}

ScanResult ScanJob::TakeResult(TreeCtrl* tree) {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    ScanResult result = m_result ? std::move(*m_result) : ScanResult();
    if (tree) {
        // A failed walk's items belong to no record.
        *tree = m_tree && result.error.empty() ? std::move(*m_tree) : TreeCtrl();
    }
    m_sink.reset();
    m_tree.reset();
    m_result.reset();
    m_running = false;
    return result;
}

}  // namespace tamrisk
