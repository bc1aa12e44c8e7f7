// The listing of one folder's files: against find on a real folder, its errors, its orderings,
// and its streaming and cancel on the stand-in file system.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "platform/FakeFileSystem.h"
#include "scan/FolderFileOrder.h"
#include "scan/FolderListJob.h"
#include "scan/ScanWorker.h"
#include "support/Capabilities.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::RunProcess;
using testing::TempTree;

// A listing run to its end; the job holds it.
struct Listed {
    std::unique_ptr<FolderListJob> job = std::make_unique<FolderListJob>();
    // This reference points into the object that job owns, so job has to stay declared before it:
    // members are initialized in declaration order. It holds only as long as the job does, which
    // is why the two travel together.
    const FolderListing& listing = job->Listing();
    std::vector<std::uint32_t> order;
};

// Starts the job, waits up to 30 seconds and then takes the row order. A folder that cannot be
// opened still counts as a job that started and ended; the reason is found in the listing's status
// and error, not here. The checks are EXPECTs, so a failure is recorded and the function still
// returns an object to its caller.
std::unique_ptr<Listed> ListNow(const FolderListingRequest& request) {
    auto l = std::make_unique<Listed>();
    std::string why;
    EXPECT_TRUE(l->job->Start(request, &why)) << why;
    EXPECT_TRUE(l->job->WaitFor(30000)) << "the listing did not end";
    l->order = l->job->TakeOrder();
    return l;
}

// The strings in `below` are the path components under the root, one folder name each; left empty,
// the request is for the root itself. The cluster size must stay equal to the 4096 that the tests
// pass to AllocatedSize, or the allocated totals no longer agree.
FolderListingRequest RequestFor(const std::string& root, std::vector<std::string> below = {}) {
    FolderListingRequest request;
    request.root = root;
    request.below = std::move(below);
    request.clusterBytes = 4096;
    return request;
}

// Sets access and modification time alike. AT_SYMLINK_NOFOLLOW makes a link's own time change;
// without it the call would fail on a link whose target does not exist. The ASSERT leaves only
// this helper, and the calling test goes on with the failure recorded.
void SetModified(const std::string& path, std::int64_t sec, long nsec) {
    timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The common form to which both find's output and the listing are reduced, so that two whole maps
// can be compared with one ==. A field added here has to be filled by FindFiles and ListedFiles
// alike.
struct FoundFile {
    std::uint64_t size = 0;
    Timestamp modified;
    FileType type = FileType::kRegular;
    bool operator==(const FoundFile&) const = default;
};

// Takes the letter that find prints for %y. Links are reported as links because find does not
// follow them by default, which matches a listing that shows the link and not its target.
FileType TypeFromFind(char y) {
    switch (y) {
        case 'f':
            return FileType::kRegular;
        case 'l':
            return FileType::kSymlink;
        case 'p':
            return FileType::kFifo;
        case 's':
            return FileType::kSocket;
        case 'c':
            return FileType::kCharDevice;
        case 'b':
            return FileType::kBlockDevice;
        default:
            return FileType::kOther;
    }
}

// What find says the folder's own entries that are not folders are, by name.
std::map<std::string, FoundFile> FindFiles(const std::string& folder) {
    testing::ProcessOptions options;
    options.timeoutMs = 20000;
    // Fields are separated by NUL since a file name may hold a newline, a tab or a space, but
    // never a NUL. The doubled backslash leaves the escape for find to interpret; a real NUL in
    // the argument would end the string early.
    auto r = RunProcess({"find", folder, "-mindepth", "1", "-maxdepth", "1", "!", "-type", "d",
                         "-printf", "%f\\0%s\\0%T@\\0%y\\0"},
                        options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> fields;
    // The format ends every field with a NUL, the last one included, and this loop relies on it:
    // `end` is then always a position inside the output, and `start` lands on its size after the
    // final field.
    for (std::size_t start = 0; start < r.out.size();) {
        std::size_t end = r.out.find('\0', start);
        fields.push_back(r.out.substr(start, end - start));
        start = end + 1;
    }
    std::map<std::string, FoundFile> files;
    // Four fields make one file: name, size, time, type. The bound i + 3 drops an incomplete group
    // at the end instead of reading past the vector.
    for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
        FoundFile f;
        f.size = std::stoull(fields[i + 1]);
        const std::string& t = fields[i + 2];  // seconds '.' ten digits
        const std::size_t dot = t.find('.');
        // Seconds and fraction are read as two integers, because a double cannot hold ten digits
        // before the point and nine after it exactly. From 1700000000.1234567890 come sec
        // 1700000000 and nsec 123456789; the tenth digit is cut off.
        f.modified.sec = std::stoll(t.substr(0, dot));
        f.modified.nsec = static_cast<std::uint32_t>(std::stoul(t.substr(dot + 1, 9)));
        f.type = TypeFromFind(fields[i + 3][0]);
        files[fields[i]] = f;
    }
    return files;
}

// Takes over only entries in the state kListed, so a file that was named but not examined is
// absent from the map. Entries of equal name would merge into one here, which is why the caller
// compares the listing's count as well.
std::map<std::string, FoundFile> ListedFiles(const FolderListing& listing) {
    std::map<std::string, FoundFile> files;
    for (std::size_t i = 0; i < listing.files.size(); ++i) {
        const FolderFile& f = listing.files[i];
        if (f.state == FileState::kListed) {
            files[std::string(listing.Name(f))] = {f.size, f.Modified(), f.type};
        }
    }
    return files;
}

TEST(FolderListing, ListsWhatFindFindsOfAFolderOfHardCases) {
    TempTree t;
    t.File("plain.txt", 10);
    t.File("EMPTY", 0);
    // 5 GiB is 5368709120 bytes, more than 32 bits can hold, so a size cut to 32 bits anywhere on
    // the way would show.
    t.File("sparse.img", 5ull << 30, true);
    // One name is not valid UTF-8 and one holds a newline: names have to pass through as plain
    // bytes. The leading dash, dots and spaces would show a name that was trimmed or taken for
    // something else.
    for (const char* odd : {"with space", "-dash", "..dots", ".hidden", "bad\xff\xfe name",
                            "new\nline", "\xE6\x97\xA5\xE6\x9C\xAC.TXT", " lead", "trail "}) {
        t.File(odd, 3);
    }
    t.Folder("sub/deeper");
    t.File("sub/inside", 1000);
    t.Folder(".subhidden");
    t.Symlink("to-file", "plain.txt");
    t.Symlink("dangling", "nowhere/at/all");
    t.Symlink("to-folder", "sub");
    t.Symlink("self", "self");
    ASSERT_EQ(mkfifo(t.Path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(link(t.Path("plain.txt").c_str(), t.Path("hard").c_str()), 0);
    SetModified(t.Path("EMPTY"), -100000000, 5);  // before the epoch
    SetModified(t.Path("with space"), 1700000000, 123456789);
    // This is past 2147483647, the largest signed 32-bit time, and it belongs to the link itself,
    // whose target does not exist.
    SetModified(t.Path("dangling"), 4102444800, 0);  // 2100

    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        FolderListingRequest request = RequestFor(t.Root());
        request.threads = threads;
        const auto listed = ListNow(request);
        const Listed& l = *listed;
        ASSERT_EQ(l.listing.status, ListingStatus::kListed);
        const auto expected = FindFiles(t.Root());
        // Three ordinary files, nine odd names, four links, the pipe and the hard link make 18.
        // The fixed number guards against both sides being wrong together, for example both empty.
        ASSERT_EQ(expected.size(), 18u);
        EXPECT_EQ(ListedFiles(l.listing), expected);
        EXPECT_EQ(l.listing.totals.count, expected.size());
        EXPECT_EQ(l.listing.folders, 2u) << "sub and .subhidden, not listed";
        EXPECT_EQ(l.listing.notExamined, 0u);
        EXPECT_EQ(l.order.size(), expected.size());
        unsigned __int128 bytes = 0;
        unsigned __int128 alloc = 0;
        std::uint64_t linked = 0;
        // The sums run over names, not inodes: plain.txt and its hard link add their 10 bytes
        // twice, and the listing's totals are expected to do the same.
        for (const auto& [name, f] : expected) {
            bytes += f.size;
            alloc += AllocatedSize(f.size, 4096);
        }
        for (std::size_t i = 0; i < l.listing.files.size(); ++i) {
            const FolderFile& f = l.listing.files[i];
            EXPECT_EQ(l.listing.AllocSize(f), AllocatedSize(f.size, 4096));
            linked += f.linked ? 1 : 0;
        }
        EXPECT_TRUE(l.listing.totals.bytes == bytes);
        EXPECT_TRUE(l.listing.totals.allocBytes == alloc);
        EXPECT_EQ(linked, 2u) << "plain.txt and hard";
        EXPECT_TRUE(l.listing.folderStatKnown);
    }
}

TEST(FolderListing, FoldersThatCannotBeListedSayWhy) {
    TempTree t;
    t.Folder("a/b");
    t.File("a/b/x", 5);
    t.File("a/file", 1);
    t.Symlink("a/link", "b");
    t.Folder("locked");
    t.File("locked/x", 1);
    t.Folder("unsearchable");
    t.File("unsearchable/x", 7);
    t.File("unsearchable/y", 8);
    ASSERT_EQ(chmod(t.Path("locked").c_str(), 0), 0);
    // Mode 0644 on a folder lets its names be read but not its entries be examined, since that
    // needs the search permission. Both modes are changed only now because the files inside had to
    // be created first.
    ASSERT_EQ(chmod(t.Path("unsearchable").c_str(), 0644), 0);
    t.Symlink("root-link", "a");

    testing::DacCapabilitiesDropped dropped;  // root reads every folder; the job's threads inherit
    if (geteuid() == 0) {
        ASSERT_TRUE(dropped.Ok()) << "cannot drop CAP_DAC_OVERRIDE as root";
    }
    // Below the root a link is not followed: a/link leads to a real folder and is still reported
    // as gone, with ENOTDIR. The root itself may be a link, as the last case shows. The folder
    // that can be read but not searched counts as listed, without an error and with no files in
    // its totals.
    const struct {
        const char* name;
        FolderListingRequest request;
        ListingStatus status;
        int error;
        std::uint64_t listed;
    } cases[] = {
        {"missing", RequestFor(t.Root(), {"a", "gone"}), ListingStatus::kGone, ENOENT, 0},
        {"a link now", RequestFor(t.Root(), {"a", "link"}), ListingStatus::kGone, ENOTDIR, 0},
        {"a file now", RequestFor(t.Root(), {"a", "file"}), ListingStatus::kGone, ENOTDIR, 0},
        {"the root gone", RequestFor(t.Path("nothing")), ListingStatus::kGone, ENOENT, 0},
        {"no access", RequestFor(t.Root(), {"locked"}), ListingStatus::kUnreadable, EACCES, 0},
        {"listed, not searchable", RequestFor(t.Root(), {"unsearchable"}), ListingStatus::kListed,
         0, 0},
        {"the root through a link", RequestFor(t.Path("root-link"), {"b"}), ListingStatus::kListed,
         0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto listed = ListNow(c.request);
        const Listed& l = *listed;
        EXPECT_EQ(l.listing.status, c.status);
        EXPECT_EQ(l.listing.error, c.error);
        EXPECT_EQ(l.listing.totals.count, c.listed);
        EXPECT_EQ(l.order.size(), c.listed);
    }
    const auto listed = ListNow(RequestFor(t.Root(), {"unsearchable"}));
    const Listed& unsearchable = *listed;
    EXPECT_EQ(unsearchable.listing.notExamined, 2u) << "named, but not examined";
    // The scan's figures are marked as known, so the answer kUnknown cannot come from them. It has
    // to come from the two files that could not be examined.
    ScannedFiles scanned;
    scanned.known = true;
    EXPECT_EQ(ChangeSinceScan(unsearchable.listing, unsearchable.listing.totals, scanned, {}),
              FolderChange::kUnknown);
}

TEST(FolderListing, AnExtensionIsWhatFollowsTheLastDotUnlessItIsANumber) {
    // The extension keeps its letter case here; folding is left to the ordering. A number means
    // digits only, so 7z counts while 11 does not. Only the last dot is looked at: .bashrc has
    // none but the first, whereas .a.b has a second one and yields b.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a.tar.gz", "gz"}, {"x.MP3", "MP3"}, {"vim.basic", "basic"},
        {"a..b", "b"},      {".bashrc", ""},  {"a.", ""},
        {"...", ""},        {"plain", ""},    {"python3.11", ""},
        {"syslog.1", ""},   {"f.7z", "7z"},   {".a.b", "b"},
    };
    for (const auto& [name, ext] : cases) {
        EXPECT_EQ(ExtensionOf(name), ext) << name;
    }
}

// A listing of hand-made entries, as the walk leaves them.
struct Entry {
    std::string name;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    std::uint32_t nsec = 0;
    FileType type = FileType::kRegular;
};

// Names lie one after another in the listing's name store and a file refers to its own by offset
// and length, so the offset must come from the Append of that same name. Row i of the listing is
// entries[i], which the large ordering test uses to look entries up.
FolderListing MakeListing(const std::vector<Entry>& entries) {
    FolderListing listing;
    listing.clusterBytes = 4096;
    for (const Entry& s : entries) {
        FolderFile f;
        f.nameOffset = listing.names.Append(s.name.data(), s.name.size());
        f.nameLength = static_cast<std::uint32_t>(s.name.size());
        f.size = s.size;
        f.mtime = s.mtime;
        f.mtimeNsec = s.nsec;
        f.type = s.type;
        f.state = FileState::kListed;
        listing.files.push_back(f);
    }
    return listing;
}

// Ordering moves row numbers, not files: OrderFiles rearranges `rows` while the listing stays as
// it is. The names are then read through the ordered rows.
std::vector<std::string> NamesIn(const FolderListing& listing, FileOrder order) {
    std::vector<std::uint32_t> rows;
    AppendListed(listing, 0, listing.files.size(), rows);
    EXPECT_TRUE(OrderFiles(listing, order, rows));
    std::vector<std::string> names;
    for (std::uint32_t i : rows) {
        names.emplace_back(listing.Name(listing.files[i]));
    }
    return names;
}

TEST(FolderFileOrder, ColumnsOrderAsTheyRead) {
    // Position in this table matters, as it decides ties. With clusters of 4096, 4097 bytes take
    // 8192 and 4096 bytes take 4096. An empty file ties with the small ones at one cluster, so by
    // allocated size abcdefgh.longextensioN2 with 0 bytes stands before the 1-byte jpg, in table
    // order. The two long extensions differ only after thirteen equal letters.
    const FolderListing listing = MakeListing({
        {"b.TXT", 100, 5, 0},
        {"a.txt", 4097, 5, 1},
        {"abcdefghij", 4096, -3, 0},
        {"abcdefghi.Longextension", 100, 7, 0},
        {"abcdefgh.longextensioN2", 0, 7, 0},
        {"\xC3\xA9.jpg", 1, 0, 0},
        {"link", 9, 1, 0, FileType::kSymlink},
        {"pipe", 0, 2, 0, FileType::kFifo},
        {"B", 100, 6, 0},
    });
    const struct {
        FileOrder order;
        std::vector<std::string> names;
    } cases[] = {
        // Bytes in order; a name that is another's beginning comes first.
        {{FileColumn::kName, false},
         {"B", "a.txt", "abcdefgh.longextensioN2", "abcdefghi.Longextension", "abcdefghij", "b.TXT",
          "link", "pipe", "\xC3\xA9.jpg"}},
        // Equal sizes keep the listing's order, in both directions.
        {{FileColumn::kSize, true},
         {"a.txt", "abcdefghij", "b.TXT", "abcdefghi.Longextension", "B", "link", "\xC3\xA9.jpg",
          "abcdefgh.longextensioN2", "pipe"}},
        {{FileColumn::kSize, false},
         {"abcdefgh.longextensioN2", "pipe", "\xC3\xA9.jpg", "link", "b.TXT",
          "abcdefghi.Longextension", "B", "abcdefghij", "a.txt"}},
        // Rounded: 4096 and 4097 apart, every small file one cluster.
        {{FileColumn::kAllocSize, true},
         {"a.txt", "b.TXT", "abcdefghij", "abcdefghi.Longextension", "abcdefgh.longextensioN2",
          "\xC3\xA9.jpg", "link", "pipe", "B"}},
        // Before the epoch first; nanoseconds part seconds' ties.
        {{FileColumn::kModified, false},
         {"abcdefghij", "\xC3\xA9.jpg", "link", "pipe", "b.TXT", "a.txt", "B",
          "abcdefghi.Longextension", "abcdefgh.longextensioN2"}},
        // No extension first, then extensions with letters folded (past the key's prefix too),
        // then links, then pipes.
        {{FileColumn::kKind, false},
         {"abcdefghij", "B", "\xC3\xA9.jpg", "abcdefghi.Longextension", "abcdefgh.longextensioN2",
          "b.TXT", "a.txt", "link", "pipe"}},
        {{FileColumn::kKind, true},
         {"pipe", "link", "b.TXT", "a.txt", "abcdefgh.longextensioN2", "abcdefghi.Longextension",
          "\xC3\xA9.jpg", "abcdefghij", "B"}},
    };
    for (const auto& c : cases) {
        // Column times two plus direction gives a different number for every combination, so a
        // failure tells which order it was.
        SCOPED_TRACE(static_cast<int>(c.order.column) * 2 + c.order.descending);
        EXPECT_EQ(NamesIn(listing, c.order), c.names);
    }
}

// The orders again on many entries (the runs are merged), against a plain stable sort.
TEST(FolderFileOrder, ManyEntriesOrderAsAStableSortOrders) {
    // The fixed seed gives the same entries on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    const char letters[] = "aAbB.z\xC3\xA9";
    std::vector<Entry> entries;
    for (int i = 0; i < 100000; ++i) {
        Entry s;
        const int length = 1 + static_cast<int>(rng() % 14);
        for (int k = 0; k < length; ++k) {
            // The size less one leaves out the closing NUL. The last two bytes are drawn
            // independently, so many names are not valid UTF-8 and have to be ordered as bytes.
            s.name += letters[rng() % (sizeof(letters) - 1)];
        }
        // At most 10000 different sizes among 100000 entries force many ties, and without ties an
        // unstable ordering would go unnoticed.
        s.size = rng() % 5 == 0 ? 0 : rng() % 10000;
        // The cast comes before the subtraction because the generator's values are unsigned. The
        // times run from -1000 to 999, on both sides of the epoch.
        s.mtime = static_cast<std::int64_t>(rng() % 2000) - 1000;
        s.nsec = rng() % 3;
        s.type = rng() % 10 == 0 ? FileType::kSymlink : FileType::kRegular;
        entries.push_back(s);
    }
    const FolderListing listing = MakeListing(entries);
    // A link is of its own kind, whatever its name.
    auto folded = [&](std::uint32_t i) {
        std::string ext(entries[i].type == FileType::kRegular ? ExtensionOf(entries[i].name) : "");
        for (char& c : ext) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The first half of the pair puts links after all regular files; the second orders by
        // folded extension, where the empty one comes first.
        return std::make_pair(entries[i].type == FileType::kRegular ? 0 : 1, ext);
    };
    using Less = std::function<bool(std::uint32_t, std::uint32_t)>;
    // These are strict comparisons that leave equal entries equal, so the stable sort settles ties
    // by row number. std::string compares its characters as unsigned bytes, which puts 0xC3 after
    // z.
    const std::pair<FileColumn, Less> columns[] = {
        {FileColumn::kName, [&](auto x, auto y) { return entries[x].name < entries[y].name; }},
        {FileColumn::kSize, [&](auto x, auto y) { return entries[x].size < entries[y].size; }},
        {FileColumn::kAllocSize,
         [&](auto x, auto y) {
             return AllocatedSize(entries[x].size, 4096) < AllocatedSize(entries[y].size, 4096);
         }},
        {FileColumn::kModified,
         [&](auto x, auto y) {
             return std::tie(entries[x].mtime, entries[x].nsec) <
                    std::tie(entries[y].mtime, entries[y].nsec);
         }},
        {FileColumn::kKind, [&](auto x, auto y) { return folded(x) < folded(y); }},
    };
    std::vector<std::uint32_t> all(entries.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    for (const auto& entry : columns) {
        const auto column = entry.first;
        const auto& order = entry.second;
        for (bool descending : {false, true}) {
            SCOPED_TRACE(static_cast<int>(column) * 2 + descending);
            std::vector<std::uint32_t> expected = all;
            std::stable_sort(expected.begin(), expected.end(), [&](auto x, auto y) {
                // Descending swaps the arguments rather than reversing the sorted result.
                // Reversing would turn ties around too, while equal entries are to keep the
                // listing's order in both directions.
                return descending ? order(y, x) : order(x, y);
            });
            std::vector<std::uint32_t> rows = all;
            ASSERT_TRUE(OrderFiles(listing, {column, descending}, rows));
            EXPECT_TRUE(rows == expected);
        }
    }
}

// A stand-in folder of `files` files of sizes 1, 2, 3, ...
std::unique_ptr<FakeFileSystem> MakeFakeFolder(int files) {
    auto fs = std::make_unique<FakeFileSystem>("/fake");
    for (int i = 0; i < files; ++i) {
        // File i has i + 1 bytes, so a size tells which entry it belongs to, and n files total n(n
        // + 1) / 2 bytes.
        fs->AddFile(fs->Root(), "f" + std::to_string(i), static_cast<std::uint64_t>(i) + 1);
    }
    return fs;
}

TEST(FolderListJob, EntriesBelowReadyAreFinalWhileTheRestIsExamined) {
    auto fake = MakeFakeFolder(10000);
    FakeFileSystem& fs = *fake;
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<int> stats{0};
    fs.SetOnStat([&] {
        // fetch_add returns the value before the addition, so it is the 5001st call that is held.
        // The predicate covers a release that comes before the wait as well as spurious wake-ups,
        // and the time limit keeps a failed test from hanging.
        if (stats.fetch_add(1) == 5000) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        }
    });
    FolderListingRequest request = RequestFor("/fake");
    request.fileSystem = &fs;
    // With one thread, holding one call holds the whole examination; other threads would carry on
    // with later entries.
    request.threads = 1;
    // Declared last so that it is destroyed first, while the file system and the variables that
    // the hook refers to still exist.
    FolderListJob job;
    ASSERT_TRUE(job.Start(request));
    std::size_t ready = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Entries become ready in runs, not singly. With the run of 2048 that the cancel test below
    // reckons with, 5000 examined entries contain two complete runs, which is the 4096 awaited
    // here.
    while ((ready = job.Ready()) < 4096 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(ready, 4096u);
    EXPECT_LT(ready, 10000u) << "the entries past the held one are not ready";
    EXPECT_FALSE(job.Ended());
    // This reads the listing while the job is still at work, which is allowed only for entries
    // below Ready(). Their state and size must already be final.
    for (std::size_t i = 0; i < ready; ++i) {
        const FolderFile& f = job.Listing().files[i];
        ASSERT_EQ(f.state, FileState::kListed) << i;
        ASSERT_EQ(f.size, i + 1) << i;
    }
    {
        // The flag changes under the mutex that the waiting hook uses. Otherwise the change could
        // fall between its test of the predicate and its going to sleep, and the notification
        // would be lost.
        std::lock_guard lock(mutex);
        released = true;
    }
    wake.notify_all();
    ASSERT_TRUE(job.WaitFor(10000));
    EXPECT_EQ(job.Ready(), 10000u);
    EXPECT_EQ(job.Listing().totals.count, 10000u);
    EXPECT_TRUE(job.Listing().totals.bytes == 10000u * 10001u / 2);
}

TEST(FolderListJob, ACancelStopsTheNamesAndTheExamination) {
    const int kFiles = 100000;
    for (bool duringNames : {true, false}) {
        SCOPED_TRACE(duringNames ? "while the names are read" : "while entries are examined");
        auto fake = MakeFakeFolder(kFiles);
        FakeFileSystem& fs = *fake;
        // At 100 names a page the folder has 1000 pages, so a cancel on the third leaves nearly
        // all names unread.
        fs.SetPageSize(100);
        FolderListJob job;
        int pages = 0;
        // Atomic because four threads may call the hook at the same time.
        std::atomic<int> stats{0};
        if (duringNames) {
            fs.SetOnReadPage([&](FakeFileSystem::NodeId, int) {
                if (++pages == 3) {
                    job.Cancel();
                }
            });
        } else {
            fs.SetOnStat([&] {
                if (stats.fetch_add(1) == 3000) {
                    job.Cancel();
                }
            });
        }
        FolderListingRequest request = RequestFor("/fake");
        request.fileSystem = &fs;
        request.threads = 4;
        ASSERT_TRUE(job.Start(request));
        ASSERT_TRUE(job.WaitFor(10000));
        EXPECT_EQ(job.Listing().status, ListingStatus::kCancelled);
        EXPECT_TRUE(job.TakeOrder().empty());
        if (duringNames) {
            EXPECT_EQ(pages, 3) << "no page read after the cancel";
            EXPECT_EQ(job.Ready(), 0u);
        } else {
            // Each thread finishes the run it holds.
            EXPECT_LT(stats.load(), 3000 + 4 * 2048 + 1);
            EXPECT_LT(job.Ready(), static_cast<std::size_t>(kFiles));
        }
    }
}

TEST(FolderListJob, ACancelAtAnyMomentEndsTheJob) {
    // Run under the thread sanitizer preset as well: the cancel lands anywhere.
    TempTree t;
    for (int i = 0; i < 20000; ++i) {
        t.File("f" + std::to_string(i), static_cast<std::uint64_t>(i % 7));
    }
    std::mt19937 rng(9);
    for (int i = 0; i < 60; ++i) {
        FolderListingRequest request = RequestFor(t.Root());
        request.threads = 1 + i % 4;
        FolderListJob job;
        ASSERT_TRUE(job.Start(request));
        // Up to 20 milliseconds, so that over 60 runs the cancel meets the job at different
        // stages, with one to four threads.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        // In every third run a reorder is requested just before the cancel, so that the job must
        // also end with such a request outstanding.
        if (i % 3 == 0) {
            job.Reorder({FileColumn::kName, false}, {});
        }
        job.Cancel();
        ASSERT_TRUE(job.WaitFor(10000)) << "run " << i;
        const FolderListing& l = job.Listing();
        // A cancel may arrive after the work is done, so a complete listing is acceptable too.
        // What must not appear is a partial count without the cancelled status.
        EXPECT_TRUE(l.status == ListingStatus::kCancelled || l.totals.count == 20000u);
        // Even after a cancel, entries below Ready() are settled. The decrement inside the
        // condition lets the unsigned index count down to 0 without wrapping, and does nothing
        // when none are ready.
        for (std::size_t k = job.Ready(); k-- > 0;) {
            ASSERT_NE(l.files[k].state, FileState::kPending);
        }
    }
}

TEST(FolderListJob, AReorderHandsOverTheLatestOrderAsked) {
    auto fake = MakeFakeFolder(50000);
    FakeFileSystem& fs = *fake;
    FolderListingRequest request = RequestFor("/fake");
    request.fileSystem = &fs;
    request.order = {FileColumn::kSize, true};
    FolderListJob job;
    ASSERT_TRUE(job.Start(request));
    ASSERT_TRUE(job.WaitFor(10000));
    std::vector<std::uint32_t> rows = job.TakeOrder();
    ASSERT_EQ(rows.size(), 50000u);
    // Row 49999 has 50000 bytes, the largest size in the folder.
    EXPECT_EQ(rows.front(), 49999u) << "the largest first";
    job.Reorder({FileColumn::kName, false}, rows);
    // Asked for before the first reorder has been collected, so this request replaces it and only
    // this result may be handed over.
    job.Reorder({FileColumn::kSize, false}, rows);
    FileOrder order;
    std::vector<std::uint32_t> reordered;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // TakeReordered returns false until a result is there, so it is polled, with a deadline that
    // lets the test fail instead of hanging.
    while (!job.TakeReordered(&order, &reordered) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(order, (FileOrder{FileColumn::kSize, false}));
    ASSERT_EQ(reordered.size(), 50000u);
    // Row 0 has 1 byte and is the smallest. It would come first by name as well, so it is the
    // order checked above that tells the two requests apart.
    EXPECT_EQ(reordered.front(), 0u);
    // Gives a late result of the first request time to turn up before checking that there is none.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(job.TakeReordered(&order, &reordered)) << "the earlier one is not handed over";
}

}  // namespace
}  // namespace tamrisk
