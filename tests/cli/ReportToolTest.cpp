// tamrisk-report end to end, as a user or a script runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "cli/ReportTool.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ProcessOptions;
using testing::ReadAll;
using testing::RunProcess;
using testing::Summary;
using testing::TempTree;
using testing::Tool;

// The same folder is walked with four thread counts and must give the same totals each time. The
// figures follow from the three files: 1 + 4097 + 0 = 4098 bytes, 3 files, and 2 folders, a and
// a/b, as the root itself is not counted. The slash after the root must change nothing.
TEST(ReportTool, PrintsTheTotalsOfAFolder) {
    TempTree t;
    t.Folder("a/b");
    t.File("a/one", 1);
    t.File("a/b/two", 4097);
    t.File("zero", 0);
    // 0: one thread per core the process may run on, as the default; a count past what a walk
    // can use walks with the most it can.
    for (const char* threads : {"--threads=1", "--threads=3", "--threads=0", "--threads=100000"}) {
        auto r = RunProcess({Tool(), "--summary", threads, t.Root() + "/"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no progress line when stderr is no terminal";
        std::smatch m;
        // regex_match has to cover the whole output, so an extra field or line fails here. It is
        // an ASSERT because the captures in m are read below.
        ASSERT_TRUE(
            std::regex_match(r.out, m,
                             std::regex("bytes=(\\d+) allocated=(\\d+) files=(\\d+) "
                                        "folders=(\\d+) cluster=(\\d+) elapsed_ms=[0-9.]+\n")))
            << r.out;
        EXPECT_EQ(m[1], "4098");
        EXPECT_EQ(m[3], "3");
        EXPECT_EQ(m[4], "2");
        // The cluster size is read from the tool's own line, so the test also holds on a file
        // system whose clusters are not 4096 bytes.
        unsigned long cluster = std::stoul(m[5]);
        // The allocation expected of one file: an empty file takes a whole cluster, any other size
        // is rounded up to a multiple. With 4096-byte clusters 0 gives 4096, 1 gives 4096 and 4097
        // gives 8192, 16384 together.
        auto round = [&](unsigned long s) {
            return s == 0 ? cluster : (s + cluster - 1) / cluster * cluster;
        };
        EXPECT_EQ(std::stoul(m[2]), round(0) + round(1) + round(4097));
    }
    // elapsed_ms can differ from run to run, so the raw lines cannot be compared and both go
    // through Summary. The second run has no --threads at all and must agree with the one-thread
    // walk.
    EXPECT_EQ(Summary(RunProcess({Tool(), "--summary", "--threads=1", t.Root()}).out),
              Summary(RunProcess({Tool(), "--summary", t.Root()}).out));
}

// Exit code 1 stands for a path that cannot be read or written, 2 for a command line that cannot
// be carried out. In both cases stdout stays empty, so a script reading it gets no part of a
// report.
TEST(ReportTool, ErrorsAndUsage) {
    TempTree t;
    t.File("file", 3);
    // A link whose target does not exist, used below as the file for -o.
    t.Symlink("dangling", "gone/report.txt");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        // Only a part of the message, looked for anywhere in stderr, as the messages about paths
        // also hold the temporary tree's own path.
        std::string errContains;
    } cases[] = {
        {{t.Path("missing")}, 1, "missing: No such file or directory"},
        {{t.Path("file")}, 1, "file: Not a folder"},
        {{}, 2, "no FOLDER given"},
        {{"--frobnicate", t.Root()}, 2, "unknown option --frobnicate"},
        {{"-x", t.Root()}, 2, "unknown option -x"},
        {{"--by", t.Root()}, 2, "option --by is ambiguous: --by-name, --by-size, --by-growth"},
        {{"--csv=yes", t.Root()}, 2, "option --csv takes no value"},
        {{t.Root(), "--depth"}, 2, "option --depth needs a value"},
        {{t.Root(), "--output"}, 2, "option --output needs a value"},
        {{"--threads=x", t.Root()}, 2, "--threads"},
        {{"--depth=-1", t.Root()}, 2, "--depth needs a number of levels (0 or more), not \"-1\""},
        {{"--depth=2x", t.Root()}, 2, "not \"2x\""},
        {{"--ambiguous-width=3", t.Root()}, 2, "--ambiguous-width must be 1 or 2"},
        {{"--largest=0", t.Root()}, 2, "--largest needs a number of files"},
        {{"--hard-links=twice", t.Root()}, 2, "--hard-links must be each or once"},
        {{"--exclude=", t.Root()}, 2, "--exclude needs a PATTERN"},
        {{"--base=disk", t.Root()}, 2, "--base"},
        {{"--encoding=latin1", t.Root()}, 2, "--encoding"},
        {{"-o"}, 2, "-o needs a FILE"},
        {{"-o", t.Path("nowhere/out.txt"), t.Root()},
         1,
         "nowhere/out.txt: No such file or directory"},
        {{"-o", t.Path("file/out.txt"), t.Root()}, 1, "file/out.txt: Not a directory"},
        {{"-o", t.Path("dangling"), t.Root()}, 1, "dangling: a symbolic link to nothing"},
        {{t.Root(), t.Root()}, 2, "only one FOLDER"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{Tool()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // A usage error has a fixed frame: the tool's name first, the hint at --help last. The
        // hint ends in a newline and just one newline is counted, so the message cannot spread
        // over several lines. Messages with exit code 1 are not held to this frame.
        if (c.exitCode == 2) {
            EXPECT_TRUE(r.err.starts_with("tamrisk-report: "));
            EXPECT_TRUE(r.err.ends_with(". Try 'tamrisk-report --help' for more information.\n"))
                << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        }
    }
    // Help and version that were asked for are results, not errors: they go to stdout with exit
    // code 0.
    auto help = RunProcess({Tool(), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: tamrisk-report"), std::string::npos);
    auto version = RunProcess({Tool(), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tamrisk-report (Tamrisk) 1.07\n");
}

// getopt_long's forms, each against the plain one: a value after '=' or as the next argument,
// -oFILE, a long option shortened, options after the FOLDER.
TEST(ReportTool, TheCommandLinesForms) {
    // Both command lines of a case run on the same tree and must print the same bytes. The output
    // files further down are written beside tree/, not into it, so they do not change what later
    // runs count.
    TempTree t;
    t.File("tree/a/f", 5000);
    t.File("tree/b/g", 10);
    const std::string tree = t.Path("tree");
    struct Case {
        // plain gives the expected output; form is the variant under test, whose exit code and
        // stderr are checked too.
        std::vector<std::string> plain, form;
    } cases[] = {
        {{"--depth=1", "--encoding=utf-8", tree}, {"--depth", "1", "--encoding", "utf-8", tree}},
        {{"--depth=1", "--by-name", tree}, {tree, "--by-name", "--depth=1"}},
        {{"--depth=1", "--by-name", "--exact", tree}, {"--dep=1", "--by-n", "--exa", tree}},
        {{"--help"}, {"-h"}},
        {{"--version"}, {"-V"}},
        {{"--help"}, {"--he", tree}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.form));
        std::vector<std::string> plain{Tool()}, form{Tool()};
        plain.insert(plain.end(), c.plain.begin(), c.plain.end());
        form.insert(form.end(), c.form.begin(), c.form.end());
        auto expected = RunProcess(plain);
        auto r = RunProcess(form);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expected.out);
        // Without this, two runs that both printed nothing would pass as equal.
        EXPECT_FALSE(r.out.empty());
    }
    // The output file, every way of naming it.
    auto plain = RunProcess({Tool(), "-o", t.Path("plain.txt"), tree});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string bytes = ReadAll(t.Path("plain.txt"));
    EXPECT_NE(bytes.find("\r\n"), std::string::npos) << "the file's CP932 with CR LF";
    // Each form must produce, byte for byte, the file that the separate -o run produced. The last
    // one, --out, is --output shortened.
    for (const std::vector<std::string>& form :
         std::vector<std::vector<std::string>>{{"-o" + t.Path("joined.txt")},
                                               {"--output=" + t.Path("joined.txt")},
                                               {"--output", t.Path("joined.txt")},
                                               {"--out", t.Path("joined.txt")}}) {
        SCOPED_TRACE(::testing::PrintToString(form));
        std::vector<std::string> argv{Tool()};
        argv.insert(argv.end(), form.begin(), form.end());
        argv.push_back(tree);
        auto r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadAll(t.Path("joined.txt")), bytes);
    }
}

// Each run goes through env, which drops the display variables for the child alone.
// QT_QPA_PLATFORM is dropped as well, because a value such as offscreen would let Qt start without
// a display and hide a window made too early.
TEST(WindowProgram, HelpAndVersionNeedNoWindow) {
    const char* app = std::getenv("TAMRISK_APP");
    if (!app) {
        GTEST_SKIP() << "the window program is not built";
    }
    // No display of any kind: the answers must come before anything of a window is made.
    for (const char* option : {"--help", "-h"}) {
        auto help = RunProcess({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                "QT_QPA_PLATFORM", app, option});
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_TRUE(help.out.starts_with("Usage: tamrisk [FOLDER]\n")) << help.out;
        EXPECT_EQ(help.err, "");
    }
    for (const char* option : {"--version", "-V"}) {
        auto version = RunProcess({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                   "QT_QPA_PLATFORM", app, option});
        EXPECT_EQ(version.exitCode, 0) << version.err;
        EXPECT_EQ(version.out, "tamrisk (Tamrisk) 1.07\n");
    }
    // After "--" it is a folder's name like any other, and the window is wanted.
    auto folder = RunProcess({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                              "QT_QPA_PLATFORM", app, "--", "--help"});
    // The exit code tells the two readings of "--help" apart: taken as an option it would have
    // ended with 0, as in the first loop.
    EXPECT_EQ(folder.exitCode, 3) << "no display for the window";
}

// The folder has to be given as a relative name, since an absolute path begins with '/' and could
// not be mistaken for an option. The test therefore changes its working directory, which the child
// process inherits.
TEST(ReportTool, AFolderNamedLikeAnOptionAfterTheEndOfOptions) {
    TempTree t;
    t.Folder("-x");
    t.File("-x/f", 5);
    std::string tool = Tool();
    // With a null buffer glibc allocates the result itself, hence the std::free below.
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(t.Root().c_str()), 0);
    // Nothing is checked until the old directory is back. The working directory belongs to the
    // whole test process, and a check that ended the test at this point would leave later tests in
    // the wrong folder.
    auto r = RunProcess({tool, "--summary", "--", "-x"});
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The blank after the number matters: without it the search would also accept bytes=50.
    EXPECT_NE(r.out.find("bytes=5 "), std::string::npos) << r.out;
}

// The walk goes on past the folder it cannot read. The 5 bytes of ok/g are counted and printed,
// the 12345 of nx/f are left out, and exit code 1 together with stderr tells that the total is not
// complete.
TEST(ReportTool, FoldersNotReadCompletelyAreNamedAndFailTheRun) {
    // A folder without any access, and one that can be listed but not searched (r--), whose
    // files therefore cannot be examined: neither total may pass for complete.
    for (mode_t mode : {mode_t{0}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        TempTree t;
        t.Folder("nx");
        t.File("nx/f", 12345, true);
        t.Folder("ok");
        t.File("ok/g", 5, true);
        // The mode is changed last, when the file is already inside: an ordinary user could not
        // create one in a folder without the search permission.
        ASSERT_EQ(chmod(t.Path("nx").c_str(), mode), 0);
        // Root passes over permission bits by its DAC capabilities. Unless they are dropped, a
        // test run as root would read the folder and nothing would fail.
        ProcessOptions asUser;
        asUser.dropDacCapabilities = true;
        for (const char* threads : {"--threads=1", "--threads=4"}) {
            auto r = RunProcess({Tool(), "--summary", threads, t.Root()}, asUser);
            EXPECT_EQ(r.exitCode, 1) << threads;
            EXPECT_NE(r.out.find("bytes=5 "), std::string::npos) << "the output is complete first";
            EXPECT_NE(r.err.find("1 folder(s) could not be read"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(t.Path("nx")), std::string::npos) << r.err;
        }
    }
}

// The reference is a one-thread run without the limit. The limited run asks for eight threads and
// has to reach the same totals without a word on stderr.
TEST(ReportTool, RefusedThreadsStillGiveTheWholeResult) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making the kernel refuse threads needs root";
    }
    TempTree t;
    // 30 files go into 7 folders, d0 to d6, four or five in each. The sizes 1, 101, 201 up to 2901
    // all differ and make 43,530 bytes, so a file lost or counted twice changes the total.
    for (int i = 0; i < 30; ++i) {
        std::string name = "d";
        name += std::to_string(i % 7);
        t.Folder(name);
        t.File(name + "/f" + std::to_string(i), 100 * static_cast<std::uint64_t>(i) + 1);
    }
    auto reference = RunProcess({Tool(), "--summary", "--threads=1", t.Root()});
    ProcessOptions limited;
    limited.refuseThreads = true;
    // The leak checker of a sanitizer build needs a thread of its own at exit.
    auto r = RunProcess(
        {"env", "ASAN_OPTIONS=detect_leaks=0", Tool(), "--summary", "--threads=8", t.Root()},
        limited);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "") << "nothing to say while one thread could be had";
    EXPECT_EQ(Summary(r.out), Summary(reference.out));
}

// With each name counted, the linked file weighs twice: 2 x 3,000,000 + 2,000 + 9,000,000 + 10 =
// 15,002,010 bytes. Counted once and without the image it is 3,000,000 + 2,000 + 10 = 3,002,010,
// and the second name's 3,000,000 are told apart as hardlink_bytes.
TEST(ReportTool, ScanOptionsAndTheLargestFiles) {
    TempTree t;
    t.File("a/big", 3000000, true);
    t.Folder("b");
    ASSERT_EQ(link(t.Path("a/big").c_str(), t.Path("b/big-link").c_str()), 0);
    // The comma in this name forces quotes around its path in the CSV below.
    t.File("b/notes,v1.txt", 2000, true);
    t.File("c/disk.iso", 9000000, true);
    t.File("c/=calc", 10, true);
    // The pattern file lives in a tree of its own; inside t its bytes would be part of the totals.
    TempTree elsewhere;
    const std::string patterns = elsewhere.Path("patterns");
    // The unnamed stream is closed at the end of the statement, so the patterns are written out
    // before the tool reads them.
    std::ofstream(patterns) << "# no images\n*.iso\n";
    auto each = RunProcess({Tool(), "--summary", t.Root()});
    EXPECT_NE(each.out.find("bytes=15002010 "), std::string::npos) << each.out;
    EXPECT_EQ(each.out.find("hardlink"), std::string::npos) << "the default line is as it was";
    for (const char* threads : {"--threads=1", "--threads=4"}) {
        SCOPED_TRACE(threads);
        auto once = RunProcess({Tool(), "--summary", threads, "--hard-links=once",
                                "--exclude-from=" + patterns, t.Root()});
        EXPECT_EQ(once.exitCode, 0) << once.err;
        EXPECT_NE(once.out.find("bytes=3002010 "), std::string::npos) << once.out;
        EXPECT_NE(once.out.find(" hardlink_bytes=3000000 hardlink_files=1 "), std::string::npos)
            << once.out;

        auto list = RunProcess({Tool(), "--largest=3", "--encoding=utf-8", threads, t.Root()});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        std::vector<std::string> lines;
        // Splits at LF. Text after the last LF would not get into lines.
        for (std::size_t pos = 0, end; (end = list.out.find('\n', pos)) != std::string::npos;
             pos = end + 1) {
            lines.push_back(list.out.substr(pos, end - pos));
        }
        ASSERT_EQ(lines.size(), 3u) << list.out;
        EXPECT_EQ(lines[0], "9,000,000 " + t.Path("c/disk.iso"));
        // a/big and b/big-link have the same size, so the check leaves open which of the two names
        // is listed first.
        EXPECT_TRUE(lines[1].starts_with("3,000,000 " + t.Root() + "/")) << lines[1];

        // Ten files are asked for, but only three are left with the image excluded and the link
        // counted once. Sizes have no separators here, 3000000, where the plain list prints
        // 3,000,000.
        auto csv = RunProcess({Tool(), "--largest=10", "--csv", "--encoding=utf-8",
                               "--exclude=*.iso", "--hard-links=once", threads, t.Root()});
        EXPECT_TRUE(csv.out.starts_with("Size,Path\n3000000,")) << csv.out;
        EXPECT_NE(csv.out.find("\n2000,\"" + t.Path("b/notes,v1.txt") + "\"\n"), std::string::npos)
            << csv.out;
        EXPECT_NE(csv.out.find("\n10," + t.Path("c/=calc") + "\n"), std::string::npos)
            << "a path is no formula: it starts with the folder" << csv.out;
        EXPECT_EQ(csv.out.find("disk.iso"), std::string::npos);
    }
    // The whole of stderr is compared: the message names the pattern file and the reason, without
    // the hint at --help that a usage error brings.
    for (const auto& [file, reason] : {std::pair{t.Path("nope"), "No such file or directory"},
                                       std::pair{t.Path("a"), "is a folder"}}) {
        auto r = RunProcess({Tool(), "--exclude-from=" + file, t.Root()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tamrisk-report: " + file + ": " + reason + "\n");
    }
}

// On Linux each write to /dev/full fails for want of space. The tree is empty and its report
// short, so a buffered writer may meet the error only when it flushes at the end; the exit code
// has to tell of it even then.
TEST(ReportTool, AFullOutputIsAnError) {
    TempTree t;
    ProcessOptions full;
    full.stdoutPath = "/dev/full";
    auto r = RunProcess({Tool(), t.Root()}, full);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// A small tree whose report is known: sizes chosen so that exact and cluster-rounded orders differ.
class ReportToolOutput : public ::testing::Test {
  protected:
    // In all 11 + 30,000 + 5 = 30,016 bytes in five folders, the root included, and 11 + 8 + 1 =
    // 20 clusters of 4 KiB. The tests below take their line counts and sizes from this, so a
    // change here needs a change there.
    void SetUp() override {
        t.Folder("many/sub");
        for (int i = 0; i < 10; ++i) {
            t.File("many/f" + std::to_string(i), 1);  // 10 bytes, 10 clusters
        }
        t.File("many/sub/x", 1);
        t.Folder("big");
        t.File("big/data", 30000);  // 30,000 bytes, 8 clusters of 4 KiB
        // 5C is also the ASCII backslash, so code that looked at the encoded name byte by byte
        // could take half a character for a separator or an escape.
        t.Folder("\xE8\xA1\xA8");   // 表: CP932 95 5C
        t.File("\xE8\xA1\xA8/y", 5);
    }
    // Splits text at CR LF and drops the line ends: "a\r\nb\r\n" gives a and b. A rest without CR
    // LF fails the test but still returns the lines found so far, because ASSERT cannot be used in
    // a function that returns a value.
    std::vector<std::string> Lines(const std::string& out) {
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < out.size()) {
            std::size_t end = out.find("\r\n", pos);
            if (end == std::string::npos) {
                ADD_FAILURE() << "a line without CR LF";
                break;
            }
            lines.push_back(out.substr(pos, end - pos));
            pos = end + 2;
        }
        return lines;
    }
    // gtest makes a new fixture object for each test, so a test may write into its tree without
    // disturbing the others.
    TempTree t;
};

// Lines run depth first: a folder's subfolders come before its next sibling, so sub stands between
// many and big. The options change the order among siblings, the figures and how deep the list
// goes.
TEST_F(ReportToolOutput, TheReportFollowsTheOptions) {
    auto bySize = RunProcess({Tool(), "--encoding=cp932", "--quiet", t.Root() + "/"});
    ASSERT_EQ(bySize.exitCode, 0) << bySize.err;
    auto lines = Lines(bySize.out);
    ASSERT_EQ(lines.size(), 5u) << bySize.out;
    EXPECT_TRUE(lines[0].starts_with("\x81\xA0 " + t.Root() + " "))
        << "the root as given, no slash";
    EXPECT_TRUE(lines[0].ends_with(" BYTES 100.0%"));
    // Clusters by default: many (11 clusters) before big (8 clusters).
    EXPECT_TRUE(lines[1].starts_with("\x84\xA5\x81\xA0 many ")) << lines[1];
    // The prefix tells the place in the tree. many and big share one because a sibling follows
    // them, 表 as the last of its level has another, and sub has that one too, after an extra piece
    // for the level above.
    EXPECT_TRUE(lines[2].starts_with("\x84\xA0\x84\xA4\x81\xA0 sub ")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with("\x84\xA5\x81\xA0 big ")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("\x84\xA4\x81\xA0 \x95\x5C ")) << "CP932 names";

    // Unrounded, big's 30,000 bytes outweigh the 11 of many, so big moves up to the first place
    // below the root.
    auto exact = Lines(RunProcess({Tool(), "--encoding=cp932", "--exact", t.Root()}).out);
    ASSERT_EQ(exact.size(), 5u);
    EXPECT_TRUE(exact[1].starts_with("\x84\xA5\x81\xA0 big ")) << exact[1];
    EXPECT_NE(exact[0].find(" 30,016 BYTES"), std::string::npos) << exact[0];

    auto byName = Lines(RunProcess({Tool(), "--encoding=cp932", "--by-name", t.Root()}).out);
    ASSERT_EQ(byName.size(), 5u);
    EXPECT_NE(byName[1].find(" big "), std::string::npos);
    EXPECT_NE(byName[2].find(" many "), std::string::npos);

    // The percentages now refer to the drive instead of the scanned root, so the root's own line
    // no longer says 100.0%.
    auto drive = Lines(RunProcess({Tool(), "--encoding=cp932", "--base=drive", t.Root()}).out);
    ASSERT_EQ(drive.size(), 5u);
    EXPECT_TRUE(drive[0].ends_with("  0.0%")) << "a few bytes of a whole drive: " << drive[0];

    // The root's mark changes from 81 A0 to 81 A1 when it has subfolders that are not listed.
    auto depth0 = Lines(RunProcess({Tool(), "--encoding=cp932", "--depth=0", t.Root()}).out);
    ASSERT_EQ(depth0.size(), 1u);
    EXPECT_TRUE(depth0[0].starts_with("\x81\xA1 ")) << "the root alone, folded";
    // The number does not fit into 32 bits. It must be neither refused nor cut down to a small
    // depth.
    auto deepest =
        Lines(RunProcess({Tool(), "--encoding=cp932", "--depth=123456789012", t.Root()}).out);
    EXPECT_EQ(deepest.size(), 5u) << "any depth past the deepest level lists every folder";
    auto depth1 = Lines(RunProcess({Tool(), "--encoding=cp932", "--depth=1", t.Root()}).out);
    // The root, many, big and 表 are left; sub is not listed.
    ASSERT_EQ(depth1.size(), 4u);
    EXPECT_TRUE(depth1[1].starts_with("\x84\xA5\x81\xA1 many ")) << "many is folded";
}

TEST_F(ReportToolOutput, EncodingCsvAndOutputFile) {
    auto utf8 = RunProcess({Tool(), "--encoding=utf-8", "--depth=1", t.Root()});
    ASSERT_EQ(utf8.exitCode, 0);
    EXPECT_NE(utf8.out.find("\xE2\x94\x94\xE2\x96\xA1 \xE8\xA1\xA8 "), std::string::npos)
        << utf8.out;
    EXPECT_EQ(utf8.out.find('\r'), std::string::npos) << "UTF-8 lines end in LF";

    auto csv = RunProcess({Tool(), "--encoding=cp932", "--csv", "--exact", t.Root()});
    ASSERT_EQ(csv.exitCode, 0);
    auto rows = Lines(csv.out);
    // The header and five folders. There are two Folder columns because the deepest folder,
    // many/sub, lies two levels below the root.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "Root,Folder1,Folder2,Level,Size,Percentage");
    // The root leaves both folder columns empty and has level 0.
    EXPECT_EQ(rows[1], t.Root() + ",,,0,30016,100.0");
    // 30000 of 30016 is 99.9 percent, padded to the width of 100.0, hence the blank after the
    // comma.
    EXPECT_EQ(rows[2], t.Root() + ",big,,1,30000, 99.9");

    std::string file = t.Path("out.csv");
    auto written = RunProcess({Tool(), "--csv", "--exact", "-o", file, t.Root()});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "");
    std::ifstream in(file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file was written into the scanned tree after its scan: the same rows as stdout's in
    // the file's encoding, the default of -o.
    EXPECT_EQ(content, csv.out);
}

// The encoding a run's text has: CP932 with CR LF (the window's bytes) or UTF-8 with LF, told by
// the name 表 and the line ends; and what it said on stderr.
struct Text {
    // "cp932" or "utf-8"; for text that fits neither, the word neither followed by the whole text.
    std::string encoding;
    std::string err;
};

// A made locale of `charmap` in `folder` (LOCPATH), as glibc's localedef makes it; false where it
// cannot be made.
bool MakeLocale(const std::string& folder, const std::string& name, const std::string& charmap) {
    // localedef's exit code is not looked at; the run of locale below decides. With -c it writes
    // the locale even when it has warnings.
    RunProcess(
        {"timeout", "60", "localedef", "-c", "-i", "ja_JP", "-f", charmap, folder + "/" + name});
    // Asks the C library itself which character set it finds under the new name. If the locale
    // cannot be loaded, the answer is not `charmap` and the function returns false.
    auto check = RunProcess(
        {"env", "LOCPATH=" + folder, "LC_ALL=" + name, "timeout", "10", "locale", "charmap"});
    return check.out == charmap + "\n";
}

class ReportToolLocale : public ReportToolOutput {
  protected:
    // The report of the tree with `args`, in the locale `env` names (LC_ALL=..., LOCPATH=...).
    Text Run(const std::vector<std::string>& env, std::vector<std::string> args) {
        // LANG and LC_CTYPE are dropped so that the locale comes from `env` and not from the
        // environment the tests run in.
        std::vector<std::string> argv{"env", "-u", "LANG", "-u", "LC_CTYPE"};
        argv.insert(argv.end(), env.begin(), env.end());
        argv.push_back(Tool());
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(t.Root());
        auto r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string out = r.out;
        // With -o the text is in the file, and its path has to be the last of `args`. The scanned
        // folder is added to argv only, so args.back() is still that path.
        if (std::find(args.begin(), args.end(), "-o") != args.end()) {
            out = ReadAll(args.back());
        }
        // CP932 needs the encoded name and a CR LF; UTF-8 needs the name, no CR anywhere and a
        // closing LF. A --summary line holds no folder name and so counts as neither, which is why
        // its caller looks at err alone.
        const bool cp932 =
            out.find("\x95\x5C") != std::string::npos && out.find("\r\n") != std::string::npos;
        const bool utf8 = out.find("\xE8\xA1\xA8") != std::string::npos &&
                          out.find('\r') == std::string::npos && out.ends_with('\n');
        return {cp932 && !utf8 ? "cp932" : utf8 && !cp932 ? "utf-8" : "neither: " + out, r.err};
    }
    // Outside the scanned tree, so that a report written here is not counted by the next run.
    TempTree files;
};

// --encoding decides in each row that has it. Without it, -o gives CP932 in both locales, and
// stdout gives UTF-8 for C as well as for C.UTF-8, without a note about the locale.
TEST_F(ReportToolLocale, TextFollowsTheLocaleAndTheFileKeepsTheWindowsBytes) {
    const std::string file = files.Path("report.txt");
    struct Case {
        std::string locale;
        std::vector<std::string> args;
        std::string encoding;
    } cases[] = {
        {"C.UTF-8", {}, "utf-8"},
        {"C.UTF-8", {"--csv"}, "utf-8"},
        {"C", {}, "utf-8"},
        {"C.UTF-8", {"--encoding=cp932"}, "cp932"},
        {"C.UTF-8", {"--csv", "--encoding=cp932"}, "cp932"},
        {"C.UTF-8", {"-o", file}, "cp932"},
        {"C", {"--csv", "-o", file}, "cp932"},
        {"C.UTF-8", {"--encoding=utf-8", "-o", file}, "utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + " " + ::testing::PrintToString(c.args));
        Text text = Run({"LC_ALL=" + c.locale}, c.args);
        EXPECT_EQ(text.encoding, c.encoding);
        EXPECT_EQ(text.err, "");
    }
}

TEST_F(ReportToolLocale, AShiftJisLocaleHasCp932AndAnotherSetANote) {
    TempTree locales;
    if (!MakeLocale(locales.Root(), "ja_JP.SJIS", "SHIFT_JIS") ||
        !MakeLocale(locales.Root(), "ja_JP.EUC-JP", "EUC-JP")) {
        GTEST_SKIP() << "localedef could not make ja_JP.SJIS and ja_JP.EUC-JP (Debian: locales)";
    }
    // glibc's newlocale keeps its copy of LOCPATH to the end (argz): the sanitizer's leak check
    // is told that it is glibc's, not the tool's.
    std::ofstream(locales.Path("lsan.supp")) << "leak:__argz_add_sep\n";
    const std::string path = "LOCPATH=" + locales.Root();
    // print_suppressions=0 keeps the sanitizer from listing the suppressions it used on stderr,
    // which is compared to the letter below.
    const std::string leaks =
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" + locales.Path("lsan.supp");
    EXPECT_EQ(Run({path, leaks, "LC_ALL=ja_JP.SJIS"}, {}).encoding, "cp932");
    EXPECT_EQ(Run({path, leaks, "LC_ALL=ja_JP.SJIS"}, {"--encoding=utf-8"}).encoding, "utf-8");
    Text euc = Run({path, leaks, "LC_ALL=ja_JP.EUC-JP"}, {});
    EXPECT_EQ(euc.encoding, "utf-8");
    EXPECT_EQ(euc.err,
              "tamrisk-report: the locale's character set EUC-JP is neither UTF-8 nor CP932: the "
              "text is UTF-8 (--encoding=utf-8 or --encoding=cp932 says it outright)\n");
    // With the encoding named outright the locale decides nothing, so there is no note.
    EXPECT_EQ(Run({path, leaks, "LC_ALL=ja_JP.EUC-JP"}, {"--encoding=utf-8"}).err, "");
    EXPECT_EQ(Run({path, leaks, "LC_ALL=ja_JP.EUC-JP"}, {"--summary"}).err, "")
        << "no text to encode";
}

}  // namespace
}  // namespace tamrisk
