// tamrisk-gen-tree: writes a synthetic folder tree for the scan benchmarks and prints what it made,
// so that a benchmark can hold a scanner's totals against known figures.
//
// Every file gets its size from ftruncate, never from written data: a tree of a million files
// costs inodes and folder blocks, not file space. The tree is a pure function of the options and
// the seed: each folder draws from its own random stream, so the threads that write it do not
// change what is written, only how fast.
//
// Safety: the target must be missing or an empty folder; nothing is ever created through a
// symlink (every call works relative to a folder fd that was opened with O_NOFOLLOW and creates
// with O_EXCL), so a tree can never spill outside its root.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tamrisk {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kGiB = 1024 * kMiB;
// Deeper chains only add stack frames here and path length for the tools under test.
constexpr std::uint32_t kDepthLimit = 1000;

struct GenOptions {
    std::string root;
    std::uint64_t seed = 1;
    std::uint32_t folders = 10000;  // all folders, the root and the flat folder included
    double filesMean = 10.0;
    double filesSpread = 0.8;  // a folder holds mean*(1-spread) .. mean*(1+spread) entries
    std::uint32_t maxDepth = 24;
    double deepShare = 0.1;   // share of folders that go into long single chains
    double hubShare = 0.3;    // share of folders hung under a few very wide folders
    double zeroShare = 0.05;  // of regular files
    double largeShare = 0.0005;
    std::uint64_t smallMax = 256 * kKiB;
    std::uint64_t largeMin = 64 * kMiB;
    std::uint64_t largeMax = 8 * kGiB;
    double symlinkShare = 0.01;   // of entries
    double hardlinkShare = 0.05;  // chance per folder of a hard link into it from its parent
    double oddShare = 0.01;       // of names
    std::uint32_t flat = 0;       // entries in the one flat folder; 0: no flat folder
    std::uint64_t cluster = 0;    // 0: the file system's fragment size
    unsigned threads = 0;         // 0: all cores
};

// Folder names are built on demand from the index and this kind, so the plan stays small.
enum class NameKind : std::uint8_t { kPlain, kSpace, kJapanese, kDot, kInvalidUtf8 };

struct FolderPlan {
    std::uint32_t parent = 0;
    std::uint32_t firstChild = 0;  // into the children array
    std::uint32_t childCount = 0;
    std::uint16_t depth = 0;
    NameKind kind = NameKind::kPlain;
};

struct Totals {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;  // every non-folder entry: regular files, symlinks, extra hard links
    std::uint64_t regular = 0;
    std::uint64_t zeroLength = 0;
    std::uint64_t large = 0;
    std::uint64_t symlinks = 0;
    std::uint64_t hardlinks = 0;  // entries that are a second or later name of a file
    std::uint64_t oddNames = 0;
    std::uint64_t bytes = 0;    // sizes of all non-folder entries, each entry counted
    std::uint64_t rounded = 0;  // the same, each rounded up to whole clusters, empty = 1 cluster
    std::uint64_t folderBytes = 0;
    std::uint64_t folderNameBytes = 0;  // the names of the folders below the root

    void Add(const Totals& o) {
        folders += o.folders;
        files += o.files;
        regular += o.regular;
        zeroLength += o.zeroLength;
        large += o.large;
        symlinks += o.symlinks;
        hardlinks += o.hardlinks;
        oddNames += o.oddNames;
        bytes += o.bytes;
        rounded += o.rounded;
        folderBytes += o.folderBytes;
        folderNameBytes += o.folderNameBytes;
    }
};

// splitmix64: small, fast and the same on every platform, unlike the std distributions.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); 0 when n is 0.
    std::uint64_t Below(std::uint64_t n) {
        return static_cast<std::uint64_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Unit() < p; }
    // Log-uniform in [lo, hi], so small sizes are as common as large ones per octave.
    std::uint64_t LogUniform(std::uint64_t lo, std::uint64_t hi) {
        if (hi <= lo) {
            return lo;
        }
        double v = std::exp(
            std::log(static_cast<double>(lo)) +
            Unit() * (std::log(static_cast<double>(hi) + 1.0) - std::log(static_cast<double>(lo))));
        return std::clamp(static_cast<std::uint64_t>(v), lo, hi);
    }

  private:
    std::uint64_t m_state;
};

std::uint64_t StreamSeed(std::uint64_t seed, std::uint64_t index) {
    Rng r(seed ^ (index * 0xD1B54A32D192ED03ull));
    return r.Next();
}

std::uint64_t RoundedSize(std::uint64_t size, std::uint64_t cluster) {
    if (size == 0) {
        return cluster;
    }
    return (size + cluster - 1) / cluster * cluster;
}

std::string FolderName(std::uint32_t index, NameKind kind) {
    std::string n = std::to_string(index);
    switch (kind) {
        case NameKind::kPlain:
            return "d" + n;
        case NameKind::kSpace:
            return "folder with spaces " + n;
        case NameKind::kJapanese:
            return "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80" + n;  // フォルダ
        case NameKind::kDot:
            return ".d" + n;
        case NameKind::kInvalidUtf8:
            return "d\xFF\xFE" + n;  // not UTF-8: a lone 0xFF and 0xFE
    }
    return "d" + n;
}

std::string FileName(std::uint32_t index, NameKind kind) {
    std::string n = std::to_string(index);
    switch (kind) {
        case NameKind::kPlain:
            return "f" + n;
        case NameKind::kSpace:
            return "file with spaces " + n + ".txt";
        case NameKind::kJapanese:
            return "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB" + n + ".txt";  // ファイル
        case NameKind::kDot:
            return (index % 2 == 0 ? ".f" : "..f") + n;
        case NameKind::kInvalidUtf8:
            return "f\xC3\x28" + n;  // 0xC3 starts a two-byte sequence that '(' does not continue
    }
    return "f" + n;
}

NameKind DrawKind(Rng& rng, double oddShare) {
    if (!rng.Chance(oddShare)) {
        return NameKind::kPlain;
    }
    switch (rng.Below(4)) {
        case 0:
            return NameKind::kSpace;
        case 1:
            return NameKind::kJapanese;
        case 2:
            return NameKind::kDot;
        default:
            return NameKind::kInvalidUtf8;
    }
}

// The shape of the tree: index 0 is the root, index 1 the flat folder when there is one. Most
// folders hang under a random earlier folder (a broad tree of logarithmic depth), some under a
// few very wide hub folders, and a share continues long chains that reach maxDepth.
std::vector<FolderPlan> PlanTree(const GenOptions& opt, std::vector<std::uint32_t>& children,
                                 std::uint32_t& flatIndex) {
    std::vector<FolderPlan> plan(opt.folders);
    Rng rng(StreamSeed(opt.seed, ~0ull));
    flatIndex = 0;
    std::uint32_t first = 1;
    if (opt.flat > 0 && opt.folders > 1) {
        flatIndex = 1;
        plan[1].parent = 0;
        plan[1].depth = 1;
        first = 2;
    }
    std::vector<std::uint32_t> hubs;
    std::uint32_t chainTip = 0;
    auto drawParent = [&](std::uint32_t upTo) {
        std::uint32_t p = static_cast<std::uint32_t>(rng.Below(upTo));
        if (p == flatIndex && flatIndex != 0) {
            p = 0;
        }
        while (plan[p].depth >= opt.maxDepth) {
            p = plan[p].parent;
        }
        return p;
    };
    for (std::uint32_t i = first; i < opt.folders; ++i) {
        std::uint32_t p;
        if (rng.Chance(opt.deepShare)) {
            if (chainTip != 0 && plan[chainTip].depth < opt.maxDepth) {
                p = chainTip;
            } else {
                p = drawParent(i);
            }
            chainTip = i;
        } else if (!hubs.empty() && rng.Chance(opt.hubShare)) {
            p = hubs[rng.Below(hubs.size())];
        } else {
            p = drawParent(i);
        }
        plan[i].parent = p;
        plan[i].depth = static_cast<std::uint16_t>(plan[p].depth + 1);
        plan[i].kind = DrawKind(rng, opt.oddShare);
        if (plan[i].depth < opt.maxDepth && (hubs.empty() || rng.Chance(0.0005))) {
            hubs.push_back(i);
        }
    }
    // Children grouped per parent in index order, so every run makes the same names in turn.
    for (std::uint32_t i = 1; i < opt.folders; ++i) {
        ++plan[plan[i].parent].childCount;
    }
    std::uint32_t offset = 0;
    for (auto& f : plan) {
        f.firstChild = offset;
        offset += f.childCount;
        f.childCount = 0;
    }
    children.assign(offset, 0);
    for (std::uint32_t i = 1; i < opt.folders; ++i) {
        FolderPlan& p = plan[plan[i].parent];
        children[p.firstChild + p.childCount++] = i;
    }
    return plan;
}

// Writes the planned tree with a pool of threads. A thread works a folder and then its
// subfolders depth first, holding only the fds on its path open; it hands a subfolder to the
// shared stack when that runs low, so idle threads always find work.
class TreeWriter {
  public:
    TreeWriter(const GenOptions& opt, std::vector<FolderPlan> plan,
               std::vector<std::uint32_t> children, std::uint32_t flatIndex, std::uint64_t cluster)
        : m_opt(opt),
          m_plan(std::move(plan)),
          m_children(std::move(children)),
          m_flatIndex(flatIndex),
          m_cluster(cluster) {}

    // Writes everything below the open folder `rootFd` (which it closes). False on the first
    // failure, with Error() saying what failed; the tree is then left half written.
    bool Write(int rootFd, unsigned threads) {
        m_threads = threads;
        if (!WriteRootExtras(rootFd, m_totals)) {
            ::close(rootFd);
            return false;
        }
        m_pending.emplace_back(0, rootFd);
        m_pendingCount = 1;
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([this] { RunWorker(); });
        }
        for (auto& t : pool) {
            t.join();
        }
        for (auto& p : m_pending) {  // left only after a failure
            ::close(p.second);
        }
        return !m_failed.load();
    }

    const Totals& Result() const { return m_totals; }
    const std::string& Error() const { return m_error; }

  private:
    void RunWorker() {
        Totals local;
        for (;;) {
            std::pair<std::uint32_t, int> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(
                    lock, [this] { return !m_pending.empty() || m_busy == 0 || m_failed.load(); });
                if (m_pending.empty() || m_failed.load()) {
                    break;
                }
                job = m_pending.back();
                m_pending.pop_back();
                --m_pendingCount;
                ++m_busy;
            }
            WriteFolder(job.first, job.second, local);
            {
                std::lock_guard lock(m_mutex);
                --m_busy;
                if (m_busy == 0 && m_pending.empty()) {
                    m_wake.notify_all();
                }
            }
        }
        std::lock_guard lock(m_mutex);
        m_totals.Add(local);
        m_wake.notify_all();
    }

    void Fail(std::uint32_t folder, const std::string& name, const char* what, int err) {
        std::lock_guard lock(m_mutex);
        if (!m_failed.load()) {
            m_error =
                std::string(what) + ' ' + PathOf(folder) + '/' + name + ": " + std::strerror(err);
            m_failed = true;
        }
        m_wake.notify_all();
    }

    std::string PathOf(std::uint32_t folder) const {
        std::vector<std::uint32_t> chain;
        for (std::uint32_t f = folder; f != 0; f = m_plan[f].parent) {
            chain.push_back(f);
        }
        std::string path = m_opt.root;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            path += '/';
            path += NameOf(*it);
        }
        return path;
    }

    std::string NameOf(std::uint32_t folder) const {
        if (folder == m_flatIndex && folder != 0) {
            return "flat";
        }
        return FolderName(folder, m_plan[folder].kind);
    }

    std::uint64_t DrawSize(Rng& rng, Totals& t) const {
        if (rng.Chance(m_opt.zeroShare)) {
            return 0;
        }
        if (rng.Chance(m_opt.largeShare)) {
            ++t.large;
            return rng.LogUniform(m_opt.largeMin, m_opt.largeMax);
        }
        // Sizes on and next to a cluster edge are where rounding goes wrong.
        if (rng.Chance(0.02)) {
            std::uint64_t c = m_cluster * (1 + rng.Below(4));
            return c + rng.Below(3) - 1;
        }
        return rng.LogUniform(1, m_opt.smallMax);
    }

    void CountEntry(std::uint64_t size, Totals& t) const {
        ++t.files;
        t.bytes += size;
        t.rounded += RoundedSize(size, m_cluster);
    }

    bool MakeFile(int dirFd, std::uint32_t folder, const std::string& name, std::uint64_t size) {
        if (size == 0) {
            if (::mknodat(dirFd, name.c_str(), S_IFREG | 0644, 0) != 0) {
                Fail(folder, name, "cannot create", errno);
                return false;
            }
            return true;
        }
        int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0644);
        if (fd < 0) {
            Fail(folder, name, "cannot create", errno);
            return false;
        }
        bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
        int err = errno;
        ::close(fd);
        if (!ok) {
            Fail(folder, name, "cannot size", err);
        }
        return ok;
    }

    bool MakeSymlink(int dirFd, std::uint32_t folder, const std::string& target,
                     const std::string& name, Totals& t) {
        if (::symlinkat(target.c_str(), dirFd, name.c_str()) != 0) {
            Fail(folder, name, "cannot create symlink", errno);
            return false;
        }
        ++t.symlinks;
        CountEntry(target.size(), t);  // a symlink's size is the length of its target
        return true;
    }

    // The one symlink loop and a few fixed odd names, all at the root.
    bool WriteRootExtras(int rootFd, Totals& t) {
        if (!MakeSymlink(rootFd, 0, "loop-b", "loop-a", t) ||
            !MakeSymlink(rootFd, 0, "loop-a", "loop-b", t)) {
            return false;
        }
        for (const char* name : {"...", " leading space", "trailing space ", "-dash"}) {
            if (!MakeFile(rootFd, 0, name, 1)) {
                return false;
            }
            ++t.regular;
            ++t.oddNames;
            CountEntry(1, t);
        }
        return true;
    }

    std::uint32_t EntryCount(std::uint32_t folder, Rng& rng) const {
        if (folder == m_flatIndex && folder != 0) {
            return m_opt.flat;
        }
        double lo = std::max(0.0, m_opt.filesMean * (1.0 - m_opt.filesSpread));
        double hi = m_opt.filesMean * (1.0 + m_opt.filesSpread);
        return static_cast<std::uint32_t>(std::floor(lo + rng.Unit() * (hi - lo + 1.0)));
    }

    std::string SymlinkTarget(std::uint32_t folder, Rng& rng, const std::string& lastFile) const {
        switch (rng.Below(4)) {
            case 0:
                if (!lastFile.empty()) {
                    return lastFile;
                }
                [[fallthrough]];
            case 1: {
                const FolderPlan& f = m_plan[folder];
                if (f.childCount > 0) {
                    return NameOf(m_children[f.firstChild + rng.Below(f.childCount)]);
                }
                return folder == 0 ? "." : "..";  // a cycle for anyone who follows it
            }
            case 2:
                // This folder again: a cycle as well.
                return folder == 0 ? "." : "../" + NameOf(folder);
            default:
                return "no-such-entry-" + std::to_string(rng.Next() % 100000);  // dangling
        }
    }

    // Fills the folder open as `fd`, then makes and fills its subfolders; closes `fd`.
    void WriteFolder(std::uint32_t folder, int fd, Totals& t) {
        Rng rng(StreamSeed(m_opt.seed, folder));
        ++t.folders;
        std::string lastFile;
        std::uint64_t lastSize = 0;
        std::uint32_t count = EntryCount(folder, rng);
        for (std::uint32_t i = 0; i < count && !m_failed.load(std::memory_order_relaxed); ++i) {
            NameKind kind = DrawKind(rng, m_opt.oddShare);
            std::string name = FileName(i, kind);
            if (kind != NameKind::kPlain) {
                ++t.oddNames;
            }
            if (rng.Chance(m_opt.symlinkShare)) {
                MakeSymlink(fd, folder, SymlinkTarget(folder, rng, lastFile), name, t);
                continue;
            }
            std::uint64_t size = DrawSize(rng, t);
            if (!MakeFile(fd, folder, name, size)) {
                break;
            }
            ++t.regular;
            t.zeroLength += size == 0 ? 1 : 0;
            CountEntry(size, t);
            lastFile = name;
            lastSize = size;
            // A second name in the same folder: the scan must count both entries.
            if (rng.Chance(m_opt.hardlinkShare * 0.1)) {
                std::string twin = name + "-twin";
                if (::linkat(fd, name.c_str(), fd, twin.c_str(), 0) != 0) {
                    Fail(folder, twin, "cannot link", errno);
                    break;
                }
                ++t.hardlinks;
                CountEntry(size, t);
            }
        }
        const FolderPlan& plan = m_plan[folder];
        for (std::uint32_t c = 0; c < plan.childCount && !m_failed.load(); ++c) {
            std::uint32_t child = m_children[plan.firstChild + c];
            std::string name = NameOf(child);
            if (::mkdirat(fd, name.c_str(), 0755) != 0) {
                Fail(folder, name, "cannot create folder", errno);
                break;
            }
            if (m_plan[child].kind != NameKind::kPlain) {
                ++t.oddNames;
            }
            t.folderNameBytes += name.size();
            int childFd =
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                Fail(folder, name, "cannot open folder", errno);
                break;
            }
            // Linked before the child is handed on, so the child's writer sees its final entries.
            if (!lastFile.empty() && rng.Chance(m_opt.hardlinkShare)) {
                std::string linkName = "hl-" + std::to_string(folder) + "-" + lastFile;
                if (::linkat(fd, lastFile.c_str(), childFd, linkName.c_str(), 0) != 0) {
                    Fail(child, linkName, "cannot link", errno);
                    ::close(childFd);
                    break;
                }
                ++t.hardlinks;
                CountEntry(lastSize, t);
            }
            // Handed on only while some thread waits for work; else kept, to hold few fds open.
            if (m_pendingCount.load(std::memory_order_relaxed) < m_threads - m_busy.load() + 1) {
                std::lock_guard lock(m_mutex);
                m_pending.emplace_back(child, childFd);
                ++m_pendingCount;
                m_wake.notify_one();
            } else {
                WriteFolder(child, childFd, t);
            }
        }
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            t.folderBytes += static_cast<std::uint64_t>(st.st_size);
        }
        ::close(fd);
    }

    const GenOptions& m_opt;
    const std::vector<FolderPlan> m_plan;
    const std::vector<std::uint32_t> m_children;
    const std::uint32_t m_flatIndex;
    const std::uint64_t m_cluster;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::pair<std::uint32_t, int>> m_pending;  // folders made and open, not yet filled
    std::atomic<std::size_t> m_pendingCount{0};
    std::atomic<unsigned> m_busy{0};
    std::atomic<bool> m_failed{false};
    std::string m_error;
    Totals m_totals;
    unsigned m_threads = 1;
};

void PrintUsage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: tamrisk-gen-tree [options] DIR\n"
        "Writes a synthetic folder tree into DIR (missing or empty) and prints its totals.\n"
        "  --seed=N            random seed (1); the same options and seed give the same tree\n"
        "  --folders=N         folders in all, the root and the flat folder included (10000)\n"
        "  --files=MEAN        mean entries per folder (10)\n"
        "  --spread=F          entries per folder vary by MEAN*F either way (0.8)\n"
        "  --max-depth=N       deepest folder level below DIR (24)\n"
        "  --deep-share=F      share of folders in long single chains (0.1)\n"
        "  --hub-share=F       share of folders under a few very wide folders (0.3)\n"
        "  --zero-share=F      share of empty files (0.05)\n"
        "  --large-share=F     share of large sparse files (0.0005)\n"
        "  --small-max=BYTES   largest ordinary file (262144)\n"
        "  --large-min=BYTES   smallest large file (64 MiB)\n"
        "  --large-max=BYTES   largest large file (8 GiB)\n"
        "  --symlink-share=F   share of entries that are symlinks (0.01)\n"
        "  --hardlink-share=F  chance per folder of a hard link into it (0.05)\n"
        "  --odd-share=F       share of odd names: spaces, Japanese, invalid UTF-8, dots "
        "(0.01)\n"
        "  --flat=N            add one folder 'flat' holding N files (0: none)\n"
        "  --cluster=BYTES     cluster size for the rounded total (file system's)\n"
        "  --threads=N         writer threads (all cores)\n"
        "Output: one line of key=value totals. files counts every non-folder entry\n"
        "(symlinks and each hard link name included); folders includes DIR itself.\n");
}

bool ParseUnsigned(std::string_view text, std::uint64_t& out) {
    if (text.empty()) {
        return false;
    }
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || s[0] == '-') {
        return false;
    }
    out = v;
    return true;
}

bool ParseShare(std::string_view text, double& out) {
    std::string s(text);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !(v >= 0.0 && v <= 1.0)) {
        return false;
    }
    out = v;
    return true;
}

// False (after saying why on stderr) when the arguments are not usable.
bool ParseArgs(int argc, char** argv, GenOptions& opt) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout);
            std::exit(0);
        }
        if (arg.substr(0, 2) != "--") {
            if (!opt.root.empty()) {
                std::fprintf(stderr, "tamrisk-gen-tree: more than one DIR given\n");
                return false;
            }
            opt.root = std::string(arg);
            continue;
        }
        std::size_t eq = arg.find('=');
        if (eq == std::string_view::npos) {
            std::fprintf(stderr, "tamrisk-gen-tree: %s needs =VALUE\n", argv[i]);
            return false;
        }
        std::string_view key = arg.substr(2, eq - 2);
        std::string_view value = arg.substr(eq + 1);
        std::uint64_t n = 0;
        bool ok = true;
        if (key == "seed") {
            ok = ParseUnsigned(value, opt.seed);
        } else if (key == "folders") {
            ok = ParseUnsigned(value, n) && n >= 1 && n <= 0xFFFFFFF0ull;
            opt.folders = static_cast<std::uint32_t>(n);
        } else if (key == "files") {
            std::string s(value);
            char* end = nullptr;
            opt.filesMean = std::strtod(s.c_str(), &end);
            ok = !s.empty() && *end == '\0' && opt.filesMean >= 0.0 && opt.filesMean < 1e7;
        } else if (key == "spread") {
            ok = ParseShare(value, opt.filesSpread);
        } else if (key == "max-depth") {
            ok = ParseUnsigned(value, n) && n >= 1 && n <= kDepthLimit;
            opt.maxDepth = static_cast<std::uint32_t>(n);
        } else if (key == "deep-share") {
            ok = ParseShare(value, opt.deepShare);
        } else if (key == "hub-share") {
            ok = ParseShare(value, opt.hubShare);
        } else if (key == "zero-share") {
            ok = ParseShare(value, opt.zeroShare);
        } else if (key == "large-share") {
            ok = ParseShare(value, opt.largeShare);
        } else if (key == "small-max") {
            ok = ParseUnsigned(value, opt.smallMax) && opt.smallMax >= 1;
        } else if (key == "large-min") {
            ok = ParseUnsigned(value, opt.largeMin) && opt.largeMin >= 1;
        } else if (key == "large-max") {
            ok = ParseUnsigned(value, opt.largeMax) && opt.largeMax <= (1ull << 50);
        } else if (key == "symlink-share") {
            ok = ParseShare(value, opt.symlinkShare);
        } else if (key == "hardlink-share") {
            ok = ParseShare(value, opt.hardlinkShare);
        } else if (key == "odd-share") {
            ok = ParseShare(value, opt.oddShare);
        } else if (key == "flat") {
            ok = ParseUnsigned(value, n) && n <= 100000000;
            opt.flat = static_cast<std::uint32_t>(n);
        } else if (key == "cluster") {
            ok = ParseUnsigned(value, opt.cluster) && opt.cluster >= 1;
        } else if (key == "threads") {
            ok = ParseUnsigned(value, n) && n >= 1 && n <= 1024;
            opt.threads = static_cast<unsigned>(n);
        } else {
            std::fprintf(stderr, "tamrisk-gen-tree: unknown option %s (see --help)\n", argv[i]);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "tamrisk-gen-tree: bad value in %s\n", argv[i]);
            return false;
        }
    }
    if (opt.root.empty()) {
        PrintUsage(stderr);
        return false;
    }
    if (opt.flat > 0 && opt.folders < 2) {
        std::fprintf(stderr, "tamrisk-gen-tree: --flat needs --folders of 2 or more\n");
        return false;
    }
    if (opt.largeMax < opt.largeMin) {
        std::fprintf(stderr, "tamrisk-gen-tree: --large-max is below --large-min\n");
        return false;
    }
    return true;
}

// Opens DIR for writing the tree: creates it when missing (its parent must exist), and refuses
// anything but an empty real folder. The emptiness check reads the fd that is then written
// through, so a swap between the check and the writing cannot redirect it. -1 on refusal.
int OpenEmptyRoot(const std::string& root) {
    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "tamrisk-gen-tree: cannot create %s: %s\n", root.c_str(),
                     std::strerror(errno));
        return -1;
    }
    struct stat st;
    if (::lstat(root.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "tamrisk-gen-tree: refusing to write through the symlink %s\n",
                     root.c_str());
        return -1;
    }
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "tamrisk-gen-tree: %s is not a folder one can open (%s)\n",
                     root.c_str(), std::strerror(errno));
        return -1;
    }
    int probe = ::dup(fd);
    DIR* dir = probe < 0 ? nullptr : ::fdopendir(probe);
    if (dir == nullptr) {
        std::fprintf(stderr, "tamrisk-gen-tree: cannot read %s: %s\n", root.c_str(),
                     std::strerror(errno));
        if (probe >= 0) {
            ::close(probe);
        }
        ::close(fd);
        return -1;
    }
    bool empty = true;
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    int readErr = errno;
    ::closedir(dir);
    if (!empty || readErr != 0) {
        std::fprintf(stderr, "tamrisk-gen-tree: refusing to write into %s: %s\n", root.c_str(),
                     empty ? std::strerror(readErr) : "it is not empty");
        ::close(fd);
        return -1;
    }
    return fd;
}

int Run(int argc, char** argv) {
    GenOptions opt;
    if (!ParseArgs(argc, argv, opt)) {
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    int rootFd = OpenEmptyRoot(opt.root);
    if (rootFd < 0) {
        return 1;
    }
    std::uint64_t cluster = opt.cluster;
    if (cluster == 0) {
        struct statvfs vfs;
        if (::fstatvfs(rootFd, &vfs) != 0 || vfs.f_frsize == 0) {
            std::fprintf(stderr,
                         "tamrisk-gen-tree: cannot read the cluster size; give --cluster\n");
            ::close(rootFd);
            return 1;
        }
        cluster = vfs.f_frsize;
    }
    unsigned threads =
        opt.threads != 0 ? opt.threads : std::max(1u, std::thread::hardware_concurrency());

    std::vector<std::uint32_t> children;
    std::uint32_t flatIndex = 0;
    std::vector<FolderPlan> plan = PlanTree(opt, children, flatIndex);
    std::uint32_t deepest = 0;
    for (const auto& f : plan) {
        deepest = std::max<std::uint32_t>(deepest, f.depth);
    }

    TreeWriter writer(opt, std::move(plan), std::move(children), flatIndex, cluster);
    if (!writer.Write(rootFd, threads)) {
        std::fprintf(stderr, "tamrisk-gen-tree: %s; the tree in %s is incomplete\n",
                     writer.Error().c_str(), opt.root.c_str());
        return 1;
    }
    const Totals& t = writer.Result();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "files=%llu folders=%llu bytes=%llu rounded=%llu cluster=%llu regular=%llu symlinks=%llu "
        "hardlinks=%llu zero_length=%llu large=%llu odd_names=%llu folder_bytes=%llu "
        "folder_name_bytes=%llu max_depth=%u seed=%llu threads=%u elapsed_ms=%.1f\n",
        static_cast<unsigned long long>(t.files), static_cast<unsigned long long>(t.folders),
        static_cast<unsigned long long>(t.bytes), static_cast<unsigned long long>(t.rounded),
        static_cast<unsigned long long>(cluster), static_cast<unsigned long long>(t.regular),
        static_cast<unsigned long long>(t.symlinks), static_cast<unsigned long long>(t.hardlinks),
        static_cast<unsigned long long>(t.zeroLength), static_cast<unsigned long long>(t.large),
        static_cast<unsigned long long>(t.oddNames), static_cast<unsigned long long>(t.folderBytes),
        static_cast<unsigned long long>(t.folderNameBytes), deepest,
        static_cast<unsigned long long>(opt.seed), threads, ms);
    return 0;
}

}  // namespace
}  // namespace tamrisk

int main(int argc, char** argv) {
    return tamrisk::Run(argc, argv);
}
