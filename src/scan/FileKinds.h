#pragma once

// The kinds of files a scan found: bytes and files per file-name extension.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tamrisk {

// A file's kind: the extension of its name as ExtensionOf finds it, with ASCII letters folded
// to lower case, packed into 16 bytes so that a walk keys its table without allocating. An
// extension longer than kLongest bytes is no kind of its own: it counts among the rest.
struct KindKey {
    static constexpr std::size_t kLongest = 15;

    std::uint64_t lo = 0;
    std::uint64_t hi = 0;

    // The key of a file named `name`; None() when the name has no extension.
    static KindKey Of(std::string_view name);
    // The key of an extension as Text() gives it (or any spelling of one).
    static KindKey OfExtension(std::string_view extension);
    static constexpr KindKey None() { return {}; }
    // The rest: files whose kind is not a row of its own.
    static constexpr KindKey Rest() { return {0, ~std::uint64_t{0}}; }

    bool IsNone() const { return *this == None(); }
    bool IsRest() const { return *this == Rest(); }
    // The extension; empty for None() and Rest().
    std::string Text() const;

    bool operator==(const KindKey&) const = default;
};

struct KindKeyHash {
    std::size_t operator()(const KindKey& k) const {
        const std::uint64_t h = (k.lo ^ (k.hi * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

struct KindTotals {
    std::uint64_t bytes = 0;
    std::uint64_t allocBytes = 0;  // each file rounded up to whole clusters
    std::int64_t files = 0;

    void Add(const KindTotals& o) {
        bytes += o.bytes;
        allocBytes += o.allocBytes;
        files += o.files;
    }
};

// One row of a result's table of kinds.
struct KindRow {
    KindKey key;
    KindTotals totals;
};

// The table a result keeps: at most kRows kinds with the most bytes, largest first (ties by
// extension), then the files without an extension and the rest, each only when there are any.
// The rows partition the counted files, so their sums are the scan's totals.
struct KindTable {
    static constexpr std::size_t kRows = 255;

    std::vector<KindRow> rows;
    // The result changed in place below its root (a folder rescanned or gone) since the table
    // was totalled: it holds the kinds as of the scan.
    bool asOfScan = false;

    // The row that a file of key `key` counts in: its own, else the rest's; null when there is
    // none.
    KindRow* RowOf(const KindKey& key);
    const KindRow* RowOf(const KindKey& key) const;
    // Whether a file of key `key` counts in the row of `row`'s key.
    bool Counts(const KindKey& row, const KindKey& key) const;
    // A counted file has gone: it leaves its row.
    void RemoveFile(std::string_view name, std::uint64_t size, std::uint64_t allocSize);
};

// What a walk, or one thread of it, finds of the kinds. Bounded: past kDistinct kinds, a new one
// counts among the rest at once, so the table of a walk of more kinds depends on the order in
// which it meets them (below that, every walk gives the same table).
class KindTally {
  public:
    static constexpr std::size_t kDistinct = 1u << 16;

    void AddFile(std::string_view name, std::uint64_t size, std::uint64_t allocSize) {
        Add(KindKey::Of(name), size, allocSize);
    }
    void Add(const KindKey& key, std::uint64_t size, std::uint64_t allocSize);
    // A file added before counts no more (a reader that met a later link of it where it counts).
    void Remove(const KindKey& key, std::uint64_t size, std::uint64_t allocSize);
    void Merge(const KindTally& other);
    // The result's table.
    KindTable Finish() const;

  private:
    KindTotals& Entry(const KindKey& key);

    std::unordered_map<KindKey, KindTotals, KindKeyHash> m_kinds;
};

}  // namespace tamrisk
