// tamrisk-report: the scan and its report without a window.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Version.h"
#include "app/Settings.h"
#include "cli/ProgressLine.h"
#include "document/CsvExport.h"
#include "document/LargestFilesList.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "scan/Cp932Codec.h"
#include "scan/ExcludeRules.h"
#include "scan/ScanJob.h"
#include "scan/ScanThreads.h"
#include "views/TreeOrdering.h"

namespace {

using namespace tamrisk;

constexpr const char* kUsage =
    "Usage: tamrisk-report [OPTION]... FOLDER\n"
    "Scans FOLDER and writes the text report of its folders (or, with --csv, a CSV file):\n"
    "each folder's size and its share of 100 %, drawn as a tree.\n"
    "\n"
    "  --csv                 write CSV instead of the text report\n"
    "  --by-size, --by-name  order sub-folders by size (the default) or by name\n"
    "  --clusters, --exact   sizes rounded up to whole clusters (the default) or exact\n"
    "  --base=folder|drive   100 % is FOLDER's total (the default) or the drive's capacity\n"
    "  --depth=N             list N levels below FOLDER (default: every level; 0: FOLDER alone)\n"
    "  --encoding=cp932|utf-8\n"
    "                        cp932 (the file format) is the default for -o and for output that\n"
    "                        is no terminal; utf-8 is the default on a terminal\n"
    "  --ambiguous-width=1|2 columns of East Asian ambiguous characters in a utf-8 report (the\n"
    "                        box drawing among them): 2 in a Chinese, Japanese or Korean locale,\n"
    "                        else 1 by default\n"
    "  -o FILE               write to FILE (replaced only once complete) instead of stdout\n"
    "  --threads=N           walk with N threads (default and 0: one per core the process may\n"
    "                        run on; 1: the one-thread walk); at most four per core and one\n"
    "                        per eight descriptors the process may open (ulimit -n)\n"
    "  --largest=N           print the N largest files (size, path) instead of the report;\n"
    "                        with --csv as Size,Path rows\n"
    "  --hard-links=each|once\n"
    "                        count a file of several links at each (the default) or once, where\n"
    "                        it is first met\n"
    "  --exclude=PATTERN     leave out folders and files whose name matches the shell PATTERN\n"
    "                        (its path below FOLDER when PATTERN holds a '/'); may be repeated\n"
    "  --exclude-from=FILE   the same for each line of FILE\n"
    "  --cross-file-systems  enter folders on other file systems too (never proc, sysfs, ...)\n"
    "  --summary             print one line of totals instead of a report\n"
    "  --quiet               no progress line on the terminal\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 on success, 1 when FOLDER, the scan or the output failed or some folders\n"
    "could not be read (they are named on stderr; the output is complete), 2 for a usage error.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamrisk-report: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// A whole number in decimal digits; one too large for an int is the largest int (no tree is that
// deep, no machine has that many cores).
std::optional<int> ParseCount(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        v = std::min<long long>(v * 10 + (c - '0'), std::numeric_limits<int>::max());
    }
    return static_cast<int>(v);
}

// The whole of a pattern file; empty or, on failure, the reason.
std::string ReadPatternFile(const std::string& path, std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return "is a folder";
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int error = errno;
            close(fd);
            return std::strerror(error);
        }
        text->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return {};
}

// The root's name is the folder as given, without trailing slashes (except "/" itself).
std::string RootName(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool WriteStdout(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Options {
    bool csv = false;
    int sortType = kSortBySize;
    int dispByCluster = 1;
    int baseUnit = 0;
    std::optional<int> depth;
    std::optional<ReportEncoding> encoding;
    int ambiguousWidth = 0;  // 0: as the locale has it
    int threads = 0;
    std::size_t largest = 0;
    ScanOptions scan;
    std::vector<std::string> excludes;  // the patterns of --exclude and --exclude-from, in order
    std::string output;
    bool summary = false;
    bool quiet = false;
    std::string folder;
};

// A switch without a value.
struct Flag {
    std::string_view name;
    void (*set)(Options& o);
};
constexpr Flag kFlags[] = {
    {"--csv", [](Options& o) { o.csv = true; }},
    {"--by-name", [](Options& o) { o.sortType = kSortByName; }},
    {"--by-size", [](Options& o) { o.sortType = kSortBySize; }},
    {"--exact", [](Options& o) { o.dispByCluster = 0; }},
    {"--clusters", [](Options& o) { o.dispByCluster = 1; }},
    {"--cross-file-systems", [](Options& o) { o.scan.crossFileSystems = true; }},
    {"--summary", [](Options& o) { o.summary = true; }},
    {"--quiet", [](Options& o) { o.quiet = true; }},
};

// The exit status for a value that is neither of two words, or nothing; `second` is whether it
// is the second one.
std::optional<int> Choice(std::string_view value, std::string_view option, std::string_view first,
                          std::string_view second, bool* isSecond) {
    if (value != first && value != second) {
        return UsageError(std::string(option) + " must be " + std::string(first) + " or " +
                          std::string(second));
    }
    *isSecond = value == second;
    return std::nullopt;
}

// A whole number of at least `least` into `count`, or the exit status for what it is not.
std::optional<int> Count(std::string_view value, std::string_view option, const char* what,
                         int least, int* count) {
    std::optional<int> n = ParseCount(value);
    if (!n || *n < least) {
        return UsageError(std::string(option) + " needs a number of " + what + ", not \"" +
                          std::string(value) + "\"");
    }
    *count = *n;
    return std::nullopt;
}

std::optional<int> AddPatternFile(const std::string& file, Options& o) {
    std::string text;
    if (std::string reason = ReadPatternFile(file, &text); !reason.empty()) {
        std::fprintf(stderr, "tamrisk-report: %s: %s\n", file.c_str(), reason.c_str());
        return 1;
    }
    for (std::string& pattern : ParsePatternLines(text)) {
        o.excludes.push_back(std::move(pattern));
    }
    return std::nullopt;
}

std::optional<int> SetOutput(std::string_view file, Options& o) {
    o.output = std::string(file);
    return o.output.empty() ? UsageError("-o needs a FILE") : std::optional<int>();
}

// A switch with a value after '=': takes the value, or returns the exit status that refuses it.
struct Valued {
    std::string_view name;  // with its '='
    std::optional<int> (*set)(std::string_view value, Options& o);
};
constexpr Valued kValued[] = {
    {"--base=",
     [](std::string_view v, Options& o) {
         bool drive = false;
         std::optional<int> refused = Choice(v, "--base", "folder", "drive", &drive);
         o.baseUnit = drive ? 1 : 0;
         return refused;
     }},
    {"--depth=",
     [](std::string_view v, Options& o) {
         int depth = 0;
         std::optional<int> refused = Count(v, "--depth", "levels (0 or more)", 0, &depth);
         o.depth = depth;
         return refused;
     }},
    {"--ambiguous-width=",
     [](std::string_view v, Options& o) {
         bool two = false;
         std::optional<int> refused = Choice(v, "--ambiguous-width", "1", "2", &two);
         o.ambiguousWidth = two ? 2 : 1;
         return refused;
     }},
    {"--encoding=",
     [](std::string_view v, Options& o) -> std::optional<int> {
         if (v != "cp932" && v != "utf-8" && v != "utf8") {
             return UsageError("--encoding must be cp932 or utf-8");
         }
         o.encoding = v == "cp932" ? ReportEncoding::kCp932 : ReportEncoding::kUtf8;
         return std::nullopt;
     }},
    {"--threads=",
     [](std::string_view v, Options& o) {
         std::optional<int> refused =
             Count(v, "--threads", "threads (0: one per core)", 0, &o.threads);
         o.threads = ClampScanThreads(o.threads);
         return refused;
     }},
    {"--largest=",
     [](std::string_view v, Options& o) {
         int largest = 0;
         std::optional<int> refused = Count(v, "--largest", "files (1 or more)", 1, &largest);
         o.largest = static_cast<std::size_t>(largest);
         return refused;
     }},
    {"--hard-links=",
     [](std::string_view v, Options& o) {
         return Choice(v, "--hard-links", "each", "once", &o.scan.hardLinksOnce);
     }},
    {"--exclude=",
     [](std::string_view v, Options& o) -> std::optional<int> {
         if (v.empty()) {
             return UsageError("--exclude needs a PATTERN");
         }
         o.excludes.emplace_back(v);
         return std::nullopt;
     }},
    {"--exclude-from=",
     [](std::string_view v, Options& o) { return AddPatternFile(std::string(v), o); }},
    {"--output=", SetOutput},
};

// What an argument was.
enum class Parsed {
    kSwitch,
    kSwitchAndNext,  // -o and its FILE
    kFolder,
};

// One argument while switches are read; `next` is the argument after it (null at the end).
// Returns the exit status for --help, --version or a switch that is refused, else nothing.
std::optional<int> ParseSwitch(std::string_view arg, const char* next, Options& o, Parsed* parsed) {
    *parsed = Parsed::kSwitch;
    if (arg == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (arg == "--version") {
        std::puts("tamrisk-report (Tamrisk) " TAMRISK_VERSION_TEXT);
        return 0;
    }
    if (arg == "-o") {
        *parsed = Parsed::kSwitchAndNext;
        return next ? SetOutput(next, o) : UsageError("-o needs a FILE");
    }
    for (const Flag& f : kFlags) {
        if (arg == f.name) {
            f.set(o);
            return std::nullopt;
        }
    }
    for (const Valued& v : kValued) {
        if (arg.starts_with(v.name)) {
            return v.set(arg.substr(v.name.size()), o);
        }
    }
    if (arg.starts_with('-') && arg != "-") {
        return UsageError("unknown option " + std::string(arg));
    }
    *parsed = Parsed::kFolder;
    return std::nullopt;
}

// Returns the exit status for a usage error or --help/--version, or nothing to go on.
std::optional<int> ParseArguments(int argc, char** argv, Options& o) {
    bool haveFolder = false;
    bool switches = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (switches && arg == "--") {
            switches = false;
            continue;
        }
        Parsed parsed = Parsed::kFolder;
        if (switches) {
            if (std::optional<int> status = ParseSwitch(arg, argv[i + 1], o, &parsed)) {
                return status;
            }
        }
        if (parsed == Parsed::kSwitchAndNext) {
            ++i;
        } else if (parsed == Parsed::kFolder && haveFolder) {
            return UsageError("only one FOLDER may be given");
        } else if (parsed == Parsed::kFolder) {
            o.folder = std::string(arg);
            haveFolder = true;
        }
    }
    if (!haveFolder) {
        return UsageError("no FOLDER given");
    }
    o.scan.excludes = ExcludeRules(std::move(o.excludes));
    return std::nullopt;
}

// FOLDER is a folder, and the output can be written; else the exit status.
std::optional<int> CheckFolderAndOutput(const Options& o) {
    EntryStat st;
    if (int error = o.folder.empty() ? ENOENT : RealFileSystem().StatPath(o.folder, true, &st);
        error != 0) {
        std::fprintf(stderr, "tamrisk-report: %s: %s\n", o.folder.c_str(), std::strerror(error));
        return 1;
    }
    if (!st.isDirectory) {
        std::fprintf(stderr, "tamrisk-report: %s: Not a folder\n", o.folder.c_str());
        return 1;
    }
    if (!o.output.empty()) {
        // Refuse an output that cannot be written before spending a scan on it. The check's probe
        // is gone again and the file itself is made only after the scan, so that neither turns up
        // in a scan of its own folder.
        if (FileWriteResult target = AtomicFileWriter::CheckTarget(o.output); !target.ok) {
            std::fprintf(stderr, "tamrisk-report: %s\n", target.message.c_str());
            return 1;
        }
        AtomicFileWriter::RemoveTemporaryOnSignals();
    }
    return std::nullopt;
}

// Scans FOLDER with the progress line on a terminal's stderr; the time it took into `elapsed`.
ScanResult Scan(const Options& o, int ambiguousWidth, TreeCtrl* tree,
                std::chrono::duration<double, std::milli>* elapsed) {
    ScanRequest request;
    request.folder = RootName(o.folder);
    request.threads = o.threads;
    request.options = o.scan;
    request.options.largestFiles = o.largest;
    auto start = std::chrono::steady_clock::now();
    ScanJob job;
    {
        ProgressLine line(!o.quiet && isatty(STDERR_FILENO) ? STDERR_FILENO : -1, ambiguousWidth);
        if (job.Start(request)) {
            while (!job.WaitFor(100)) {
                line.Draw(job);
            }
        } else {
            job.Run(request);  // no thread to spare: the scan runs here, without the line
        }
    }
    ScanResult result = job.TakeResult(tree);
    *elapsed = std::chrono::steady_clock::now() - start;
    return result;
}

// Where the output goes: in pieces as it is made, to stdout, or to -o's file once complete.
class Output {
  public:
    explicit Output(const std::string& path) {
        if (!path.empty()) {
            m_file.emplace(path);
        }
    }

    bool Write(std::string_view chunk) {
        if (m_file) {
            return m_file->Write(chunk);
        }
        if (!WriteStdout(chunk)) {
            m_writeError = errno;
            return false;
        }
        return true;
    }

    // The file made complete; false, with the reason on stderr, when it or stdout failed.
    bool Finish() {
        if (m_file) {
            FileWriteResult written = m_file->Commit();
            if (!written.ok) {
                std::fprintf(stderr, "tamrisk-report: %s\n", written.message.c_str());
            }
            return written.ok;
        }
        if (m_writeError != 0) {
            std::fprintf(stderr, "tamrisk-report: cannot write the output: %s\n",
                         std::strerror(m_writeError));
            return false;
        }
        return true;
    }

  private:
    std::optional<AtomicFileWriter> m_file;
    int m_writeError = 0;
};

// One line of totals, for scripts and benchmarks.
void WriteSummary(const Options& o, const ScanResult& result, double elapsedMs, Output& out) {
    const FolderInfo* root = result.m_folders.empty() ? nullptr : &result.m_folders[0];
    char line[320];
    int n = std::snprintf(line, sizeof(line),
                          "bytes=%.0f allocated=%.0f files=%lld folders=%lld cluster=%u",
                          root ? root->dSize : 0.0, root ? root->dAllocSize : 0.0,
                          static_cast<long long>(result.m_nFiles),
                          static_cast<long long>(result.m_nFolders), result.m_nBytesPerCluster);
    if (o.scan.hardLinksOnce) {
        // What counting each link once kept out of the totals.
        n += std::snprintf(line + n, sizeof(line) - static_cast<std::size_t>(n),
                           " hardlink_bytes=%llu hardlink_files=%lld",
                           static_cast<unsigned long long>(result.hardLinkBytes),
                           static_cast<long long>(result.hardLinkFiles));
    }
    std::snprintf(line + n, sizeof(line) - static_cast<std::size_t>(n), " elapsed_ms=%.1f\n",
                  elapsedMs);
    out.Write(line);
}

// The text report or the CSV of the folders, ordered and expanded as asked.
void WriteFolders(const Options& o, ScanResult result, TreeCtrl tree, ReportEncoding encoding,
                  int ambiguousWidth, Output& out) {
    auto write = [&](std::string_view chunk) { return out.Write(chunk); };
    CTamriskDoc doc(DisplayRule{.m_nDispByCluster = o.dispByCluster, .m_nBaseUnit = o.baseUnit});
    doc.AdoptScan(std::move(result), std::move(tree));
    SortTree(doc, o.sortType);
    if (o.depth) {
        ExpandToDepth(doc.GetTreeCtrl(), *o.depth);
    } else {
        ExpandAllFolders(doc.GetTreeCtrl());
    }
    if (o.csv) {
        WriteCsvTo(doc, encoding, write);
    } else {
        WriteReport(doc, encoding, write, ambiguousWidth);
    }
}

// 1 after naming the folders that could not be read completely, 0 when there are none.
int ReportUnreadable(const std::vector<std::string>& unreadable) {
    if (unreadable.empty()) {
        return 0;
    }
    std::fprintf(stderr, "tamrisk-report: %zu folder(s) could not be read:\n", unreadable.size());
    for (const std::string& path : unreadable) {
        std::fprintf(stderr, "  %s\n", path.c_str());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::optional<int> status = ParseArguments(argc, argv, o)) {
        return *status;
    }
    if (std::optional<int> status = CheckFolderAndOutput(o)) {
        return *status;
    }
    const int ambiguousWidth = o.ambiguousWidth != 0 ? o.ambiguousWidth : LocaleAmbiguousWidth();
    TreeCtrl tree;
    std::chrono::duration<double, std::milli> elapsed;
    ScanResult result = Scan(o, ambiguousWidth, &tree, &elapsed);
    if (!result.error.empty()) {
        std::fprintf(stderr, "tamrisk-report: %s: %s\n", o.folder.c_str(), result.error.c_str());
        return 1;
    }

    Output out(o.output);
    const std::vector<std::string> unreadable = result.unreadable;
    const ReportEncoding encoding = o.encoding.value_or(
        o.output.empty() && isatty(STDOUT_FILENO) ? ReportEncoding::kUtf8 : ReportEncoding::kCp932);
    auto write = [&](std::string_view chunk) { return out.Write(chunk); };
    if (o.summary) {
        WriteSummary(o, result, elapsed.count(), out);
    } else if (o.largest != 0 && o.csv) {
        WriteLargestFilesCsv(result, encoding, write);
    } else if (o.largest != 0) {
        WriteLargestFiles(result, encoding, write);
    } else {
        WriteFolders(o, std::move(result), std::move(tree), encoding, ambiguousWidth, out);
    }
    if (!out.Finish()) {
        return 1;
    }
    return ReportUnreadable(unreadable);
}
