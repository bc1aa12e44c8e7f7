// tamrisk-report: the scan and its report without a window.

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "cli/TextEncoding.h"
#include "document/CsvExport.h"
#include "document/KindsReport.h"
#include "document/LargestFilesList.h"
#include "document/NcduExport.h"
#include "document/ResultFile.h"
#include "document/SavedScan.h"
#include "document/ScanComparison.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "document/TreeOrdering.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "scan/Cp932Codec.h"
#include "scan/ExcludeRules.h"
#include "scan/ScanJob.h"
#include "scan/ScanThreads.h"

namespace {

using namespace tamrisk;

// The cluster size that rounds an ncdu export which names none (another program's).
constexpr std::uint32_t kDefaultCluster = 4096;
// The largest files a saved scan keeps unless --largest says otherwise: the window's default.
constexpr std::size_t kSavedLargestFiles = 1000;

constexpr const char* kUsage =
    "Usage: tamrisk-report [OPTION]... FOLDER\n"
    "   or: tamrisk-report [OPTION]... --open=FILE\n"
    "Scans FOLDER and writes the text report of its folders (or, with --csv, a CSV file):\n"
    "each folder's size and its share of 100 %, drawn as a tree.\n"
    "\n"
    "  --csv                 write CSV instead of the text report\n"
    "  --by-size, --by-name  order sub-folders by size (the default) or by name\n"
    "  --clusters, --exact   sizes rounded up to whole clusters (the default) or exact\n"
    "  --base=folder|drive   100 % is FOLDER's total (the default) or the drive's capacity\n"
    "  --depth=N             list N levels below FOLDER (default: every level; 0: FOLDER alone)\n"
    "  --encoding=cp932|utf-8\n"
    "                        cp932 with CR LF line ends (the window's file format) or utf-8\n"
    "                        with LF; the default for -o FILE is cp932; text to a terminal or a\n"
    "                        pipe follows the locale's character set: utf-8 in a UTF-8 locale\n"
    "                        (and in C), cp932 in a Shift_JIS one, utf-8 with a note in others\n"
    "  --ambiguous-width=1|2 columns of East Asian ambiguous characters in a utf-8 report (the\n"
    "                        box drawing among them): 2 in a Chinese, Japanese or Korean locale,\n"
    "                        else 1 by default\n"
    "  -o, --output=FILE     write to FILE (replaced only once complete) instead of stdout\n"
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
    "  --newest              end each folder's line (or CSV row, a Newest cell) with the\n"
    "                        modification time of the newest file below it, local time\n"
    "  --kinds               print the kinds of files (by extension: files, size, share)\n"
    "                        instead of the report; with --csv as Kind,Files,Size,Percentage\n"
    "  --summary             print one line of totals instead of a report\n"
    "  --quiet               no progress line on the terminal\n"
    "\n"
    "Result files (FILE '-': standard input or output):\n"
    "  --save=FILE           write the scan to FILE as a saved scan (zstd-compressed, with a\n"
    "                        checksum; it keeps the 1000 largest files unless --largest says);\n"
    "                        then no report is written unless -o, --csv, --largest, --summary\n"
    "                        or --compare asks for one\n"
    "  --export-ncdu=FILE    write ncdu's JSON export of FOLDER, every file included, while it\n"
    "                        is scanned (ncdu -f FILE and gdu -f FILE open it); no report then,\n"
    "                        as with --save\n"
    "  --open=FILE           read a saved scan or an ncdu export (plain, gzip or zstd) instead\n"
    "                        of scanning a FOLDER; every output as from the scan itself\n"
    "  --cluster=N           round an ncdu export that names no cluster size up to N-byte\n"
    "                        clusters (default 4096; 0: exact sizes)\n"
    "  --compare=OLD         the change since the earlier result OLD (a saved scan or an ncdu\n"
    "                        export): a change column in the report and the CSV, the root's\n"
    "                        change and the new and vanished folders in --summary\n"
    "  --by-growth           with --compare: order sub-folders by their growth, largest first\n"
    "\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "A value follows its option as --opt=VALUE or --opt VALUE (-o FILE or -oFILE); a long option\n"
    "may be shortened while it stays unambiguous; after '--' every argument is the FOLDER.\n"
    "\n"
    "Exit status: 0 on success, 1 when FOLDER, a result file, the scan or the output failed or\n"
    "some folders could not be read (they are named on stderr; the output is complete), 2 for\n"
    "a usage error.\n";

// One line, as getopt's tools say it; 2, as grep and ls give, so that a script tells a usage error
// from a run that failed or missed folders (1).
int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamrisk-report: %s. Try 'tamrisk-report --help' for more information.\n",
                 message.c_str());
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
    bool byGrowth = false;  // in place of sortType
    int dispByCluster = 1;
    int baseUnit = 0;
    std::optional<int> depth;
    std::optional<ReportEncoding> encoding;
    int ambiguousWidth = 0;  // 0: as the locale has it
    int threads = 0;
    std::size_t largest = 0;
    ScanOptions scan;
    std::vector<std::string> excludes;  // the patterns of --exclude and --exclude-from, in order
    bool walkOptions = false;           // one of the options that only a scan can follow
    std::optional<bool> hardLinksOnce;  // as --hard-links gave it
    std::string output;
    bool summary = false;
    bool newest = false;
    bool kinds = false;
    bool quiet = false;
    std::string folder;
    std::string open;        // --open's FILE, in place of the folder
    std::string save;        // --save's FILE
    std::string exportNcdu;  // --export-ncdu's FILE
    std::string compare;     // --compare's OLD
    std::optional<std::uint32_t> cluster;
};

// A switch without a value.
struct Flag {
    std::string_view name;
    void (*set)(Options& o);
};
constexpr Flag kFlags[] = {
    {"--csv", [](Options& o) { o.csv = true; }},
    {"--by-name",
     [](Options& o) {
         o.sortType = kSortByName;
         o.byGrowth = false;
     }},
    {"--by-size",
     [](Options& o) {
         o.sortType = kSortBySize;
         o.byGrowth = false;
     }},
    {"--by-growth", [](Options& o) { o.byGrowth = true; }},
    {"--exact", [](Options& o) { o.dispByCluster = 0; }},
    {"--clusters", [](Options& o) { o.dispByCluster = 1; }},
    {"--cross-file-systems",
     [](Options& o) {
         o.scan.crossFileSystems = true;
         o.walkOptions = true;
     }},
    {"--summary", [](Options& o) { o.summary = true; }},
    {"--newest", [](Options& o) { o.newest = true; }},
    {"--kinds", [](Options& o) { o.kinds = true; }},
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

// A FILE of the result-file options into `file`; "-" is standard input or output.
std::optional<int> SetFile(std::string_view value, std::string_view option, std::string* file) {
    *file = std::string(value);
    return file->empty() ? UsageError(std::string(option) + " needs a FILE") : std::optional<int>();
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
         o.walkOptions = true;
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
         std::optional<int> refused =
             Choice(v, "--hard-links", "each", "once", &o.scan.hardLinksOnce);
         o.hardLinksOnce = o.scan.hardLinksOnce;
         return refused;
     }},
    {"--exclude=",
     [](std::string_view v, Options& o) -> std::optional<int> {
         if (v.empty()) {
             return UsageError("--exclude needs a PATTERN");
         }
         o.excludes.emplace_back(v);
         o.walkOptions = true;
         return std::nullopt;
     }},
    {"--exclude-from=",
     [](std::string_view v, Options& o) {
         o.walkOptions = true;
         return AddPatternFile(std::string(v), o);
     }},
    {"--output=", SetOutput},
    {"--save=", [](std::string_view v, Options& o) { return SetFile(v, "--save", &o.save); }},
    {"--export-ncdu=",
     [](std::string_view v, Options& o) { return SetFile(v, "--export-ncdu", &o.exportNcdu); }},
    {"--open=", [](std::string_view v, Options& o) { return SetFile(v, "--open", &o.open); }},
    {"--compare=",
     [](std::string_view v, Options& o) { return SetFile(v, "--compare", &o.compare); }},
    {"--cluster=",
     [](std::string_view v, Options& o) {
         int cluster = 0;
         std::optional<int> refused = Count(v, "--cluster", "bytes (0: exact sizes)", 0, &cluster);
         o.cluster = static_cast<std::uint32_t>(cluster);
         return refused;
     }},
};

// The long options for getopt_long: each flag and each valued switch by its index (--output among
// them, -o's long name), --help and --version.
constexpr int kFlagBase = 0x100;
constexpr int kValuedBase = 0x200;
constexpr std::size_t kLongCount = std::size(kFlags) + std::size(kValued) + 2;

std::array<option, kLongCount + 1> LongOptions(std::array<std::string, kLongCount>& names) {
    std::array<option, kLongCount + 1> options{};
    std::size_t n = 0;
    auto add = [&](std::string_view name, int hasArgument, int value) {
        names[n] = std::string(name);
        options[n] = option{names[n].c_str(), hasArgument, nullptr, value};
        ++n;
    };
    for (std::size_t i = 0; i < std::size(kFlags); ++i) {
        add(kFlags[i].name.substr(2), no_argument, kFlagBase + static_cast<int>(i));
    }
    for (std::size_t i = 0; i < std::size(kValued); ++i) {
        std::string_view name = kValued[i].name;
        add(name.substr(2, name.size() - 3), required_argument, kValuedBase + static_cast<int>(i));
    }
    add("help", no_argument, 'h');
    add("version", no_argument, 'V');
    return options;  // ends in the zeroed entry
}

// What getopt_long refused in `arg` (the argument as given), as a person reads it.
std::string Refused(std::string_view arg, int shortOption, const option* options, bool missing) {
    if (!arg.starts_with("--")) {
        const std::string name = std::string("-") + static_cast<char>(shortOption);
        return missing ? "option " + name + " needs a FILE" : "unknown option " + name;
    }
    const std::string_view word = arg.substr(2, arg.find('=') - 2);
    std::vector<std::string> matches;
    for (const option* o = options; o->name; ++o) {
        if (std::string_view(o->name) == word) {
            matches = {o->name};
            break;
        }
        if (std::string_view(o->name).starts_with(word)) {
            matches.emplace_back(o->name);
        }
    }
    if (matches.empty()) {
        return "unknown option --" + std::string(word);
    }
    if (matches.size() > 1) {
        std::string all;
        for (const std::string& m : matches) {
            all += (all.empty() ? "--" : ", --") + m;
        }
        return "option --" + std::string(word) + " is ambiguous: " + all;
    }
    return missing ? "option --" + matches[0] + " needs a value"
                   : "option --" + matches[0] + " takes no value";
}

// Returns the exit status for a usage error or --help/--version, or nothing to go on.
std::optional<int> ParseArguments(int argc, char** argv, Options& o) {
    std::array<std::string, kLongCount> names;
    const std::array<option, kLongCount + 1> options = LongOptions(names);
    opterr = 0;  // its messages are two lines and name argv[0]: the tool says it in one
    optind = 0;
    int index = 0;
    for (int c; (c = getopt_long(argc, argv, ":ho:V", options.data(), &index)) != -1;) {
        std::optional<int> status;
        if (c == 'h') {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (c == 'V') {
            std::puts("tamrisk-report (Tamrisk) " TAMRISK_VERSION_TEXT);
            return 0;
        } else if (c == 'o') {
            status = SetOutput(optarg, o);
        } else if (c >= kValuedBase) {
            status = kValued[c - kValuedBase].set(optarg, o);
        } else if (c >= kFlagBase) {
            kFlags[c - kFlagBase].set(o);
        } else {
            // '?' or ':' (a missing value). A long option's is argv[optind - 1], which getopt_long
            // has stepped past; optopt is 0 or its value then, or o, h, V for the long names of
            // -o, -h and -V (a short one is refused only as the last argument, -o without FILE).
            const bool alias = optopt == 'o' || optopt == 'h' || optopt == 'V';
            const bool isLong = optopt == 0 || optopt >= kFlagBase ||
                                (alias && std::string_view(argv[optind - 1]).starts_with("--"));
            const char* arg = isLong ? argv[optind - 1] : "-";
            return UsageError(Refused(arg, optopt, options.data(), c == ':'));
        }
        if (status) {
            return status;
        }
    }
    if (argc - optind > 1) {
        return UsageError("only one FOLDER may be given");
    }
    const bool haveFolder = optind < argc;
    if (haveFolder) {
        o.folder = argv[optind];
    }
    if (!haveFolder && o.open.empty()) {
        return UsageError("no FOLDER given");
    }
    if (haveFolder && !o.open.empty()) {
        return UsageError(
            "FOLDER and --open=FILE cannot both be given: --open reads a result "
            "in place of a scan");
    }
    o.scan.excludes = ExcludeRules(std::move(o.excludes));
    return std::nullopt;
}

// Whether a report, a CSV, a list of files or the summary is written: always, unless the run
// writes a result file; then only when one is asked for.
bool WantsOutput(const Options& o) {
    return (o.save.empty() && o.exportNcdu.empty()) || !o.output.empty() || o.csv || o.summary ||
           o.largest != 0 || !o.compare.empty() || o.kinds || o.newest;
}

// How many of the largest files the result keeps.
std::size_t LargestToKeep(const Options& o) {
    return o.largest != 0 ? o.largest : o.save.empty() ? 0 : kSavedLargestFiles;
}

std::optional<int> CheckStreams(const Options& o);

// The options that do not go together; the exit status when some do not.
std::optional<int> CheckCombinations(const Options& o) {
    const struct {
        bool clash;
        const char* message;
    } rules[] = {
        {!o.open.empty() && !o.exportNcdu.empty(),
         "--export-ncdu needs a scan of a FOLDER: it lists every file, which a result file does "
         "not hold"},
        {!o.open.empty() && o.walkOptions,
         "--threads, --exclude, --exclude-from and --cross-file-systems are for a scan, not for "
         "--open"},
        {o.byGrowth && o.compare.empty(), "--by-growth needs --compare=OLD"},
        {o.cluster && o.open.empty() && o.compare.empty(),
         "--cluster is for an ncdu export read with --open or --compare"},
        {!o.compare.empty() && o.largest != 0,
         "--compare is for the report, the CSV and --summary, not --largest"},
        {o.kinds && (o.largest != 0 || o.summary),
         "--kinds prints instead of the report, as --largest and --summary do: only one of them"},
        {o.newest && (o.kinds || o.largest != 0 || o.summary),
         "--newest is for the report and the CSV"},
        {o.kinds && !o.compare.empty(),
         "--compare is for the report, the CSV and --summary, not --kinds"},
    };
    for (const auto& rule : rules) {
        if (rule.clash) {
            return UsageError(rule.message);
        }
    }
    return CheckStreams(o);
}

// The outputs and inputs that would share a stream or a file.
std::optional<int> CheckStreams(const Options& o) {
    if (o.open == "-" && o.compare == "-") {
        return UsageError("--open and --compare cannot both read standard input");
    }
    const int toStdout =
        (o.save == "-") + (o.exportNcdu == "-") + (WantsOutput(o) && o.output.empty());
    if (toStdout > 1) {
        return UsageError(
            "only one output can go to standard output: give the report a file "
            "with -o");
    }
    const std::vector<const std::string*> files = {&o.output, &o.save, &o.exportNcdu};
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if (!files[i]->empty() && *files[i] != "-" && *files[i] == *files[j]) {
                return UsageError(*files[i] + " is given for two outputs");
            }
        }
    }
    if ((o.save == "-" || o.exportNcdu == "-") && isatty(STDOUT_FILENO)) {
        return UsageError(
            "a result file is not for a terminal: redirect standard output, or "
            "give a FILE");
    }
    return std::nullopt;
}

// FOLDER is a folder (when one is scanned), and the outputs can be written; else the exit
// status.
std::optional<int> CheckFolderAndOutputs(const Options& o) {
    if (o.open.empty()) {
        EntryStat st;
        if (int error = o.folder.empty() ? ENOENT : RealFileSystem().StatPath(o.folder, true, &st);
            error != 0) {
            std::fprintf(stderr, "tamrisk-report: %s: %s\n", o.folder.c_str(),
                         std::strerror(error));
            return 1;
        }
        if (!st.isDirectory) {
            std::fprintf(stderr, "tamrisk-report: %s: Not a folder\n", o.folder.c_str());
            return 1;
        }
    }
    bool files = false;
    for (const std::string* file : {&o.output, &o.save, &o.exportNcdu}) {
        if (file->empty() || (file != &o.output && *file == "-")) {
            continue;
        }
        // Refuse an output that cannot be written before spending a scan on it. The check's probe
        // is gone again and the file itself is made only after the scan (the export's while it
        // runs), so that neither turns up in a scan of its own folder.
        if (FileWriteResult target = AtomicFileWriter::CheckTarget(*file); !target.ok) {
            std::fprintf(stderr, "tamrisk-report: %s\n", target.message.c_str());
            return 1;
        }
        files = true;
    }
    if (files) {
        AtomicFileWriter::RemoveTemporaryOnSignals();
    }
    return std::nullopt;
}

// How a result file is read: an export's cluster size, links and largest files; a saved scan
// carries its own.
NcduImportOptions ImportOptions(const Options& o, bool hardLinksOnce) {
    NcduImportOptions options;
    options.clusterBytes = o.cluster.value_or(kDefaultCluster);
    options.hardLinksOnce = hardLinksOnce;
    options.largestFiles = LargestToKeep(o);
    return options;
}

// Reads the result file `path` into `loaded`; false, with the reason on stderr, when it cannot
// be read. Says when an export's sizes are rounded with the default cluster size.
bool ReadResultFile(const Options& o, const std::string& path, const NcduImportOptions& options,
                    LoadedResult* loaded, ResultFormat* format) {
    std::string message;
    if (!OpenResultFile(path, options, loaded, &message, format)) {
        std::fprintf(stderr, "tamrisk-report: %s\n", message.c_str());
        return false;
    }
    if (*format == ResultFormat::kNcduJson && loaded->clusterAssumed && !o.cluster) {
        std::fprintf(stderr,
                     "tamrisk-report: %s: the export names no cluster size: sizes are rounded "
                     "up to %u-byte clusters (--cluster=N for another, 0 for exact sizes)\n",
                     path == "-" ? "standard input" : path.c_str(), kDefaultCluster);
    }
    return true;
}

// Reads --open's file as the result; false, with the reason on stderr, when it cannot be read
// or does not hold what the options ask of it.
bool OpenResult(const Options& o, LoadedResult* loaded,
                std::chrono::duration<double, std::milli>* elapsed) {
    const auto start = std::chrono::steady_clock::now();
    ResultFormat format = ResultFormat::kSavedScan;
    NcduImportOptions options = ImportOptions(o, o.hardLinksOnce.value_or(false));
    // Tamrisk's own export counts links as its scan did, unless told otherwise.
    options.hardLinksAsWritten = !o.hardLinksOnce;
    if (!ReadResultFile(o, o.open, options, loaded, &format)) {
        return false;
    }
    *elapsed = std::chrono::steady_clock::now() - start;
    const char* name = o.open == "-" ? "standard input" : o.open.c_str();
    ScanResult& r = loaded->result;
    if (format != ResultFormat::kSavedScan) {
        return true;
    }
    if (o.hardLinksOnce && *o.hardLinksOnce != r.options.hardLinksOnce) {
        std::fprintf(stderr,
                     "tamrisk-report: %s: a saved scan counts hard links as it was scanned "
                     "(--hard-links=%s)\n",
                     name, r.options.hardLinksOnce ? "once" : "each");
        return false;
    }
    if (o.largest > r.largestFiles.size() && r.largestFiles.size() >= r.options.largestFiles) {
        std::fprintf(stderr, "tamrisk-report: %s: the saved scan keeps its %zu largest files\n",
                     name, r.largestFiles.size());
    }
    if (o.largest != 0 && r.largestFiles.size() > o.largest) {
        r.largestFiles.resize(o.largest);
    }
    return true;
}

// The earlier result of --compare, counted as the current one counts links.
bool OpenEarlier(const Options& o, bool hardLinksOnce, LoadedResult* earlier) {
    ResultFormat format = ResultFormat::kSavedScan;
    NcduImportOptions options = ImportOptions(o, hardLinksOnce);
    options.largestFiles = 0;
    return ReadResultFile(o, o.compare, options, earlier, &format);
}

// Scans FOLDER with the progress line on a terminal's stderr, telling `exporter` (if any) what
// it meets; the time it took into `elapsed`.
ScanResult Scan(const Options& o, int ambiguousWidth, WalkExport* exporter, TreeCtrl* tree,
                std::chrono::duration<double, std::milli>* elapsed) {
    ScanRequest request;
    request.folder = RootName(o.folder);
    request.threads = o.threads;
    request.options = o.scan;
    request.options.largestFiles = LargestToKeep(o);
    request.exportTo = exporter;
    const bool shown = !o.quiet && isatty(STDERR_FILENO);
    request.showFolder = shown;  // a deep folder's path is long to build: only for the line
    auto start = std::chrono::steady_clock::now();
    ScanJob job;
    {
        ProgressLine line(shown ? STDERR_FILENO : -1, ambiguousWidth);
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

// The earlier result of --compare beside the current one.
struct Earlier {
    const FolderArray& folders;
    ScanComparison comparison;
};

// One line of totals, for scripts and benchmarks; with --compare the root's change since the
// earlier result and how many folders came and went.
void WriteSummary(const ScanResult& result, const Earlier* earlier, double elapsedMs, Output& out) {
    const FolderInfo* root = result.m_folders.empty() ? nullptr : &result.m_folders[0];
    char line[480];
    int n = std::snprintf(line, sizeof(line),
                          "bytes=%.0f allocated=%.0f files=%lld folders=%lld cluster=%u",
                          root ? root->dSize : 0.0, root ? root->dAllocSize : 0.0,
                          static_cast<long long>(result.m_nFiles),
                          static_cast<long long>(result.m_nFolders), result.m_nBytesPerCluster);
    auto room = [&] { return sizeof(line) - static_cast<std::size_t>(n); };
    if (result.options.hardLinksOnce) {
        // What counting each link once kept out of the totals.
        n += std::snprintf(line + n, room(), " hardlink_bytes=%llu hardlink_files=%lld",
                           static_cast<unsigned long long>(result.hardLinkBytes),
                           static_cast<long long>(result.hardLinkFiles));
    }
    if (earlier && root) {
        const ScanComparison& c = earlier->comparison;
        n += std::snprintf(line + n, room(),
                           " change_bytes=%.0f change_allocated=%.0f new_folders=%zu "
                           "vanished_folders=%zu",
                           c.Growth(result.m_folders, earlier->folders, 0, false),
                           c.Growth(result.m_folders, earlier->folders, 0, true), c.NewCount(),
                           c.VanishedCount());
    }
    std::snprintf(line + n, room(), " elapsed_ms=%.1f\n", elapsedMs);
    out.Write(line);
}

// The text report or the CSV of the folders, ordered and expanded as asked; with --compare with
// the change column.
void WriteFolders(const Options& o, ScanResult result, TreeCtrl tree, const Earlier* earlier,
                  ReportEncoding encoding, int ambiguousWidth, Output& out) {
    auto write = [&](std::string_view chunk) { return out.Write(chunk); };
    CTamriskDoc doc(DisplayRule{.m_nDispByCluster = o.dispByCluster, .m_nBaseUnit = o.baseUnit});
    doc.AdoptScan(std::move(result), std::move(tree));
    if (earlier && o.byGrowth) {
        SortTreeByGrowth(doc.GetTreeCtrl(), doc.m_folders, earlier->folders, earlier->comparison,
                         doc.m_nDispByCluster == 1);
    } else {
        SortTree(doc, o.sortType);
    }
    if (o.depth) {
        ExpandToDepth(doc.GetTreeCtrl(), *o.depth);
    } else {
        ExpandAllFolders(doc.GetTreeCtrl());
    }
    std::optional<ChangeColumn> change;
    if (earlier) {
        change.emplace(ChangeColumn{earlier->comparison, earlier->folders});
    }
    if (o.csv) {
        WriteCsvTo(doc, encoding, write, change ? &*change : nullptr, o.newest);
    } else {
        WriteReport(doc, encoding, write, ambiguousWidth, change ? &*change : nullptr, o.newest);
    }
}

// Writes the saved scan of the result (before the outputs order and open its tree); false, with
// the reason on stderr, when it could not be written.
bool SaveResult(const Options& o, const ScanResult& result, const TreeCtrl& tree,
                const SavedScanInfo& info) {
    std::string why;
    if (o.save != "-") {
        FileWriteResult written = SaveScanFile(o.save, result, tree, info);
        if (!written.ok) {
            std::fprintf(stderr, "tamrisk-report: %s\n", written.message.c_str());
        }
        return written.ok;
    }
    int error = 0;
    const bool ok = WriteSavedScan(
        result, tree, info,
        [&](std::string_view chunk) {
            if (!WriteStdout(chunk)) {
                error = errno;
                return false;
            }
            return true;
        },
        &why);
    if (!ok) {
        std::fprintf(stderr, "tamrisk-report: cannot write the saved scan: %s\n",
                     error != 0 ? std::strerror(error) : why.c_str());
    }
    return ok;
}

// 1 after saying so when the result is one of a scan stopped before its end, else 0.
int ReportCancelled(const Options& o, const ScanResult& result) {
    if (!result.cancelled) {
        return 0;
    }
    std::fprintf(stderr,
                 "tamrisk-report: %s: the scan was stopped before its end: its totals hold "
                 "what it had read\n",
                 o.open == "-" ? "standard input" : o.open.c_str());
    return 1;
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

// The result of the run: FOLDER scanned (and exported as it goes), or --open's file read; false,
// with the reason on stderr, when there is none.
bool TakeResult(const Options& o, int ambiguousWidth, LoadedResult* loaded,
                std::chrono::duration<double, std::milli>* elapsed) {
    if (!o.open.empty()) {
        return OpenResult(o, loaded, elapsed);
    }
    std::optional<Output> exportFile;
    std::optional<NcduWalkExport> exporter;
    if (!o.exportNcdu.empty()) {
        exportFile.emplace(o.exportNcdu == "-" ? std::string() : o.exportNcdu);
        exporter.emplace([&](std::string_view chunk) { return exportFile->Write(chunk); },
                         TAMRISK_VERSION_TEXT);
    }
    loaded->result =
        Scan(o, ambiguousWidth, exporter ? &*exporter : nullptr, &loaded->tree, elapsed);
    const ScanResult& r = loaded->result;
    if (!r.error.empty()) {
        std::fprintf(stderr, "tamrisk-report: %s: %s\n", o.folder.c_str(), r.error.c_str());
        return false;  // an export begun is left out
    }
    loaded->info = SavedScanInfoOf(r, "Tamrisk " TAMRISK_VERSION_TEXT);
    if (exporter) {
        const bool whole = exporter->Finish();
        if (!exportFile->Finish() || !whole) {
            return false;
        }
    }
    return true;
}

// -o's file keeps the window's bytes; text to a terminal or a pipe follows the locale.
ReportEncoding ChosenEncoding(const Options& o) {
    if (o.encoding || !o.output.empty()) {
        return o.encoding.value_or(ReportEncoding::kCp932);
    }
    const LocaleText text = TextForCodeset(EnvironmentCodeset());
    if (!text.note.empty() && !o.summary) {
        std::fprintf(stderr, "tamrisk-report: %s\n", text.note.c_str());
    }
    return text.encoding;
}

// The kinds table, with a word on stderr where the result cannot give it whole.
template <typename Write>
void WriteKinds(const Options& o, const ScanResult& result, ReportEncoding encoding,
                const Write& write) {
    if (result.kinds.rows.empty() && result.m_nFiles > 0) {
        std::fputs(
            "tamrisk-report: the result holds no kinds of files (a saved scan of "
            "Tamrisk before version 2 of the format)\n",
            stderr);
    } else if (result.kinds.asOfScan) {
        std::fputs(
            "tamrisk-report: the kinds are as of the scan: the result was changed "
            "below its root since\n",
            stderr);
    }
    const bool byCluster = o.dispByCluster == 1;
    if (o.csv) {
        WriteKindsCsv(result, byCluster, encoding, write);
    } else {
        WriteKindsReport(result, byCluster, encoding, write);
    }
}

// The one output asked for, to -o's file or standard output; false when it could not be written.
bool WriteOutput(const Options& o, LoadedResult& loaded, const Earlier* before, int ambiguousWidth,
                 double elapsedMs) {
    ScanResult& result = loaded.result;
    Output out(o.output);
    const ReportEncoding encoding = ChosenEncoding(o);
    auto write = [&](std::string_view chunk) { return out.Write(chunk); };
    if (o.summary) {
        WriteSummary(result, before, elapsedMs, out);
    } else if (o.kinds) {
        WriteKinds(o, result, encoding, write);
    } else if (o.largest != 0 && o.csv) {
        WriteLargestFilesCsv(result, encoding, write);
    } else if (o.largest != 0) {
        WriteLargestFiles(result, encoding, write);
    } else {
        WriteFolders(o, std::move(result), std::move(loaded.tree), before, encoding, ambiguousWidth,
                     out);
    }
    return out.Finish();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::optional<int> status = ParseArguments(argc, argv, o)) {
        return *status;
    }
    if (std::optional<int> status = CheckCombinations(o)) {
        return *status;
    }
    if (std::optional<int> status = CheckFolderAndOutputs(o)) {
        return *status;
    }
    // A scan's earlier result is read first, so that a file that cannot be read costs no scan.
    LoadedResult earlier;
    if (!o.compare.empty() && o.open.empty() && !OpenEarlier(o, o.scan.hardLinksOnce, &earlier)) {
        return 1;
    }
    const int ambiguousWidth = o.ambiguousWidth != 0 ? o.ambiguousWidth : LocaleAmbiguousWidth();
    LoadedResult loaded;
    std::chrono::duration<double, std::milli> elapsed{};
    if (!TakeResult(o, ambiguousWidth, &loaded, &elapsed)) {
        return 1;
    }
    if (!o.compare.empty() && !o.open.empty() &&
        !OpenEarlier(o, loaded.result.options.hardLinksOnce, &earlier)) {
        return 1;
    }
    ScanResult& result = loaded.result;
    if (!o.save.empty() && !SaveResult(o, result, loaded.tree, loaded.info)) {
        return 1;
    }
    const std::vector<std::string> unreadable = result.unreadable;
    const int cancelled = ReportCancelled(o, result);
    if (!WantsOutput(o)) {
        return std::max(cancelled, ReportUnreadable(unreadable));
    }
    std::optional<Earlier> compared;
    if (!o.compare.empty()) {
        compared.emplace(
            Earlier{earlier.result.m_folders,
                    ScanComparison::Compare(result.m_folders, earlier.result.m_folders)});
    }
    if (!WriteOutput(o, loaded, compared ? &*compared : nullptr, ambiguousWidth, elapsed.count())) {
        return 1;
    }
    return std::max(cancelled, ReportUnreadable(unreadable));
}
