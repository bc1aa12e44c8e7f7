// A folder's files listed from the disk next to what the scan's result holds of them: equal when
// nothing changed, whatever the scan's options, and told apart when the folder changed since.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "document/FolderFilesOf.h"
#include "document/TamriskDoc.h"
#include "scan/FolderListJob.h"
#include "support/Capabilities.h"
#include "support/DocScan.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ScanIntoDoc;
using testing::TempTree;

// Hands back the job and not its listing, so that a reference taken from Listing() has a living
// owner for as long as the caller keeps the job.
std::unique_ptr<FolderListJob> ListNow(const FolderListingRequest& request) {
    auto job = std::make_unique<FolderListJob>();
    EXPECT_TRUE(job->Start(request));
    EXPECT_TRUE(job->WaitFor(30000)) << "the listing did not end";
    return job;
}

// Lists the folder of record `index` as the disk has it now and weighs that against the result's
// figures. An empty `scannedAt` leaves only the figures to decide.
FolderChange ChangeOf(const CTamriskDoc& doc, int index, Timestamp scannedAt) {
    const ResultFolderFiles files = FolderFilesOf(doc, index, scannedAt);
    const auto job = ListNow(files.request);
    const FolderListing& listing = job->Listing();
    return ChangeSinceScan(listing, listing.totals, files.scanned, files.scannedAt);
}

// Index of the first record with this name, or -1. Records below the root hold bare names, so
// callers must ask for a name that occurs once in their tree.
int RecordNamed(const CTamriskDoc& doc, std::string_view name) {
    for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
        if (doc.m_folders[i].strName == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Folders with files of many sizes, links inside a folder and across folders, symbolic links and
// names the patterns below match.
void MakeTree(const TempTree& t) {
    // The fixed seed gives the same tree on every run.
    std::mt19937 rng(3);
    std::vector<std::string> folders{""};
    for (int i = 0; i < 40; ++i) {
        // d0 has only the root to choose from, but d1 may land in the root or in d0. The link into
        // d1 below and the pattern /d1/f0.dat expect it at the top, so another seed may break
        // them.
        const std::string& parent = folders[rng() % folders.size()];
        folders.push_back(parent + (parent.empty() ? "" : "/") + "d" + std::to_string(i));
        t.Folder(folders.back());
    }
    for (const std::string& f : folders) {
        const std::string at = f.empty() ? "" : f + "/";
        for (int k = 0; k < static_cast<int>(rng() % 6); ++k) {
            t.File(at + "f" + std::to_string(k) + (k % 2 ? ".log" : ".dat"),
                   rng() % 3 == 0 ? 0 : rng() % 20000);
        }
        // The target is missing where a folder got no files, which a symbolic link allows.
        t.Symlink(at + "link", "f0.dat");
    }
    // One file under three names, two in d0 and one in d1, so that links meet both within a folder
    // and across folders.
    t.File("d0/shared", 5000);
    ASSERT_EQ(link(t.Path("d0/shared").c_str(), t.Path("d0/shared-again").c_str()), 0);
    ASSERT_EQ(link(t.Path("d0/shared").c_str(), t.Path("d1/shared-elsewhere").c_str()), 0);
}

TEST(FolderFilesOf, ListedFilesAddUpAsTheScanCountedThemInEveryFolder) {
    TempTree t;
    MakeTree(t);
    ScanOptions excluding;
    excluding.excludes = ExcludeRules({"*.log", "/d1/f0.dat", "link"});
    ScanOptions linksOnce;
    linksOnce.hardLinksOnce = true;
    const struct {
        const char* name;
        ScanOptions options;
    } cases[] = {{"every entry", {}}, {"with exclusions", excluding}, {"links once", linksOnce}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTamriskDoc doc;
        ScanIntoDoc(doc, t.Root(), c.options);
        // The root and its 40 folders. The patterns match only files and symbolic links, so the
        // number is the same in all three cases.
        ASSERT_EQ(doc.m_folders.size(), 41u);
        for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
            SCOPED_TRACE(doc.m_folders.PathOf(i));
            const ResultFolderFiles files = FolderFilesOf(doc, static_cast<int>(i), {});
            EXPECT_EQ(files.request.Path(), doc.m_folders.PathOf(i));
            const auto job = ListNow(files.request);
            const FolderListing& listing = job->Listing();
            ASSERT_EQ(listing.status, ListingStatus::kListed);
            EXPECT_EQ(ChangeSinceScan(listing, listing.totals, files.scanned, {}),
                      FolderChange::kSame);
            // With links counted once, a folder's figures depend on whether the scan had already
            // met the shared file elsewhere. A listing of one folder cannot know that, so there
            // only kSame is required.
            if (!c.options.hardLinksOnce) {
                // Exactly the scan's own figures, not only within its bounds.
                EXPECT_EQ(static_cast<double>(listing.totals.bytes), files.scanned.bytes);
                EXPECT_EQ(static_cast<double>(listing.totals.allocBytes), files.scanned.allocBytes);
                EXPECT_EQ(listing.totals.count, files.scanned.files);
            }
        }
    }
}

TEST(FolderFilesOf, AChangeSinceTheScanIsTold) {
    using Change = std::function<void(const TempTree&)>;
    const struct {
        const char* name;
        Change change;
        FolderChange expected;
    } cases[] = {
        {"nothing", [](const TempTree&) {}, FolderChange::kSame},
        {"a file added", [](const TempTree& t) { t.File("a/new", 1); }, FolderChange::kFilesDiffer},
        {"a file removed", [](const TempTree& t) { unlink(t.Path("a/one").c_str()); },
         FolderChange::kFilesDiffer},
        // The folder's own time does not move when a file in it grows.
        {"a file grown in place",
         [](const TempTree& t) { ASSERT_EQ(truncate(t.Path("a/one").c_str(), 5000), 0); },
         FolderChange::kFilesDiffer},
        {"a file renamed",
         [](const TempTree& t) {
             // A rename keeps the count and the sizes and moves only the folder's own time, hence
             // kModified and not kFilesDiffer.
             ASSERT_EQ(rename(t.Path("a/one").c_str(), t.Path("a/uno").c_str()), 0);
         },
         FolderChange::kModified},
        {"a folder made beside the files", [](const TempTree& t) { t.Folder("a/newdir"); },
         FolderChange::kModified},
        {"a file below changed", [](const TempTree& t) { t.File("a/b/new", 100); },
         FolderChange::kSame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree t;
        t.File("a/one", 100);
        t.File("a/two", 200);
        t.Folder("a/b");
        // Taken after the tree is built, so that building it does not pass for a change, and
        // before the scan, so that whatever happens from then on is later than this time.
        const Timestamp scannedAt = TimestampNow();
        CTamriskDoc doc;
        ScanIntoDoc(doc, t.Root());
        // Past the coarse clock's tick that stamps the folder's changes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(t);
        const int a = RecordNamed(doc, "a");
        ASSERT_GE(a, 0);
        EXPECT_EQ(ChangeOf(doc, a, scannedAt), c.expected);
        if (c.expected == FolderChange::kModified) {
            EXPECT_EQ(ChangeOf(doc, a, {}), FolderChange::kSame)
                << "without the time of the figures, only the figures tell";
        }
    }
}

TEST(FolderFilesOf, WhereTheScanDidNotLookTheResultCannotTell) {
    TempTree t;
    t.File("locked/x", 10);
    t.Folder("mnt");
    ASSERT_EQ(chmod(t.Path("locked").c_str(), 0), 0);
    CTamriskDoc doc;
    {
        // Root would read a folder of mode 0 all the same, so the scan runs without the
        // capabilities that allow it. Only root has to prove the drop worked, as the mode alone
        // stops an ordinary owner.
        testing::DacCapabilitiesDropped dropped;
        if (geteuid() == 0) {
            ASSERT_TRUE(dropped.Ok()) << "cannot drop CAP_DAC_OVERRIDE as root";
        }
        ScanIntoDoc(doc, t.Root());
    }
    // Readable again, so the listing itself succeeds and the answer rests on what the scan could
    // not see.
    ASSERT_EQ(chmod(t.Path("locked").c_str(), 0755), 0);
    // Its one file differs from the nothing the scan could read, but the scan never saw it.
    EXPECT_EQ(ChangeOf(doc, RecordNamed(doc, "locked"), {}), FolderChange::kUnknown);

    // Mounting needs rights the test may lack. The skip comes after the check of the locked
    // folder, which has run by then.
    testing::ScopedMount tmpfs(t.Path("mnt"), "size=1m");
    if (!tmpfs.Ok()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(tmpfs.Error());
    }
    // Written after the mount, so the file lies on the tmpfs and not in the folder beneath it.
    t.File("mnt/inside", 4);
    ScanIntoDoc(doc, t.Root());
    EXPECT_EQ(ChangeOf(doc, RecordNamed(doc, "mnt"), {}), FolderChange::kNotScanned);
    // The same folder is compared twice: a scan that stays on its file system leaves it
    // kNotScanned, and one that crosses over has figures for it that match.
    ScanOptions crossing;
    crossing.crossFileSystems = true;
    ScanIntoDoc(doc, t.Root(), crossing);
    EXPECT_EQ(ChangeOf(doc, RecordNamed(doc, "mnt"), {}), FolderChange::kSame);
}

}  // namespace
}  // namespace tamrisk
