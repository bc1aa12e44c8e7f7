// Times the result files: a scan saved and opened again, ncdu's JSON export read, two results
// compared. Each command is one measurement in a process of its own, so that a driver (see
// saved_bench.py) can take each one's peak memory; each prints one line of key=value figures.
//
//   tamrisk-bench-saved scan DIR                       the scan alone: its result's memory
//   tamrisk-bench-saved save DIR FILE [--level=N] [--threads=N] [--runs=N]
//   tamrisk-bench-saved open FILE [--cluster=N] [--once] [--runs=N]
//                                  read (a saved scan or an export), handed to the document, sorted
//   tamrisk-bench-saved compare FILE EARLIER [--runs=N]

#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "document/NcduImport.h"
#include "document/RecordChildren.h"
#include "document/ResultFile.h"
#include "document/SavedScan.h"
#include "document/ScanComparison.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "scan/ScanJob.h"

namespace {

using namespace tamrisk;

// The clock is a steady one, so a change of the system time during a run cannot distort a figure.
double Ms(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Takes a copy, so the caller's runs keep their order. Needs at least one value; with an even
// count it gives the upper of the middle two, so of four runs the third fastest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Args {
    std::vector<std::string> positional;
    int level = 3;
    int threads = 0;
    int runs = 1;
    std::uint32_t cluster = 4096;
    bool once = false;
};

// Starts at the third word, since the second is the command. Options may stand anywhere among the
// paths; a word that matches no option counts as a path, and so changes the number that main
// checks for save and compare.
Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        auto value = [&](const char* key) {
            // Reads the digits after the key: for --level=7 it skips eight characters and gives 7.
            // Text that is no number gives 0.
            return std::strtol(s.c_str() + std::strlen(key), nullptr, 10);
        };
        if (s.starts_with("--level=")) {
            a.level = static_cast<int>(value("--level="));
        } else if (s.starts_with("--threads=")) {
            a.threads = static_cast<int>(value("--threads="));
        } else if (s.starts_with("--runs=")) {
            // At least one run, because Median reads an element of the list of times.
            a.runs = std::max(1, static_cast<int>(value("--runs=")));
        } else if (s.starts_with("--cluster=")) {
            a.cluster = static_cast<std::uint32_t>(value("--cluster="));
        } else if (s == "--once") {
            a.once = true;
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// Only the folder is set, so the scan runs with the request's other defaults; --threads does not
// reach it. The records come back by assignment and the tree through the pointer, and the two
// belong together from here on.
void Scan(const std::string& folder, ScanResult* result, TreeCtrl* tree) {
    ScanJob job;
    ScanRequest request;
    request.folder = folder;
    job.Run(request);
    *result = job.TakeResult(tree);
}

// The bytes of every folder name, compressed alone as the file compresses them.
std::size_t NamesCompressed(const ScanResult& result, int level, int threads) {
    // The names are joined with no separators or lengths, and free records are skipped, so the
    // figure covers the text of the names and nothing else.
    std::string names;
    for (std::size_t i = 0; i < result.m_folders.size(); ++i) {
        if (!FolderArray::IsFree(result.m_folders[i])) {
            names += result.m_folders[i].strName;
        }
    }
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, threads);
    // The bound is the largest size the compressed data can take, so the call cannot fail for lack
    // of room.
    std::string out(ZSTD_compressBound(names.size()), '\0');
    const std::size_t n = ZSTD_compress2(cctx, out.data(), out.size(), names.data(), names.size());
    ZSTD_freeCCtx(cctx);
    // A failed compression counts as 0 bytes, which leaves the whole file in the caller's figure
    // beyond the names.
    return ZSTD_isError(n) ? 0 : n;
}

// Returns the exit status, so that a command can end with it directly.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tamrisk-bench-saved: %s\n", message.c_str());
    return 1;
}

int CommandScan(const Args& a) {
    CTamriskDoc doc;
    ScanResult result;
    TreeCtrl tree;
    const double ms = Ms([&] { Scan(a.positional.at(0), &result, &tree); });
    // Counted before the result is moved into the document. This is the size of the record array,
    // free records included, where save prints the live ones.
    const std::size_t folders = result.m_folders.size();
    doc.AdoptScan(std::move(result), std::move(tree));
    std::printf("scan_ms=%.1f folders=%zu result_bytes=%zu\n", ms, folders, doc.MemoryUsage());
    return 0;
}

// The folder is scanned once, untimed, and the same result is then written in every run: first to
// memory, then to the file. The distance between the two medians shows what the file itself costs
// beyond building the bytes.
int CommandSave(const Args& a) {
    ScanResult result;
    TreeCtrl tree;
    Scan(a.positional.at(0), &result, &tree);
    const std::string& path = a.positional.at(1);
    SaveOptions options;
    options.level = a.level;
    options.threads = a.threads;
    const SavedScanInfo info{"Tamrisk bench", 0, std::string(result.m_folders[0].strName)};
    std::vector<double> times;
    std::vector<double> inMemory;
    for (int run = 0; run < a.runs; ++run) {
        // A new string for each run, so each one pays for growing it and none profits from the
        // room of the run before.
        std::string bytes;
        inMemory.push_back(Ms([&] {
            WriteSavedScan(
                result, tree, info,
                [&](std::string_view s) {
                    bytes += s;
                    return true;
                },
                nullptr, options);
        }));
        FileWriteResult written;
        times.push_back(Ms([&] { written = SaveScanFile(path, result, tree, info, options); }));
        if (!written.ok) {
            return Fail(written.message);
        }
    }
    // The size is that of the file the last run left.
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long bytes = std::ftell(f);
    std::fclose(f);
    const std::size_t folders = result.m_folders.LiveCount();
    std::size_t nameBytes = 0;
    for (std::size_t i = 0; i < result.m_folders.size(); ++i) {
        nameBytes += result.m_folders[i].strName.size();
    }
    // A negative count becomes 0, with which zstd compresses in the calling thread.
    const int threads = a.threads > 0 ? a.threads : 0;
    const std::size_t names = NamesCompressed(result, a.level, threads);
    // The last figure is what the file spends on everything but names: a file of 1,000,000 bytes
    // whose names compress to 400,000, with 100,000 folders, gives 6.00 bytes a folder.
    std::printf(
        "save_ms=%.1f to_memory_ms=%.1f file_bytes=%ld folders=%zu name_bytes=%zu "
        "names_compressed=%zu beyond_names_per_folder=%.2f\n",
        Median(times), Median(inMemory), bytes, folders, nameBytes, names,
        static_cast<double>(static_cast<std::size_t>(bytes) - names) /
            static_cast<double>(folders));
    return 0;
}

// Opens a result file (a saved scan or an export) `a.runs` times: read, handed to the document,
// and sorted by size, as the window shows it.
int CommandOpen(const Args& a) {
    NcduImportOptions options;
    options.clusterBytes = a.cluster;
    options.hardLinksOnce = a.once;
    std::vector<double> read;
    std::vector<double> adopt;
    std::vector<double> sort;
    std::size_t folders = 0;
    std::size_t bytes = 0;
    for (int run = 0; run < a.runs; ++run) {
        // Result and document are made anew in each run, because adopting moves the loaded result
        // away and sorting changes the document's order. Freeing them falls outside the three
        // timings.
        LoadedResult loaded;
        std::string message;
        bool ok = false;
        read.push_back(
            Ms([&] { ok = OpenResultFile(a.positional.at(0), options, &loaded, &message); }));
        if (!ok) {
            return Fail(message);
        }
        folders = loaded.result.m_folders.size();
        CTamriskDoc doc;
        adopt.push_back(
            Ms([&] { doc.AdoptScan(std::move(loaded.result), std::move(loaded.tree)); }));
        sort.push_back(Ms([&] { SortTree(doc, kSortBySize); }));
        bytes = doc.MemoryUsage();
    }
    std::printf("read_ms=%.1f adopt_ms=%.1f sort_ms=%.1f folders=%zu result_bytes=%zu\n",
                Median(read), Median(adopt), Median(sort), folders, bytes);
    return 0;
}

int CommandCompare(const Args& a) {
    CTamriskDoc now;
    CTamriskDoc then;
    // FILE goes to the newer document and EARLIER to the older one; the comparison depends on
    // which is which.
    for (auto [path, doc] : {std::pair{a.positional.at(0), &now}, {a.positional.at(1), &then}}) {
        LoadedResult loaded;
        std::string message;
        // Default import options: --cluster and --once have no effect on a comparison.
        if (!OpenResultFile(path, {}, &loaded, &message)) {
            return Fail(message);
        }
        doc->AdoptScan(std::move(loaded.result), std::move(loaded.tree));
    }
    std::vector<double> compare;
    std::vector<double> sort;
    std::size_t matched = 0;
    for (int run = 0; run < a.runs; ++run) {
        ScanComparison c;
        // The comparison has to be complete before the sort, which orders the newer tree by it.
        // Both documents stay loaded across the runs, so reading them is not in either time.
        compare.push_back(Ms([&] { c = ScanComparison::Compare(now.m_folders, then.m_folders); }));
        sort.push_back(Ms(
            [&] { SortTreeByGrowth(now.GetTreeCtrl(), now.m_folders, then.m_folders, c, true); }));
        // Live folders of the newer result less the new ones: 1,000 folders of which 20 are new
        // give 980 matched.
        matched = now.m_folders.LiveCount() - c.NewCount();
    }
    std::printf("compare_ms=%.1f growth_sort_ms=%.1f folders=%zu earlier_folders=%zu matched=%zu\n",
                Median(compare), Median(sort), now.m_folders.LiveCount(),
                then.m_folders.LiveCount(), matched);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(
            "usage: tamrisk-bench-saved scan DIR | save DIR FILE | open FILE | import FILE |"
            " compare FILE EARLIER  [--runs=N --level=N --threads=N --cluster=N --once]\n",
            stderr);
        return 2;
    }
    // These settings are global to the process and are fixed before any command makes a document,
    // so all commands measure under the same ones.
    g_nBaseUnit = 0;
    g_nDispByCluster = 1;
    const std::string command = argv[1];
    const Args a = Parse(argc, argv);
    if (command == "scan") {
        return CommandScan(a);
    }
    if (command == "save" && a.positional.size() == 2) {
        return CommandSave(a);
    }
    // Both words run the same command, since it reads a saved scan and an export through one call.
    if (command == "open" || command == "import") {
        return CommandOpen(a);
    }
    if (command == "compare" && a.positional.size() == 2) {
        return CommandCompare(a);
    }
    return Fail("unknown command " + command);
}
