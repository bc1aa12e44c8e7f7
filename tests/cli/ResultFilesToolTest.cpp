// tamrisk-report's result files end to end: a scan saved, exported in ncdu's format or read from
// ncdu's own export gives every output the scan gave; ncdu and gdu open the export; a bad file
// fails naming the file and the byte; the change since an earlier result.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "cli/ReportTool.h"
#include "document/ResultFixture.h"
#include "support/Process.h"

namespace tamrisk {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProcess;
using testing::Summary;
using testing::TempTree;
using testing::Tool;

// `command -v` is built into the shell, hence sh; it ends with 0 when the program is found. The
// name goes into the command unquoted, so it has to be a plain program name.
bool Have(const char* tool) {
    return RunProcess({"sh", "-c", std::string("command -v ") + tool}).exitCode == 0;
}

// Puts the tool's path before the arguments, so callers give only options and the folder.
ProcessResult RunTool(std::vector<std::string> args, const ProcessOptions& options = {}) {
    args.insert(args.begin(), Tool());
    return RunProcess(args, options);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held before, which the loop over bad files relies on. The unnamed stream
// is closed at the end of the statement, so the bytes are out before the next process reads them.
void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// `a` is taken by value and extended, so the caller's lists stay as they are and calls can be
// nested.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every output of the tool, each as the arguments that ask for it.
const std::vector<std::vector<std::string>>& Outputs() {
    // The list is static, so the reference returned stays valid and the order is fixed. The round
    // trip needs that order: it pairs live[i] with Outputs()[i].
    static const std::vector<std::vector<std::string>> outputs = {
        {},
        {"--by-name", "--exact"},
        {"--encoding=utf-8", "--depth=1", "--base=drive"},
        {"--csv", "--encoding=cp932"},
        {"--csv", "--by-name", "--exact", "--depth=2"},
        {"--largest=4"},
        {"--largest=3", "--csv", "--encoding=utf-8"},
        {"--summary"},
    };
    return outputs;
}

// The made tree with hard links, odd names, excluded files and folders that cannot be read (the
// DAC capabilities dropped, so even for root), scanned with and without links counted once.
class ResultFilesRoundTrip : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter is true for links counted once. The same scan options go into each live run
    // and each writing run, since a result file can only match a scan that made the same choices.
    void SetUp() override {
        testing::MakeHardTree(t);
        asUser.dropDacCapabilities = true;
        scan = {"--exclude=*.tmp", GetParam() ? "--hard-links=once" : "--hard-links=each"};
    }
    std::string Root() const { return t.Path("root"); }

    TempTree t;
    TempTree files;  // outside the scanned tree
    ProcessOptions asUser;
    std::vector<std::string> scan;
};

// First comes one live run for each output. Then each source is written once and opened again for
// each output, 5 x 8 = 40 openings for one parameter, and compared with the live run of the same
// index.
TEST_P(ResultFilesRoundTrip, AResultFileOpenedGivesEveryOutputOfTheLiveScan) {
    struct Source {
        const char* what;
        std::vector<std::string> write;  // the run that writes it, before the folder
        std::string path;                // what --open reads ("-": the bytes the run printed)
    };
    // Both formats are written to a file and to a pipe, and with one thread and with four, so the
    // writers are tried behind both kinds of walk.
    const std::vector<Source> sources = {
        {"saved scan, one-thread walk",
         {"--threads=1", "--save=" + files.Path("a.scan")},
         files.Path("a.scan")},
        {"saved scan to a pipe, parallel walk", {"--threads=4", "--save=-"}, "-"},
        {"ncdu export, one-thread walk",
         {"--threads=1", "--export-ncdu=" + files.Path("a.json")},
         files.Path("a.json")},
        {"ncdu export, parallel walk",
         {"--threads=4", "--export-ncdu=" + files.Path("b.json")},
         files.Path("b.json")},
        {"ncdu export to a pipe", {"--threads=4", "--export-ncdu=-"}, "-"},
    };
    std::vector<ProcessResult> live;
    for (const auto& output : Outputs()) {
        live.push_back(RunTool(Joined(Joined(scan, output), {Root()}), asUser));
        ASSERT_EQ(live.back().exitCode, 1) << "the locked folders: " << live.back().err;
        ASSERT_NE(live.back().err.find("2 folder(s) could not be read"), std::string::npos);
    }
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        auto written = RunTool(Joined(Joined(scan, source.write), {Root()}), asUser);
        EXPECT_EQ(written.exitCode, 1) << "the locked folders are named: " << written.err;
        // The unread folders must be named in the same words whatever the thread count and the
        // kind of result file.
        EXPECT_EQ(written.err, live[0].err);
        EXPECT_EQ(written.out.empty(), source.path != "-") << "a result file alone is written";
        // For the path "-" the printed bytes are handed back as standard input. For a file source
        // written.out is empty and --open reads the path instead.
        ProcessOptions reading;
        reading.input = written.out;
        for (std::size_t i = 0; i < Outputs().size(); ++i) {
            SCOPED_TRACE(::testing::PrintToString(Outputs()[i]));
            // No folder is scanned here, so the capabilities need not be dropped. The unread
            // folders, and with them exit code 1, have to come out of the result file.
            auto opened = RunTool(Joined({"--open=" + source.path}, Outputs()[i]), reading);
            EXPECT_EQ(opened.exitCode, 1);
            EXPECT_EQ(opened.err, live[i].err) << "the same folders named, nothing more";
            // One of the outputs is --base=drive and others round to clusters, so the result file
            // has to carry the drive's figures and the cluster size along with the tree.
            EXPECT_EQ(Summary(opened.out), Summary(live[i].out));
        }
    }
}

// The export is handed to other programs and their totals are held against a live scan: ncdu by
// way of its own export opened again, gdu by the sum it prints.
TEST_P(ResultFilesRoundTrip, NcduAndGduOpenTheExportWithTheScansTotals) {
    const std::string json = files.Path("export.json");
    auto exported = RunTool(Joined(scan, {"--export-ncdu=" + json, Root()}), asUser);
    ASSERT_EQ(exported.exitCode, 1) << exported.err;
    auto live = RunTool(Joined(scan, {"--summary", Root()}), asUser);
    // The captures are 1 bytes, 2 allocated, 3 folders and 4 cluster; the .* passes over whatever
    // fields stand between.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(live.out, m,
                                  std::regex("bytes=(\\d+) allocated=(\\d+) .* folders=(\\d+) "
                                             "cluster=(\\d+)")))
        << live.out;
    bool ran = false;
    if (Have("ncdu")) {
        ran = true;
        // What ncdu read, written out again as its own export, and opened here.
        const std::string again = files.Path("again.json");
        ProcessOptions o;
        o.timeoutMs = 60000;
        // There is no terminal here, and -0 keeps ncdu from drawing a screen while it reads and
        // writes.
        auto r = RunProcess({"ncdu", "-0", "-f", json, "-o", again}, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The way links are counted and the cluster size are given again when ncdu's file is
        // opened, with the values of the scan; otherwise the two summaries could differ for that
        // reason alone.
        const std::string links = GetParam() ? "--hard-links=once" : "--hard-links=each";
        for (const auto& output : {std::vector<std::string>{"--summary"},
                                   std::vector<std::string>{"--by-name", "--encoding=utf-8"}}) {
            auto opened =
                RunTool(Joined({"--open=" + again, "--cluster=" + m[4].str(), links}, output));
            auto scanned = RunTool(Joined(Joined(scan, output), {Root()}), asUser);
            EXPECT_EQ(Summary(opened.out), Summary(scanned.out));
            EXPECT_EQ(opened.err, scanned.err);
        }
    }
    if (Have("gdu")) {
        ran = true;
        // gdu gives every folder 4096 bytes of its own, whatever the export says of it.
        const double folders = 4096.0 * (std::stod(m[3]) + 1);
        // With -a gdu adds up apparent sizes, held against bytes=; without it disk sizes, held
        // against allocated=. `folders` counts one folder more than the tool does, for the root:
        // with 2 folders below it, 3 x 4096 = 12288 bytes are added.
        for (bool apparent : {true, false}) {
            std::vector<std::string> argv = {"gdu", "-f", json, "-n", "-s", "-p", "--no-prefix"};
            if (apparent) {
                argv.push_back("-a");
            }
            ProcessOptions o;
            o.timeoutMs = 60000;
            auto r = RunProcess(argv, o);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string expected = FormatWhole(std::stod(m[apparent ? 1 : 2]) + folders);
            // Skips the padding before the number and compares one character beyond it. For 12288
            // a blank has to follow, so 122880 does not pass.
            EXPECT_EQ(r.out.substr(r.out.find_first_not_of(' '), expected.size() + 1),
                      expected + " ")
                << r.out;
        }
    }
    // Stands at the end so that one of the two programs is enough for the test to count.
    if (!ran) {
        GTEST_SKIP() << "neither ncdu nor gdu is installed (Debian: apt-get install ncdu gdu)";
    }
}

// Bool() gives false and true, so each TEST_P above runs once with --hard-links=each and once with
// --hard-links=once.
INSTANTIATE_TEST_SUITE_P(HardLinksEachAndOnce, ResultFilesRoundTrip, ::testing::Bool());

// ncdu scans the tree itself here, and the tool's reading of that export is held against the
// tool's own scan. Both leave out *.tmp, so 3000 + 5000 + 1 = 8001 bytes remain.
TEST(ResultFilesTool, NcdusOwnExportOpensPlainOrCompressed) {
    if (!Have("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed (Debian: apt-get install ncdu)";
    }
    TempTree t;
    t.File("root/a/one", 3000);
    t.File("root/a/b/two", 5000);
    t.File("root/\xE6\x97\xA5\xE6\x9C\xAC/three", 1);
    t.File("root/skip.tmp", 999);
    TempTree files;
    const std::string json = files.Path("ncdu.json");
    ProcessOptions o;
    o.timeoutMs = 60000;
    ASSERT_EQ(RunProcess({"ncdu", "-0", "-x", "--exclude", "*.tmp", "-o", json, t.Path("root")}, o)
                  .exitCode,
              0);
    // This scan comes first for its cluster size, which is passed on as --cluster so that the
    // opened export is rounded as the live one is.
    auto live = RunTool({"--exclude=*.tmp", "--summary", t.Path("root")});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(live.out, m, std::regex(" cluster=(\\d+) "))) << live.out;
    const std::string cluster = m[1];
    struct Case {
        const char* what;
        std::string command;  // makes FILE from the export
    };
    const std::vector<Case> cases = {
        {"plain", "cp " + json + " FILE"},
        {"gzip", "gzip -c " + json + " > FILE"},
        {"zstd", "zstd -q -c " + json + " > FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = files.Path(std::string("export.") + c.what);
        // The commands need a shell for their redirections. gzip and zstd have to be installed as
        // well as ncdu, or the test ends here with a failure.
        ASSERT_EQ(RunProcess({"sh", "-c", std::regex_replace(c.command, std::regex("FILE"), file)})
                      .exitCode,
                  0);
        for (const auto& output : Outputs()) {
            // The size is tested first so that output[2] exists. The option is found by its place
            // as third argument in Outputs(); if it moves there, this has to follow.
            if (output.size() > 2 && output[2] == "--base=drive") {
                continue;  // ncdu's export has no drive figures
            }
            SCOPED_TRACE(::testing::PrintToString(output));
            auto opened = RunTool(Joined({"--open=" + file, "--cluster=" + cluster}, output));
            auto scanned = RunTool(Joined({"--exclude=*.tmp"}, Joined(output, {t.Path("root")})));
            EXPECT_EQ(opened.exitCode, 0) << opened.err;
            EXPECT_EQ(opened.err, "");
            EXPECT_EQ(Summary(opened.out), Summary(scanned.out));
        }
    }
    // Without --cluster the rounding is the default's, and the tool says so.
    auto assumed = RunTool({"--open=" + json, "--summary"});
    EXPECT_EQ(assumed.exitCode, 0);
    EXPECT_NE(assumed.out.find(" cluster=4096 "), std::string::npos) << assumed.out;
    EXPECT_EQ(assumed.err, "tamrisk-report: " + json +
                               ": the export names no cluster size: sizes are rounded up to "
                               "4096-byte clusters (--cluster=N for another, 0 for exact sizes)\n");
    // 0 turns the rounding off, so allocated equals bytes.
    auto exact = RunTool({"--open=" + json, "--cluster=0", "--summary"});
    EXPECT_NE(exact.out.find("bytes=8001 allocated=8001 "), std::string::npos) << exact.out;
}

// Each bad content is tried in three ways: as the file to open, as the earlier result to compare
// with, and through a pipe. The message after the name has to begin the same in all three.
TEST(ResultFilesTool, ABadFileFailsNamingTheFileAndTheByte) {
    TempTree t;
    t.File("tree/a/f", 10);
    TempTree files;
    const std::string saved = files.Path("good.scan");
    ASSERT_EQ(RunTool({"--save=" + saved, t.Path("tree")}).exitCode, 0);
    const std::string bytes = ReadFile(saved);
    // Makes sure that the cut at 30 really shortens the file and that there is a byte 40 to
    // change.
    ASSERT_GT(bytes.size(), 40u);
    std::string flipped = bytes;
    // XOR with a value other than 0 changes the byte whatever it was.
    flipped[40] ^= 0x55;
    struct Case {
        const char* what;
        std::string content;  // of FILE; none: FILE is a folder
        std::string message;  // after "tamrisk-report: FILE: "
    };
    // Positions count from 0. In the negative size byte 43 is the minus sign, and in the doubled
    // name byte 36 is the brace that opens the second "a". The damaged scan was changed at byte 40
    // but is reported at 12: a checksum tells that something is wrong, not which byte.
    const std::vector<Case> cases = {
        {"a saved scan cut short", bytes.substr(0, 30), "byte 30: the file ends early"},
        {"a saved scan damaged", flipped, "byte 12: wrong checksum: the file is damaged"},
        {"an export with a negative size", R"([1,2,{},[{"name":"/r"},{"name":"a","asize":-1}]])",
         "byte 43: the size is negative"},
        {"an export with two entries of one name",
         R"([1,2,{},[{"name":"/r"},{"name":"a"},{"name":"a"}]])", "byte 36: "},
        {"no result at all", "garbage\n", "byte 0: the export's opening '[' is due here"},
        {"nothing", "", "byte 0: the content ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = files.Path("bad");
        WriteFile(file, c.content);
        // In the second run the folder itself can be scanned, so the empty stdout shows that no
        // summary is printed when the earlier result turns out bad.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--open=" + file},
              std::vector<std::string>{"--compare=" + file, "--summary", t.Path("tree")}}) {
            auto r = RunTool(args);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "") << "nothing of a result, not even a partial one";
            EXPECT_TRUE(r.err.starts_with("tamrisk-report: " + file + ": " + c.message)) << r.err;
        }
        // Without a path the message says "standard input" in place of the file's name.
        ProcessOptions piped;
        piped.input = c.content;
        auto r = RunTool({"--open=-"}, piped);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.starts_with("tamrisk-report: standard input: " + c.message)) << r.err;
    }
    auto missing = RunTool({"--open=" + files.Path("missing")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "tamrisk-report: " + files.Path("missing") +
                               ": cannot be read: No such file or directory\n");
}

// Exit code 2 is for what the command line alone shows to be wrong. Exit code 1 is for what comes
// out only at the file system or in the opened file, such as a missing folder or the way a saved
// scan counted its links.
TEST(ResultFilesTool, OptionsThatDoNotGoTogether) {
    TempTree t;
    t.File("tree/f", 1);
    const std::string tree = t.Path("tree");
    const std::string scan = t.Path("x.scan");
    ASSERT_EQ(RunTool({"--save=" + scan, tree}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errContains;
    } cases[] = {
        {{"--open=" + scan, tree}, 2, "FOLDER and --open=FILE cannot both be given"},
        {{"--open=" + scan, "--export-ncdu=" + t.Path("e.json")}, 2, "--export-ncdu needs a scan"},
        {{"--open=" + scan, "--threads=2"}, 2, "not for --open"},
        {{"--open=" + scan, "--exclude=*.o"}, 2, "not for --open"},
        {{"--by-growth", tree}, 2, "--by-growth needs --compare=OLD"},
        {{"--cluster=512", tree}, 2, "--cluster is for an ncdu export"},
        {{"--cluster=x", "--open=" + scan}, 2, "--cluster needs a number"},
        {{"--compare=" + scan, "--largest=3", tree}, 2, "not --largest"},
        {{"--save=-", "--csv", tree}, 2, "only one output can go to standard output"},
        {{"--save=-", "--export-ncdu=-", tree}, 2, "only one output can go to standard output"},
        {{"--open=-", "--compare=-"}, 2, "cannot both read standard input"},
        {{"--save=" + scan, "-o", scan, tree}, 2, "is given for two outputs"},
        {{"--save=", tree}, 2, "--save needs a FILE"},
        {{"--open=" + scan, "--hard-links=once"}, 1, "counts hard links as it was scanned"},
        {{"--save=" + t.Path("nowhere/x.scan"), tree}, 1, "nowhere/x.scan: No such file"},
        {{"--export-ncdu=" + t.Path("tree"), tree}, 1, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        auto r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A saved scan keeps the 1000 largest files unless told; more are not made up.
    auto kept = RunTool({"--open=" + scan, "--largest=2000"});
    // x.scan still opens, although refused runs above named it as an output. It keeps up to 1000
    // files and holds one, so its list is whole and asking for 2000 brings no note.
    EXPECT_EQ(kept.exitCode, 0);
    EXPECT_EQ(kept.err, "");
    // Writes x.scan anew with a limit of 1, and the next run asks it for 5. The kept list is now
    // as long as its limit, so a note follows, even though the tree has no second file.
    auto few = RunTool({"--largest=1", "--encoding=cp932", "--save=" + scan, tree});
    EXPECT_EQ(few.out, "1 " + tree + "/f\r\n") << "the list asked for beside the file";
    auto more = RunTool({"--open=" + scan, "--largest=5", "--encoding=cp932"});
    EXPECT_EQ(more.out, few.out);
    EXPECT_EQ(more.err, "tamrisk-report: " + scan + ": the saved scan keeps its 1 largest files\n");
}

// Writes to /dev/full fail for want of space. The message has to keep the system's reason, whether
// one thread walks or three.
TEST(ResultFilesTool, AResultFileThatCannotBeWrittenFailsTheRun) {
    TempTree t;
    t.File("tree/f", 1);
    ProcessOptions full;
    full.stdoutPath = "/dev/full";
    for (const char* option : {"--save=-", "--export-ncdu=-"}) {
        SCOPED_TRACE(option);
        for (const char* threads : {"--threads=1", "--threads=3"}) {
            auto r = RunTool({option, threads, t.Path("tree")}, full);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        }
    }
}

// A tree saved, then changed: a folder grown, one shrunk, one new, one gone.
class ResultFilesCompare : public ::testing::Test {
  protected:
    // The saved state holds 1000 + 9000 + 9000 + 50 + 70 = 19,120 bytes, the changed one 21,000 +
    // 9000 + 50 + 5 = 30,055, a growth of 10,935. The tests below quote these figures.
    void SetUp() override {
        t.File("tree/grows/f", 1000);
        t.File("tree/shrinks/f", 9000);
        t.File("tree/shrinks/g", 9000);
        t.File("tree/same/f", 50);
        t.File("tree/goes/f", 70);
        // Has to run before the changes that follow. If it fails, gtest does not run the test's
        // body, which would have nothing to compare with.
        ASSERT_EQ(RunTool({"--save=" + old, Tree()}).exitCode, 0);
        t.File("tree/grows/more", 20000);
        std::filesystem::remove(t.Path("tree/shrinks/g"));
        t.File("tree/new/f", 5);
        std::filesystem::remove_all(t.Path("tree/goes"));
    }
    std::string Tree() const { return t.Path("tree"); }

    TempTree t;
    TempTree files;
    // Stays below `files`, because members are initialised in the order of their declaration and
    // this one uses it.
    std::string old = files.Path("old.scan");
};

// The same comparison is read in four forms: the report, the CSV, the summary and the order by
// growth.
TEST_F(ResultFilesCompare, TheReportTheCsvAndTheSummaryTellTheChange) {
    const std::string compare = "--compare=" + old;
    auto plain = RunTool({"--exact", "--encoding=utf-8", Tree()});
    auto report = RunTool({compare, "--exact", "--encoding=utf-8", Tree()});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    // Each line is the plain report's line with the change after it, aligned.
    std::vector<std::string> lines;
    std::regex line("([^\n]*)\n");
    for (auto it = std::sregex_iterator(report.out.begin(), report.out.end(), line);
         it != std::sregex_iterator(); ++it) {
        lines.push_back((*it)[1]);
    }
    // expected is indexed by line below, so the count has to be right first. The root and four
    // folders are listed; goes, no longer there, has no line.
    ASSERT_EQ(lines.size(), 5u) << report.out;
    // What each line holds and how it ends. The order is by exact size: 21,000, 9,000, 50 and 5.
    // The changes are padded to one width, so the padding is part of what is checked.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"\xE2\x96\xA1 " + Tree() + " ", " +10,935 BYTES"},
        {"grows ", " +20,000 BYTES"},
        {"shrinks ", "  -9,000 BYTES"},
        {"same ", "       0 BYTES"},
        {"new ", "      +5 BYTES NEW"},
    };
    // Collects the lines with the change cut off, to be compared as a whole with the report
    // without --compare.
    std::string stripped;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NE(lines[i].find(expected[i].first), std::string::npos);
        EXPECT_TRUE(lines[i].ends_with("%" + expected[i].second));
        stripped += lines[i].substr(0, lines[i].size() - expected[i].second.size()) + "\n";
    }
    EXPECT_EQ(stripped, plain.out) << "the rest of each line is as without --compare";

    auto csv = RunTool({compare, "--csv", "--exact", "--encoding=cp932", Tree()});
    // Two columns are added at the end: Change, then Earlier, here 30055 - 19120 = 10935. The tree
    // is one level deep, so there is just one Folder column.
    EXPECT_TRUE(csv.out.starts_with("Root,Folder1,Level,Size,Percentage,Change,Earlier\r\n" +
                                    Tree() + ",,0,30055,100.0,10935,19120\r\n"))
        << csv.out;
    // 9000 now and 18000 before make -9000; the share is 9000 of 30055, 29.9 percent.
    EXPECT_NE(csv.out.find("\r\n" + Tree() + ",shrinks,1,9000, 29.9,-9000,18000\r\n"),
              std::string::npos)
        << csv.out;
    EXPECT_NE(csv.out.find("\r\n" + Tree() + ",new,1,5,  0.0,5,\r\n"), std::string::npos)
        << "a new folder has no earlier size" << csv.out;

    // vanished_folders counts goes, the folder that has no line in the report.
    auto summary = RunTool({compare, "--summary", Tree()});
    EXPECT_NE(summary.out.find(" change_bytes=10935 "), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find(" new_folders=1 vanished_folders=1 "), std::string::npos)
        << summary.out;

    // By growth: the largest growth first, whatever the sizes; the change of what the window
    // shows, rounded to clusters, by default.
    auto growth = RunTool({compare, "--by-growth", "--csv", "--depth=1", Tree()});
    // The place where each name first appears, in the order expected: grows and new have grown,
    // same has not changed, shrinks has lost.
    std::vector<std::size_t> order;
    for (const char* name : {",grows,", ",new,", ",same,", ",shrinks,"}) {
        order.push_back(growth.out.find(name));
    }
    // find gives npos, the largest value, for a name that is missing. An earlier name missing
    // breaks the order as long as shrinks is found, and the next check makes sure that it is, so
    // the two together prove all four present.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << growth.out;
    EXPECT_EQ(order.back() == std::string::npos, false) << growth.out;
}

// The current state is saved too, and comparing that file with the old one must give what a fresh
// scan of the unchanged tree gives.
TEST_F(ResultFilesCompare, AnOpenedResultIsComparedAsAScan) {
    const std::string now = files.Path("now.scan");
    ASSERT_EQ(RunTool({"--save=" + now, Tree()}).exitCode, 0);
    for (const auto& output :
         {std::vector<std::string>{"--summary"}, std::vector<std::string>{"--csv", "--by-growth"},
          std::vector<std::string>{"--encoding=utf-8"}}) {
        SCOPED_TRACE(::testing::PrintToString(output));
        // The two runs differ only in where the current state comes from: the folder here, the
        // saved scan in the next.
        auto scanned = RunTool(Joined({"--compare=" + old}, Joined(output, {Tree()})));
        auto opened = RunTool(Joined({"--compare=" + old, "--open=" + now}, output));
        EXPECT_EQ(opened.exitCode, 0) << opened.err;
        EXPECT_EQ(Summary(opened.out), Summary(scanned.out));
    }
}

}  // namespace
}  // namespace tamrisk
