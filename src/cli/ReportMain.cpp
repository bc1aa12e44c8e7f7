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
    "                        run on; 1: the one-thread walk); a larger N walks with four per\n"
    "                        core, or one per eight descriptors the process may open if fewer\n"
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

// Returns the exit status for a usage error or --help/--version, or nothing to go on.
std::optional<int> ParseArguments(int argc, char** argv, Options& o) {
    bool haveFolder = false;
    bool switches = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (switches && arg == "--") {
            switches = false;
        } else if (switches && arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (switches && arg == "--version") {
            std::puts("tamrisk-report (Tamrisk) " TAMRISK_VERSION_TEXT);
            return 0;
        } else if (switches && arg == "--csv") {
            o.csv = true;
        } else if (switches && (arg == "--by-name" || arg == "--by-size")) {
            o.sortType = arg == "--by-name" ? kSortByName : kSortBySize;
        } else if (switches && (arg == "--exact" || arg == "--clusters")) {
            o.dispByCluster = arg == "--clusters" ? 1 : 0;
        } else if (switches && arg.starts_with("--base=")) {
            std::string_view v = arg.substr(7);
            if (v != "folder" && v != "drive") {
                return UsageError("--base must be folder or drive");
            }
            o.baseUnit = v == "drive" ? 1 : 0;
        } else if (switches && arg.starts_with("--depth=")) {
            o.depth = ParseCount(arg.substr(8));
            if (!o.depth) {
                return UsageError("--depth needs a number of levels (0 or more), not \"" +
                                  std::string(arg.substr(8)) + "\"");
            }
        } else if (switches && arg.starts_with("--ambiguous-width=")) {
            std::string_view v = arg.substr(18);
            if (v != "1" && v != "2") {
                return UsageError("--ambiguous-width must be 1 or 2");
            }
            o.ambiguousWidth = v == "2" ? 2 : 1;
        } else if (switches && arg.starts_with("--encoding=")) {
            std::string_view v = arg.substr(11);
            if (v == "cp932") {
                o.encoding = ReportEncoding::kCp932;
            } else if (v == "utf-8" || v == "utf8") {
                o.encoding = ReportEncoding::kUtf8;
            } else {
                return UsageError("--encoding must be cp932 or utf-8");
            }
        } else if (switches && arg.starts_with("--threads=")) {
            std::optional<int> n = ParseCount(arg.substr(10));
            if (!n) {
                return UsageError("--threads needs a number of threads (0: one per core), not \"" +
                                  std::string(arg.substr(10)) + "\"");
            }
            o.threads = ClampScanThreads(*n);
        } else if (switches && arg.starts_with("--largest=")) {
            std::optional<int> n = ParseCount(arg.substr(10));
            if (!n || *n < 1) {
                return UsageError("--largest needs a number of files (1 or more), not \"" +
                                  std::string(arg.substr(10)) + "\"");
            }
            o.largest = static_cast<std::size_t>(*n);
        } else if (switches && arg.starts_with("--hard-links=")) {
            std::string_view v = arg.substr(13);
            if (v != "each" && v != "once") {
                return UsageError("--hard-links must be each or once");
            }
            o.scan.hardLinksOnce = v == "once";
        } else if (switches && arg.starts_with("--exclude=")) {
            if (arg.size() == 10) {
                return UsageError("--exclude needs a PATTERN");
            }
            o.excludes.emplace_back(arg.substr(10));
        } else if (switches && arg.starts_with("--exclude-from=")) {
            std::string file(arg.substr(15));
            std::string text;
            if (std::string reason = ReadPatternFile(file, &text); !reason.empty()) {
                std::fprintf(stderr, "tamrisk-report: %s: %s\n", file.c_str(), reason.c_str());
                return 1;
            }
            for (std::string& pattern : ParsePatternLines(text)) {
                o.excludes.push_back(std::move(pattern));
            }
        } else if (switches && arg == "--cross-file-systems") {
            o.scan.crossFileSystems = true;
        } else if (switches && (arg == "-o" || arg.starts_with("--output="))) {
            if (arg == "-o") {
                if (i + 1 >= argc) {
                    return UsageError("-o needs a FILE");
                }
                o.output = argv[++i];
            } else {
                o.output = std::string(arg.substr(9));
            }
            if (o.output.empty()) {
                return UsageError("-o needs a FILE");
            }
        } else if (switches && arg == "--summary") {
            o.summary = true;
        } else if (switches && arg == "--quiet") {
            o.quiet = true;
        } else if (switches && arg.starts_with('-') && arg != "-") {
            return UsageError("unknown option " + std::string(arg));
        } else if (!haveFolder) {
            o.folder = std::string(arg);
            haveFolder = true;
        } else {
            return UsageError("only one FOLDER may be given");
        }
    }
    if (!haveFolder) {
        return UsageError("no FOLDER given");
    }
    o.scan.excludes = ExcludeRules(std::move(o.excludes));
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::optional<int> status = ParseArguments(argc, argv, o)) {
        return *status;
    }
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

    const int ambiguousWidth = o.ambiguousWidth != 0 ? o.ambiguousWidth : LocaleAmbiguousWidth();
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
    TreeCtrl tree;
    ScanResult result = job.TakeResult(&tree);
    if (!result.error.empty()) {
        std::fprintf(stderr, "tamrisk-report: %s: %s\n", o.folder.c_str(), result.error.c_str());
        return 1;
    }
    auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);

    // The output goes out in pieces as it is made, to a file only once complete.
    std::optional<AtomicFileWriter> file;
    if (!o.output.empty()) {
        file.emplace(o.output);
    }
    int writeError = 0;
    auto write = [&](std::string_view chunk) {
        if (file) {
            return file->Write(chunk);
        }
        if (!WriteStdout(chunk)) {
            writeError = errno;
            return false;
        }
        return true;
    };
    std::vector<std::string> unreadable = result.unreadable;
    ReportEncoding encoding = o.encoding.value_or(
        o.output.empty() && isatty(STDOUT_FILENO) ? ReportEncoding::kUtf8 : ReportEncoding::kCp932);
    if (o.summary) {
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
                      elapsed.count());
        write(line);
    } else if (o.largest != 0) {
        if (o.csv) {
            WriteLargestFilesCsv(result, encoding, write);
        } else {
            WriteLargestFiles(result, encoding, write);
        }
    } else {
        g_nBaseUnit = o.baseUnit;
        g_nDispByCluster = o.dispByCluster;
        CTamriskDoc doc;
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

    if (file) {
        FileWriteResult written = file->Commit();
        if (!written.ok) {
            std::fprintf(stderr, "tamrisk-report: %s\n", written.message.c_str());
            return 1;
        }
    } else if (writeError != 0) {
        std::fprintf(stderr, "tamrisk-report: cannot write the output: %s\n",
                     std::strerror(writeError));
        return 1;
    }
    if (!unreadable.empty()) {
        std::fprintf(stderr, "tamrisk-report: %zu folder(s) could not be read:\n",
                     unreadable.size());
        for (const std::string& path : unreadable) {
            std::fprintf(stderr, "  %s\n", path.c_str());
        }
        return 1;
    }
    return 0;
}
