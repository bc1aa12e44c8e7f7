#include "scan/FolderFileOrder.h"

#include <algorithm>
#include <cstring>

namespace tamrisk {

namespace {

// A file's place in an order: compared by a, then b, then (for long texts) the rest of the text,
// then the listing's order. A descending order inverts a and b, so that ties still go by index.
// For a text, a holds its first bytes and b tells whether there are more (kLongText): a text
// that another begins with comes first, and only two long texts with equal prefixes need their
// rest compared.
struct Key {
    std::uint64_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t index = 0;
};

unsigned char Byte(char c, bool fold) {
    const auto b = static_cast<unsigned char>(c);
    return fold && b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// The first `n` bytes of `text` (ASCII letters folded to lower case with `fold`) as a big-endian
// number, zero-padded: numbers compare as the bytes do (a name holds no NUL, so a shorter text
// compares first).
std::uint64_t Prefix(std::string_view text, std::size_t n, bool fold) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        value = (value << 8) | (i < text.size() ? Byte(text[i], fold) : 0u);
    }
    return value;
}

// The texts compared from byte `from` on, as Prefix orders them.
int CompareFrom(std::string_view x, std::string_view y, std::size_t from, bool fold) {
    for (std::size_t i = from;; ++i) {
        if (i >= x.size() || i >= y.size()) {
            return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
        }
        const unsigned char bx = Byte(x[i], fold);
        const unsigned char by = Byte(y[i], fold);
        if (bx != by) {
            return bx < by ? -1 : 1;
        }
    }
}

// The kind key: regular files first, by extension (those without one first), then each other
// type of entry in turn.
constexpr std::size_t kKindPrefix = 7;
constexpr std::size_t kNamePrefix = 8;
constexpr std::uint32_t kLongText = 1;

class KeyLess {
  public:
    KeyLess(const FolderListing& listing, FileOrder order)
        : m_listing(listing),
          m_column(order.column),
          m_descending(order.descending),
          m_tail(order.column == FileColumn::kName || order.column == FileColumn::kKind),
          m_longTexts(order.descending ? ~kLongText : kLongText) {}

    bool operator()(const Key& x, const Key& y) const {
        if (x.a != y.a) {
            return x.a < y.a;
        }
        if (x.b != y.b) {
            return x.b < y.b;
        }
        if (m_tail && x.b == m_longTexts) {
            if (int c = Tail(x.index, y.index); c != 0) {
                return m_descending ? c > 0 : c < 0;
            }
        }
        return x.index < y.index;
    }

  private:
    // The texts past their prefixes compared, for keys whose prefixes are equal.
    int Tail(std::uint32_t x, std::uint32_t y) const {
        const FolderFile& fx = m_listing.files[x];
        const FolderFile& fy = m_listing.files[y];
        if (m_column == FileColumn::kName) {
            return CompareFrom(m_listing.Name(fx), m_listing.Name(fy), kNamePrefix, false);
        }
        if (fx.type != FileType::kRegular) {
            return 0;  // equal prefixes: the same type
        }
        return CompareFrom(ExtensionOf(m_listing.Name(fx)), ExtensionOf(m_listing.Name(fy)),
                           kKindPrefix, true);
    }

    const FolderListing& m_listing;
    FileColumn m_column;
    bool m_descending;
    bool m_tail;
    std::uint32_t m_longTexts;  // b of a key whose text is longer than its prefix
};

Key MakeKey(const FolderListing& listing, FileOrder order, std::uint32_t index) {
    const FolderFile& f = listing.files[index];
    Key k;
    k.index = index;
    switch (order.column) {
        case FileColumn::kName: {
            const std::string_view name = listing.Name(f);
            k.a = Prefix(name, kNamePrefix, false);
            k.b = name.size() > kNamePrefix ? kLongText : 0;
            break;
        }
        case FileColumn::kSize:
            k.a = f.size;
            break;
        case FileColumn::kAllocSize:
            k.a = listing.AllocSize(f);
            break;
        case FileColumn::kModified:
            // Seconds in the order of their signs, then nanoseconds.
            k.a = static_cast<std::uint64_t>(f.mtime) ^ (std::uint64_t{1} << 63);
            k.b = f.mtimeNsec;
            break;
        case FileColumn::kKind: {
            const std::uint64_t group =
                f.type == FileType::kRegular ? 0 : 1 + static_cast<std::uint64_t>(f.type);
            const std::string_view ext = group == 0 ? ExtensionOf(listing.Name(f)) : "";
            k.a = (group << 56) | Prefix(ext, kKindPrefix, true);
            k.b = ext.size() > kKindPrefix ? kLongText : 0;
            break;
        }
    }
    if (order.descending) {
        k.a = ~k.a;
        k.b = ~k.b;
    }
    return k;
}

bool Cancelled(const std::atomic<int>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed) != 0;
}

// Sorted runs of this many keys are merged pairwise: each step is a few milliseconds of work
// between two looks at the cancel flag.
constexpr std::size_t kRun = std::size_t{1} << 15;

}  // namespace

bool OrderFiles(const FolderListing& listing, FileOrder order, std::vector<std::uint32_t>& rows,
                const std::atomic<int>* cancel) {
    const std::size_t n = rows.size();
    // The order does not depend on the one the rows come in: their keys are made in the
    // listing's order, which reads the entries one after another rather than all over.
    std::vector<bool> wanted(listing.files.size());
    for (std::uint32_t row : rows) {
        wanted[row] = true;
    }
    std::vector<Key> keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (i % kRun == 0 && Cancelled(cancel)) {
            return false;
        }
        if (wanted[i]) {
            keys.push_back(MakeKey(listing, order, static_cast<std::uint32_t>(i)));
        }
    }
    const KeyLess less(listing, order);
    for (std::size_t lo = 0; lo < n; lo += kRun) {
        if (Cancelled(cancel)) {
            return false;
        }
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(lo),
                  keys.begin() + static_cast<std::ptrdiff_t>(std::min(lo + kRun, n)), less);
    }
    std::vector<Key> merged(n > kRun ? n : 0);
    Key* from = keys.data();
    Key* to = merged.data();
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            if (Cancelled(cancel)) {
                return false;
            }
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less);
        }
        std::swap(from, to);
    }
    for (std::size_t i = 0; i < n; ++i) {
        rows[i] = from[i].index;
    }
    return true;
}

void AppendListed(const FolderListing& listing, std::size_t from, std::size_t to,
                  std::vector<std::uint32_t>& rows) {
    for (std::size_t i = from; i < to; ++i) {
        if (listing.files[i].state == FileState::kListed) {
            rows.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

}  // namespace tamrisk
