// tamrisk-report's --newest and --kinds, end to end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "cli/ReportTool.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::RunProcess;
using testing::TempTree;
using testing::Tool;

// Every test gets a fresh tree with fixed sizes and times. The time zone belongs to the whole
// process and is inherited by the tool, so it is set before each test and put back after it.
class NewestAndKinds : public ::testing::Test {
  protected:
    void SetUp() override {
        // Nine hours east of UTC, in the POSIX form that needs no zone files: the times must be
        // local ones.
        const char* tz = std::getenv("TZ");
        // Copied, since setenv may invalidate the pointer. The optional keeps an unset TZ apart
        // from an empty one.
        m_tz = tz ? std::optional<std::string>(tz) : std::nullopt;
        // POSIX counts the offset westwards, so -9 means nine hours ahead: 22:13:20 UTC becomes
        // 07:13:20 the next day.
        setenv("TZ", "JST-9", 1);
        t.File("a/photo.JPG", 5000);
        Touch("a/photo.JPG", 1700000000);  // 2023-11-14 22:13:20 UTC
        t.File("a/b/old.jpg", 300);
        Touch("a/b/old.jpg", 1000000000);  // 2001-09-09 01:46:40 UTC
        t.File("c/z.tar.gz", 10);
        Touch("c/z.tar.gz", 1600000000);  // 2020-09-13 12:26:40 UTC
        t.File("README", 100);
        Touch("README", 1500000000);
        t.Folder("empty");
    }
    void TearDown() override {
        if (m_tz) {
            setenv("TZ", m_tz->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }
    // Sets access and modification time alike. It must follow File, since writing the file would
    // renew its time.
    void Touch(const std::string& relative, time_t seconds) const {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, t.Path(relative).c_str(), times, 0), 0);
    }
    // Sorting by name fixes the order of the folders, so reports can be compared as text. The exit
    // code is checked here; only standard output is returned.
    std::string Run(std::vector<std::string> args, int exitCode = 0) const {
        args.insert(args.begin(), {Tool(), "--quiet", "--encoding=utf-8", "--by-name"});
        auto r = RunProcess(args);
        EXPECT_EQ(r.exitCode, exitCode) << r.err;
        return r.out;
    }

    TempTree t;
    std::optional<std::string> m_tz;
};

TEST_F(NewestAndKinds, NewestEndsEachLineAndLeavesTheRestAsItWas) {
    const std::string report = Run({"--newest", t.Root()});
    // A folder's time covers everything below it: the root's own README is older, so the root
    // shows the time of a/photo.JPG.
    const std::string lines[] = {
        " 2023-11-15 07:13:20",  // the root
        " 2023-11-15 07:13:20",  // a
        " 2001-09-09 10:46:40",  // a/b
        " 2020-09-13 21:26:40",  // c
        "",                      // empty: no file, no time
    };
    std::size_t at = 0;
    for (const std::string& end : lines) {
        const std::size_t eol = report.find("\n", at);
        ASSERT_NE(eol, std::string::npos) << report;
        const std::string line = report.substr(at, eol - at);
        EXPECT_TRUE(line.ends_with("%" + end)) << line;
        at = eol + 1;
    }
    // Nothing may follow the five lines.
    EXPECT_EQ(at, report.size());
    const std::regex time(" \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n");
    EXPECT_EQ(std::regex_replace(report, time, "\n"), Run({t.Root()}))
        << "without the times, the report is the default one byte for byte";

    const std::string csv = Run({"--newest", "--csv", t.Root()});
    EXPECT_TRUE(csv.starts_with("Root,Folder1,Folder2,Level,Size,Percentage,Newest\n")) << csv;
    // The 300 bytes take one 4,096-byte cluster of the 20,480 in all, which is 20.0%.
    EXPECT_NE(csv.find(",a,b,2,4096, 20.0,2001-09-09 10:46:40\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",empty,,1,0,  0.0,\n"), std::string::npos) << csv;
    // The group is optional so that the empty folder's bare comma goes too, along with the
    // header's cell.
    const std::regex cell(",(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d|Newest)?\n");
    EXPECT_EQ(std::regex_replace(csv, cell, "\n"), Run({"--csv", t.Root()}));
}

TEST_F(NewestAndKinds, KindsAsTextAndCsvFromAScanAndFromItsSavedFile) {
    // Rounded up to 4 KiB clusters: the JPG files take 8 KiB and 4 KiB.
    struct stat st;
    ASSERT_EQ(stat(t.Path("a/photo.JPG").c_str(), &st), 0);
    if (st.st_blksize != 4096) {
        GTEST_SKIP() << "the temporary folder's clusters are not 4 KiB";
    }
    // JPG and jpg count as one kind: 8,192 + 4,096 = 12,288 of 20,480 bytes, 60.0%. Of "tar.gz"
    // only the last part counts.
    const std::string text =
        "jpg            2 FILES 12,288 BYTES  60.0%\n"
        "gz             1 FILES  4,096 BYTES  20.0%\n"
        "（拡張子なし） 1 FILES  4,096 BYTES  20.0%\n";
    EXPECT_EQ(Run({"--kinds", t.Root()}), text);
    // Real sizes now: 5,000 + 300 of 5,410 bytes is 98.0%. The gz row stays ahead of the larger
    // one below it, so the rows are not ordered by these sizes.
    const std::string csv =
        "Kind,Files,Size,Percentage\n"
        "jpg,2,5300, 98.0\n"
        "gz,1,10,  0.2\n"
        "（拡張子なし）,1,100,  1.8\n";
    EXPECT_EQ(Run({"--kinds", "--csv", "--exact", t.Root()}), csv);

    // A tree of its own, so that the saved file does not turn up in later scans of the first one.
    TempTree files;
    const std::string saved = files.Path("scan.tms");
    Run({"--save=" + saved, t.Root()});
    EXPECT_EQ(Run({"--kinds", "--open=" + saved}), text);
    EXPECT_EQ(Run({"--newest", "--open=" + saved}), Run({"--newest", t.Root()}));
}

TEST_F(NewestAndKinds, WhatTheyDoNotGoWith) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--kinds", "--largest=3"},
                                               {"--kinds", "--summary"},
                                               {"--newest", "--largest=3"},
                                               {"--newest", "--kinds"},
                                               {"--kinds", "--compare=" + t.Path("README")}}) {
        std::vector<std::string> argv = args;
        // A folder is named as in a valid call, so the run does not fail for want of one. Exit
        // code 2 and no output are expected for each pair.
        argv.push_back(t.Root());
        EXPECT_EQ(Run(argv, 2), "") << args[0] << " " << args[1];
    }
}

}  // namespace
}  // namespace tamrisk
