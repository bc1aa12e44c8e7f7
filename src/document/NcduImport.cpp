#include "document/NcduImport.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/JsonCursor.h"
#include "document/ResultNames.h"
#include "platform/FileSystem.h"
#include "scan/FileKinds.h"
#include "scan/LargestFiles.h"
#include "scan/ScanWorker.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

namespace {

// What an entry's info object says, as far as a result needs it.
struct EntryInfo {
    std::string name;
    std::uint64_t asize = 0;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::uint64_t nlink = 0;
    std::uint32_t mtime = kNoTime;  // as a record keeps it; what ncdu -e writes
    bool hasDev = false;
    bool hasIno = false;
    bool hlnkc = false;
    bool readError = false;
    // What `excluded` says: nothing, a folder not entered (another file system), or left out.
    enum class Excluded { kNo, kNotEntered, kLeftOut } excluded = Excluded::kNo;
    std::uint64_t offset = 0;  // where the object began

    void Clear() {
        name.clear();
        asize = dev = ino = nlink = 0;
        mtime = kNoTime;
        hasDev = hasIno = hlnkc = readError = false;
        excluded = Excluded::kNo;
    }
};

// What Tamrisk's export adds to the metadata.
struct TamriskMeta {
    bool hasCluster = false;
    std::uint32_t cluster = 0;
    bool hasGeometry = false;
    DiskGeometry geometry;
    int rootImage = 0;
    bool hasLinks = false;
    bool linksOnce = false;
    bool crossFileSystems = false;
    std::vector<std::string> excludes;
};

struct IdentityHash {
    std::size_t operator()(const FileIdentity& id) const {
        return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

// The count of a file of several links, while links count once: where the walk would meet it
// first. The walk counts a folder's files when it lists the folder, before any of its
// sub-folders; the export lists a folder's entries with each sub-folder's content in between.
// So a link met later in the export still comes first in the walk when it lies in an ancestor
// of the folder that holds the link counted so far; the count then moves up to it.
struct CountedLink {
    std::int32_t record;
    std::uint32_t ordinal;
    std::uint64_t size;
    std::uint64_t allocSize;
    KindKey kind;
};

// Sorts hashes a byte at a time, eight passes with one count of all bytes first: a folder of a
// million entries costs a few milliseconds, not the tens a comparison sort would.
void RadixSort(std::vector<std::size_t>::iterator first, std::vector<std::size_t>::iterator last) {
    const auto n = static_cast<std::size_t>(last - first);
    std::vector<std::size_t> spare(n);
    std::vector<std::array<std::uint32_t, 256>> count(8);
    std::size_t* from = &*first;
    std::size_t* to = spare.data();
    for (std::size_t i = 0; i < n; ++i) {
        for (int b = 0; b < 8; ++b) {
            ++count[static_cast<std::size_t>(b)][(from[i] >> (8 * b)) & 0xff];
        }
    }
    for (int b = 0; b < 8; ++b) {
        std::array<std::uint32_t, 256>& c = count[static_cast<std::size_t>(b)];
        std::uint32_t sum = 0;
        for (std::uint32_t& k : c) {
            sum += std::exchange(k, sum);
        }
        for (std::size_t i = 0; i < n; ++i) {
            to[c[(from[i] >> (8 * b)) & 0xff]++] = from[i];
        }
        std::swap(from, to);
    }
    // An even number of passes: the sorted hashes are back where they began.
}

class NcduReader {
  public:
    NcduReader(JsonCursor& json, const NcduImportOptions& options, LoadedResult& out)
        : m_json(json),
          m_options(options),
          m_out(out),
          m_largest(options.largestFiles, std::less<>()) {}

    void Read() {
        m_json.Expect('[', "the export's opening '['");
        const std::uint64_t versionAt = m_json.Offset();
        const std::uint64_t major = m_json.Unsigned("the format's major version");
        if (major != 1) {
            m_json.FailAt(versionAt, "an export of format version " + std::to_string(major) +
                                         "; this reads version 1");
        }
        m_json.Expect(',', "a ','");
        m_json.Unsigned("the format's minor version");
        m_json.Expect(',', "a ','");
        ReadMetadata();
        m_cluster = m_meta.hasCluster ? m_meta.cluster : m_options.clusterBytes;
        m_out.clusterAssumed = !m_meta.hasCluster;
        m_linksOnce = m_options.hardLinksAsWritten && m_meta.hasLinks ? m_meta.linksOnce
                                                                      : m_options.hardLinksOnce;
        m_json.Expect(',', "a ','");
        if (m_json.Peek() != '[') {
            m_json.Fail("the root is due here, as a folder: an array");
        }
        ReadTree();
        if (m_json.Peek() != ']') {
            m_json.Fail("the export's closing ']' is due here, after the root folder");
        }
        m_json.Consume();
        if (m_json.Peek() >= 0) {
            m_json.Fail("more after the end of the export");
        }
        Finish();
    }

  private:
    void ReadMetadata() {
        m_json.Expect('{', "the metadata, an object,");
        if (m_json.Peek() == '}') {
            m_json.Consume();
            return;
        }
        std::string program;
        std::string version;
        for (;;) {
            m_json.String(m_key, "a key");
            m_json.Expect(':', "a ':'");
            if (m_key == "progname") {
                m_json.String(program, "progname");
            } else if (m_key == "progver") {
                m_json.String(version, "progver");
            } else if (m_key == "timestamp") {
                m_out.info.scanTime = static_cast<std::int64_t>(
                    std::min<std::uint64_t>(m_json.Unsigned("the timestamp"), INT64_MAX));
            } else if (m_key == kNcduTamriskKey) {
                ReadTamriskMeta();
            } else {
                m_json.SkipValue();
            }
            if (!NextMember("the metadata")) {
                break;
            }
        }
        m_out.info.program = version.empty() ? program : program + " " + version;
    }

    // After a member: true when another follows, false at the object's end.
    bool NextMember(const char* what) {
        const int c = m_json.Peek();
        m_json.Consume();
        if (c == ',') {
            return true;
        }
        if (c != '}') {
            m_json.Fail(std::string("a ',' or the end of ") + what + " is due here");
        }
        return false;
    }

    void ReadTamriskMeta() {
        m_json.Expect('{', "Tamrisk's metadata, an object,");
        if (m_json.Peek() == '}') {
            m_json.Consume();
            return;
        }
        int geometryFields = 0;
        for (;;) {
            m_json.String(m_key, "a key");
            m_json.Expect(':', "a ':'");
            ReadTamriskMetaMember(&geometryFields);
            if (!NextMember("Tamrisk's metadata")) {
                break;
            }
        }
        m_meta.hasGeometry = geometryFields == 4;
    }

    std::uint32_t U32(const char* what) {
        const std::uint64_t at = m_json.Offset();
        const std::uint64_t v = m_json.Unsigned(what);
        if (v > 0xffffffff) {
            m_json.FailAt(at, std::string(what) + " is more than 32 bits");
        }
        return static_cast<std::uint32_t>(v);
    }

    // The value of the member named m_key; the geometry's four fields are counted.
    void ReadTamriskMetaMember(int* geometryFields) {
        TamriskMeta& t = m_meta;
        if (m_key == "cluster") {
            t.cluster = U32("the cluster size");
            t.hasCluster = true;
        } else if (m_key == "sectors_per_cluster") {
            t.geometry.sectorsPerCluster = U32("sectors per cluster");
            ++*geometryFields;
        } else if (m_key == "bytes_per_sector") {
            t.geometry.bytesPerSector = U32("bytes per sector");
            ++*geometryFields;
        } else if (m_key == "free_clusters") {
            t.geometry.freeClusters = m_json.Unsigned("free clusters");
            ++*geometryFields;
        } else if (m_key == "total_clusters") {
            t.geometry.totalClusters = m_json.Unsigned("total clusters");
            ++*geometryFields;
        } else if (m_key == "root_image") {
            const std::uint64_t at = m_json.Offset();
            const std::uint64_t image = m_json.Unsigned("the root's image");
            if (image > static_cast<std::uint64_t>(kImageIncompleteFolder)) {
                m_json.FailAt(at, "an image this version does not know");
            }
            t.rootImage = static_cast<int>(image);
        } else if (m_key == "hard_links") {
            const std::uint64_t at = m_json.Offset();
            m_json.String(m_value, "hard_links");
            if (m_value != "each" && m_value != "once") {
                m_json.FailAt(at, "hard_links is neither \"each\" nor \"once\"");
            }
            t.hasLinks = true;
            t.linksOnce = m_value == "once";
        } else if (m_key == "cross_file_systems") {
            t.crossFileSystems = m_json.Boolean("cross_file_systems");
        } else if (m_key == "excludes") {
            ReadStrings(t.excludes, "an exclusion pattern");
        } else {
            m_json.SkipValue();
        }
    }

    void ReadStrings(std::vector<std::string>& out, const char* what) {
        m_json.Expect('[', "a list");
        if (m_json.Peek() == ']') {
            m_json.Consume();
            return;
        }
        for (;;) {
            out.emplace_back();
            m_json.String(out.back(), what);
            const int c = m_json.Peek();
            m_json.Consume();
            if (c == ']') {
                return;
            }
            if (c != ',') {
                m_json.Fail("a ',' or the end of the list is due here");
            }
        }
    }

    // An info object, the first element of a folder's array or an entry of its own.
    void ReadInfo(EntryInfo& e) {
        e.Clear();
        e.offset = m_json.Offset();
        m_json.Expect('{', "an info object");
        bool named = false;
        if (m_json.Peek() == '}') {
            m_json.Fail("an entry without a name");
        }
        for (;;) {
            const InfoKey key = ReadInfoKey();
            m_json.Expect(':', "a ':'");
            named |= key == InfoKey::kName;
            ReadInfoValue(e, key);
            if (!NextMember("an info object")) {
                break;
            }
        }
        if (!named) {
            m_json.FailAt(e.offset, "an entry without a name");
        }
    }

    enum class InfoKey {
        kName,
        kAsize,
        kDsize,
        kDev,
        kIno,
        kNlink,
        kHlnkc,
        kReadError,
        kExcluded,
        kMtime,
        kOther
    };

    // The keys an entry's figures come from, the most frequent first.
    InfoKey ReadInfoKey() {
        static constexpr std::pair<std::string_view, InfoKey> kKeys[] = {
            {"name", InfoKey::kName},         {"asize", InfoKey::kAsize},
            {"dsize", InfoKey::kDsize},       {"ino", InfoKey::kIno},
            {"nlink", InfoKey::kNlink},       {"hlnkc", InfoKey::kHlnkc},
            {"dev", InfoKey::kDev},           {"read_error", InfoKey::kReadError},
            {"excluded", InfoKey::kExcluded}, {"mtime", InfoKey::kMtime},
        };
        m_json.Peek();
        for (const auto& [text, key] : kKeys) {
            if (m_json.TakeKey(text)) {
                return key;
            }
        }
        // Any other key, or one written with escapes.
        m_json.String(m_key, "a key");
        for (const auto& [text, key] : kKeys) {
            if (m_key == text) {
                return key;
            }
        }
        return InfoKey::kOther;
    }

    void ReadInfoValue(EntryInfo& e, InfoKey key) {
        switch (key) {
            case InfoKey::kName:
                m_json.String(e.name, "the name");
                return;
            case InfoKey::kAsize:
                e.asize = m_json.Unsigned("the size");
                return;
            case InfoKey::kDsize:
                m_json.Unsigned("the disk usage");  // the rounding follows the cluster size
                return;
            case InfoKey::kDev:
                e.dev = m_json.Unsigned("the device");
                e.hasDev = true;
                return;
            case InfoKey::kIno:
                e.ino = m_json.Unsigned("the inode");
                e.hasIno = true;
                return;
            case InfoKey::kNlink:
                e.nlink = m_json.Unsigned("the link count");
                return;
            case InfoKey::kHlnkc:
                e.hlnkc = m_json.Boolean("hlnkc");
                return;
            case InfoKey::kReadError:
                e.readError = m_json.Boolean("read_error");
                return;
            case InfoKey::kExcluded:
                ReadExcluded(e);
                return;
            case InfoKey::kMtime:
                e.mtime = StoredTime(static_cast<std::int64_t>(
                    std::min<std::uint64_t>(m_json.Unsigned("the modification time"),
                                            std::numeric_limits<std::int64_t>::max())));
                return;
            case InfoKey::kOther:
                m_json.SkipValue();
                return;
        }
    }

    void ReadExcluded(EntryInfo& e) {
        const int c = m_json.Peek();
        if (c == 't' || c == 'f') {
            e.excluded = m_json.Boolean("excluded") ? EntryInfo::Excluded::kLeftOut
                                                    : EntryInfo::Excluded::kNo;
            return;
        }
        m_json.String(m_value, "excluded");
        // Another file system, a kernel one or a firm link: the scan records such a folder
        // without entering it. Anything else (a pattern) it leaves out.
        e.excluded = m_value == "otherfs" || m_value == "kernfs" || m_value == "frmlnk"
                         ? EntryInfo::Excluded::kNotEntered
                         : EntryInfo::Excluded::kLeftOut;
    }

    // A folder that is open: what has been found in it so far.
    struct Open {
        std::int32_t record;
        std::uint64_t dev;
        ByteTotals subtree;      // files of the folder and of its finished sub-folders
        std::int64_t files = 0;  // its own
        std::uint32_t ordinal = 0;
        std::uint32_t ownNewest = kNoTime;
        std::uint32_t newest = kNoTime;  // of its own files and its finished sub-folders
        bool incomplete = false;
        std::size_t namesFrom = 0;  // its entries' names, hashed, in m_names from here on
        std::uint64_t offset = 0;   // where it began
    };

    void ReadTree() {
        m_json.Consume();
        ReadInfo(m_entry);
        OpenFolder(m_entry);
        while (!m_open.empty()) {
            const int c = m_json.Peek();
            if (c == ']') {
                m_json.Consume();
                CloseFolder();
                continue;
            }
            if (c != ',') {
                m_json.Fail(c < 0 ? "the content ends within a folder"
                                  : "a ',' or the end of the folder is due here");
            }
            m_json.Consume();
            const int next = m_json.Peek();
            if (next == '[') {
                m_json.Consume();
                if (m_json.Peek() != '{') {
                    m_json.Fail("a folder's info object is due first in its array");
                }
                ReadInfo(m_entry);
                NoteName(m_entry);
                OpenFolder(m_entry);
            } else if (next == '{') {
                ReadInfo(m_entry);
                NoteName(m_entry);
                AddEntry(m_entry);
            } else {
                m_json.Fail("an entry is due here: an object, or a folder's array");
            }
        }
    }

    // Every entry's name goes into its folder's list, to find two of one name when it closes.
    void NoteName(const EntryInfo& e) {
        if (const char* wrong = EntryNameFault(e.name)) {
            m_json.FailAt(e.offset, wrong);
        }
        Open& o = m_open.back();
        // A hash of 64 bits stands for the name: two names alike in it would take some 4 billion
        // entries in one folder to be likely. The few entries of most folders are compared as
        // they come; a folder of more has its hashes sorted when it closes.
        const std::size_t hash = std::hash<std::string_view>()(e.name);
        const auto first = m_names.begin() + static_cast<std::ptrdiff_t>(o.namesFrom);
        if (m_names.size() - o.namesFrom <= kFewEntries &&
            std::find(first, m_names.end(), hash) != m_names.end()) {
            m_json.FailAt(e.offset, "an entry with the name of another entry of its folder");
        }
        m_names.push_back(hash);
        ++m_open.back().ordinal;
    }

    void OpenFolder(const EntryInfo& e) {
        FolderArray& folders = m_out.result.m_folders;
        if (folders.size() >= 0x7ffffffe) {
            m_json.FailAt(e.offset, "too many folders");
        }
        std::string_view name = e.name;
        std::int32_t parent = -1;
        TreeItem parentItem = TreeItem::kNone;
        std::uint64_t dev = e.dev;
        if (m_open.empty()) {
            if (const char* wrong = RootNameFault(name)) {
                m_json.FailAt(e.offset, wrong);
            }
            // The path as chosen, without a trailing separator, as the scan keeps it.
            while (name.size() > 1 && name.back() == '/') {
                name.remove_suffix(1);
            }
        } else {
            const Open& up = m_open.back();
            parent = up.record;
            parentItem = folders[static_cast<std::size_t>(parent)].hItem;
            dev = e.hasDev ? e.dev : up.dev;
        }
        const auto level = static_cast<std::int32_t>(m_open.size());
        FolderInfo& r = folders.AppendStored(folders.Names().StoreTerminated(name), level, parent);
        r.hItem = m_out.tree.InsertItem(r.strName, parentItem);
        m_out.tree.SetItemData(r.hItem, static_cast<ItemData>(r.hItem));
        Open open;
        open.record = static_cast<std::int32_t>(folders.size() - 1);
        open.dev = dev;
        open.incomplete = e.readError;
        open.namesFrom = m_names.size();
        open.offset = e.offset;
        m_open.push_back(open);
    }

    void CloseFolder() {
        Open& o = m_open.back();
        CheckNames(o);
        FolderInfo& r = m_out.result.m_folders[static_cast<std::size_t>(o.record)];
        r.dSize = static_cast<double>(o.subtree.bytes);
        r.dAllocSize = static_cast<double>(o.subtree.allocBytes);
        r.nFiles = FolderInfo::OwnFiles(static_cast<std::uint64_t>(o.files));
        r.nOwnNewest = o.ownNewest;
        r.nNewest = std::max(o.ownNewest, o.newest);
        const std::uint32_t newest = r.nNewest;
        if (o.subtree.bytes >= kExactDoubles || o.subtree.allocBytes >= kExactDoubles) {
            m_wide.emplace(o.record, o.subtree);
        }
        if (o.incomplete) {
            m_out.tree.SetItemImage(r.hItem, kImageIncompleteFolder, kImageIncompleteFolder);
        }
        const ByteTotals subtree = o.subtree;
        m_open.pop_back();
        if (!m_open.empty()) {
            m_open.back().subtree.Add(subtree);
            m_open.back().newest = std::max(m_open.back().newest, newest);
        }
    }

    // Two entries of one folder with one name: found by their hashes when the folder closes.
    // Two entries of one name in a folder of many, found by their sorted hashes when it closes.
    void CheckNames(const Open& o) {
        const auto first = m_names.begin() + static_cast<std::ptrdiff_t>(o.namesFrom);
        if (m_names.size() - o.namesFrom > kFewEntries + 1) {
            if (m_names.end() - first >= 65536) {
                RadixSort(first, m_names.end());
            } else {
                std::sort(first, m_names.end());
            }
            if (std::adjacent_find(first, m_names.end()) != m_names.end()) {
                m_json.FailAt(o.offset, "two entries of one name in the folder " +
                                            m_out.result.m_folders.PathOf(
                                                static_cast<std::size_t>(o.record)));
            }
        }
        m_names.erase(first, m_names.end());
    }

    void AddEntry(const EntryInfo& e) {
        if (e.excluded == EntryInfo::Excluded::kNotEntered) {
            OpenFolder(e);
            m_open.back().incomplete = false;
            CloseFolder();
            return;
        }
        if (e.excluded == EntryInfo::Excluded::kLeftOut) {
            return;
        }
        Open& o = m_open.back();
        if (e.readError) {
            o.incomplete = true;  // a file that could not be examined is not counted
            return;
        }
        // As the walk: every link is as old as its file, wherever it counts.
        o.ownNewest = std::max(o.ownNewest, e.mtime);
        const std::uint64_t alloc = AllocatedSize(e.asize, m_cluster);
        const bool linked = e.hasIno && (e.nlink > 1 || e.hlnkc);
        if (m_linksOnce && linked &&
            !CountsLinkedFile(FileIdentity{e.hasDev ? e.dev : o.dev, e.ino}, e, alloc)) {
            return;
        }
        CountFile(o, e.asize, alloc, o.ordinal - 1, e.name);
    }

    void CountFile(Open& o, std::uint64_t size, std::uint64_t alloc, std::uint32_t ordinal,
                   std::string_view name) {
        o.subtree.bytes += size;
        o.subtree.allocBytes += alloc;
        ++o.files;
        ++m_files;
        m_kinds.AddFile(name, size, alloc);
        if (m_largest.Wants(size)) {
            m_largest.Offer(size, alloc, static_cast<std::uintptr_t>(o.record), ordinal, name);
        }
    }

    bool CountsLinkedFile(const FileIdentity& id, const EntryInfo& e, std::uint64_t alloc) {
        Open& o = m_open.back();
        const CountedLink here{o.record, o.ordinal - 1, e.asize, alloc, KindKey::Of(e.name)};
        auto [it, first] = m_links.try_emplace(id, here);
        if (first) {
            return true;
        }
        CountedLink& counted = it->second;
        if (counted.record <= o.record) {
            // Met before in the walk's order too: this link is the one not counted again.
            m_out.result.hardLinkBytes += e.asize;
            ++m_out.result.hardLinkFiles;
            return false;
        }
        MoveLinkCount(counted, o, e, alloc);
        counted = here;
        return false;
    }

    // The link counted so far lies below the open folder `o`, in folders already closed; the
    // walk counts the one in `o` instead.
    void MoveLinkCount(const CountedLink& was, Open& o, const EntryInfo& e, std::uint64_t alloc) {
        FolderArray& folders = m_out.result.m_folders;
        for (std::int32_t r = was.record; r != o.record;
             r = folders[static_cast<std::size_t>(r)].nParent) {
            FolderInfo& f = folders[static_cast<std::size_t>(r)];
            auto wide = m_wide.find(r);
            if (wide != m_wide.end()) {
                wide->second.bytes -= was.size;
                wide->second.allocBytes -= was.allocSize;
                f.dSize = static_cast<double>(wide->second.bytes);
                f.dAllocSize = static_cast<double>(wide->second.allocBytes);
            } else {
                // Below 2^53 a double holds every whole number: the difference is exact.
                f.dSize -= static_cast<double>(was.size);
                f.dAllocSize -= static_cast<double>(was.allocSize);
            }
            if (r == was.record && f.nFiles != FolderInfo::kManyFiles && f.nFiles > 0) {
                --f.nFiles;
            }
        }
        // The open folder's subtree holds the file either way; its own files gain it.
        o.subtree.bytes += e.asize;
        o.subtree.allocBytes += alloc;
        o.subtree.bytes -= was.size;
        o.subtree.allocBytes -= was.allocSize;
        ++o.files;
        m_kinds.Remove(was.kind, was.size, was.allocSize);
        m_kinds.AddFile(e.name, e.asize, alloc);
        m_out.result.hardLinkBytes += was.size;
        ++m_out.result.hardLinkFiles;
        if (m_options.largestFiles != 0) {
            DropLargest(was);
        }
        if (m_largest.Wants(e.asize)) {
            m_largest.Offer(e.asize, alloc, static_cast<std::uintptr_t>(o.record), o.ordinal - 1,
                            e.name);
        }
    }

    // Takes a file that no longer counts out of the largest files.
    void DropLargest(const CountedLink& was) {
        std::vector<FileCandidate> kept = std::move(m_largest.Kept());
        LargestFiles<std::less<>> rebuilt(m_options.largestFiles, std::less<>());
        for (FileCandidate& c : kept) {
            if (c.folder != static_cast<std::uintptr_t>(was.record) || c.ordinal != was.ordinal) {
                rebuilt.Offer(c.size, c.allocSize, c.folder, c.ordinal, c.name);
            }
        }
        m_largest = std::move(rebuilt);
    }

    void Finish() {
        ScanResult& r = m_out.result;
        TreeCtrl& tree = m_out.tree;
        const FolderArray& folders = r.m_folders;
        r.m_nFiles = m_files;
        r.kinds = m_kinds.Finish();
        r.m_nFolders = static_cast<std::int64_t>(folders.size()) - 1;
        r.m_nBytesPerCluster = m_cluster;
        r.scanTime = m_out.info.scanTime;
        r.options.hardLinksOnce = m_linksOnce;
        r.options.largestFiles = m_options.largestFiles;
        r.options.crossFileSystems = m_meta.crossFileSystems;
        r.options.excludes = ExcludeRules(m_meta.excludes);
        if (m_meta.hasGeometry) {
            const DiskGeometry& g = m_meta.geometry;
            r.geometry = g;
            r.geometryKnown = true;
            const std::uint32_t driveCluster = g.ClusterBytes();
            const std::uint64_t used =
                g.totalClusters > g.freeClusters ? g.totalClusters - g.freeClusters : 0;
            r.m_dCapacity = static_cast<double>(g.totalClusters) * driveCluster;
            r.m_dScanCapacity = r.m_dCapacity;
            r.m_dUsed = static_cast<double>(used) * driveCluster;
        }
        const TreeItem root = folders[0].hItem;
        if (tree.GetItemImage(root) != kImageIncompleteFolder) {
            tree.SetItemImage(root, m_meta.rootImage, m_meta.rootImage);
        }
        // As the scan leaves it: the root open on its first level.
        tree.ExpandItem(root, TreeCtrl::Expand::kExpand);
        for (std::size_t i = 0; i < folders.size(); ++i) {
            if (tree.GetItemImage(folders[i].hItem) == kImageIncompleteFolder) {
                r.unreadable.push_back(folders.PathOf(i));
            }
        }
        m_largest.MoveRankedInto(r.largestFiles);
        m_out.info.rootPath = std::string(folders[0].strName);
        tree.BuildIndex();
    }

    static constexpr WideBytes kExactDoubles = WideBytes{1} << 53;
    static constexpr std::size_t kFewEntries = 16;

    JsonCursor& m_json;
    const NcduImportOptions& m_options;
    LoadedResult& m_out;
    TamriskMeta m_meta;
    std::uint32_t m_cluster = 0;
    bool m_linksOnce = false;
    std::string m_key;
    std::string m_value;
    EntryInfo m_entry;
    std::vector<Open> m_open;
    std::vector<std::size_t> m_names;  // hashes of the names of the open folders' entries
    std::int64_t m_files = 0;
    LargestFiles<std::less<>> m_largest;
    KindTally m_kinds;
    std::unordered_map<FileIdentity, CountedLink, IdentityHash> m_links;
    // Folders closed with totals a double does not hold exactly, for a link count that moves.
    std::unordered_map<std::int32_t, ByteTotals> m_wide;
};

}  // namespace

bool ReadNcduJson(ByteSource& source, const NcduImportOptions& options, LoadedResult* out,
                  InputFault* fault) {
    return CatchInputFaults(
        [&] {
            RawInput raw(source);
            const Compression compression = SniffCompression(raw.Peek(4));
            ContentStream stream(raw, compression, ContentStream::Limits());
            ContentFeed feed(stream, source);
            JsonCursor json(feed.Pieces(), options.cancel);
            LoadedResult loaded;
            NcduReader reader(json, options, loaded);
            reader.Read();
            *out = std::move(loaded);
        },
        fault);
}

}  // namespace tamrisk
