/*
 * Counts bytes and files per extension. A name becomes a fixed-size key, a KindTally adds up
 * totals per key, tallies can be merged, and Finish turns one into the short, sorted KindTable
 * that a result keeps. Both bound their size by moving kinds into a shared "rest" entry, so
 * looking a kind up or removing a file has to fall back to that entry.
 */
#include "scan/FileKinds.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "scan/FolderListing.h"

namespace tamrisk {

namespace {

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes are packed in order: byte i of the text is byte i of lo (i < 8) or of hi.
KindKey Packed(std::string_view text) {
    // `text` must be at most kLongest (15) bytes. The last byte thus stays 0, which keeps a packed
    // extension from ever equalling Rest(), whose `hi` is all ones.
    char bytes[16] = {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[i] = Folded(text[i]);
    }
    KindKey k;
    std::memcpy(&k.lo, bytes, 8);
    std::memcpy(&k.hi, bytes + 8, 8);
    return k;
}

}  // namespace

KindKey KindKey::OfExtension(std::string_view extension) {
    if (extension.empty()) {
        return None();
    }
    // Text() reads up to the first NUL, so an extension holding one could not be read back whole.
    if (extension.size() > kLongest || extension.find('\0') != std::string_view::npos) {
        return Rest();
    }
    return Packed(extension);
}

KindKey KindKey::Of(std::string_view name) {
    return OfExtension(ExtensionOf(name));
}

std::string KindKey::Text() const {
    if (IsRest()) {
        return {};
    }
    char bytes[16];
    std::memcpy(bytes, &lo, 8);
    std::memcpy(bytes + 8, &hi, 8);
    return std::string(bytes, strnlen(bytes, sizeof bytes));
}

KindRow* KindTable::RowOf(const KindKey& key) {
    return const_cast<KindRow*>(std::as_const(*this).RowOf(key));
}

const KindRow* KindTable::RowOf(const KindKey& key) const {
    const KindRow* rest = nullptr;
    for (const KindRow& r : rows) {
        if (r.key == key) {
            return &r;
        }
        if (r.key.IsRest()) {
            rest = &r;
        }
    }
    // Files without an extension have a row of their own and never count in the rest, so without
    // that row the answer is null.
    return key.IsNone() ? nullptr : rest;
}

bool KindTable::Counts(const KindKey& row, const KindKey& key) const {
    if (!row.IsRest()) {
        return row == key;
    }
    // The rest's row takes whatever has no row of its own: with the rows "txt" and rest, "jpg"
    // counts there and "txt" does not.
    const KindRow* found = RowOf(key);
    return found && found->key.IsRest();
}

void KindTable::RemoveFile(std::string_view name, std::uint64_t size, std::uint64_t allocSize) {
    KindRow* row = RowOf(KindKey::Of(name));
    if (!row || row->totals.files == 0) {
        return;
    }
    // The totals are unsigned; taking off at most what is there keeps them from wrapping if the
    // file's size differs from the one counted.
    row->totals.bytes -= std::min(row->totals.bytes, size);
    row->totals.allocBytes -= std::min(row->totals.allocBytes, allocSize);
    --row->totals.files;
    if (row->totals.files == 0) {
        // The row pointer is turned into an index for erase, and is invalid afterwards.
        rows.erase(rows.begin() + (row - rows.data()));
    }
}

KindTotals& KindTally::Entry(const KindKey& key) {
    // A full table still adds to the kinds it knows; only a new key goes to the rest, whose own
    // entry may come on top of kDistinct.
    if (m_kinds.size() >= kDistinct) {
        auto found = m_kinds.find(key);
        return found != m_kinds.end() ? found->second : m_kinds[KindKey::Rest()];
    }
    return m_kinds[key];
}

void KindTally::Add(const KindKey& key, std::uint64_t size, std::uint64_t allocSize) {
    KindTotals& t = Entry(key);
    t.bytes += size;
    t.allocBytes += allocSize;
    ++t.files;
}

void KindTally::Remove(const KindKey& key, std::uint64_t size, std::uint64_t allocSize) {
    auto found = m_kinds.find(key);
    if (found == m_kinds.end()) {
        found = m_kinds.find(KindKey::Rest());  // counted among the rest when the table was full
    }
    if (found == m_kinds.end() || found->second.files == 0) {
        return;
    }
    KindTotals& t = found->second;
    t.bytes -= std::min(t.bytes, size);
    t.allocBytes -= std::min(t.allocBytes, allocSize);
    // An emptied kind is dropped, which frees its place for a new one.
    if (--t.files == 0) {
        m_kinds.erase(found);
    }
}

void KindTally::Merge(const KindTally& other) {
    for (const auto& [key, totals] : other.m_kinds) {
        // Entry applies the bound here as well: a kind new to a full table joins the rest.
        Entry(key).Add(totals);
    }
}

KindTable KindTally::Finish() const {
    KindTable table;
    KindTotals none;
    KindTotals rest;
    for (const auto& [key, totals] : m_kinds) {
        // Files without an extension and the rest are kept out of the ranking, so they take none
        // of the kRows places.
        if (key.IsNone()) {
            none = totals;
        } else if (key.IsRest()) {
            rest.Add(totals);
        } else {
            table.rows.push_back({key, totals});
        }
    }
    // Largest first; equal ones by extension, so that every walk orders them alike.
    auto before = [](const KindRow& a, const KindRow& b) {
        if (a.totals.bytes != b.totals.bytes) {
            return a.totals.bytes > b.totals.bytes;
        }
        return a.key.Text() < b.key.Text();
    };
    if (table.rows.size() > KindTable::kRows) {
        // Only brings the kRows largest to the front, which is cheaper than sorting all the kinds.
        // Of 300 kinds, 255 stay and the totals of the other 45 join the rest, so no file is lost
        // from the sums.
        std::nth_element(table.rows.begin(), table.rows.begin() + KindTable::kRows,
                         table.rows.end(), before);
        for (auto it = table.rows.begin() + KindTable::kRows; it != table.rows.end(); ++it) {
            rest.Add(it->totals);
        }
        table.rows.resize(KindTable::kRows);
    }
    std::sort(table.rows.begin(), table.rows.end(), before);
    if (none.files != 0) {
        table.rows.push_back({KindKey::None(), none});
    }
    if (rest.files != 0) {
        table.rows.push_back({KindKey::Rest(), rest});
    }
    return table;
}

}  // namespace tamrisk
