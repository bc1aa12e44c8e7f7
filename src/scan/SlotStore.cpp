/*
 * Hands out slots for folders while several threads find them, and packs each folder's totals into
 * its slot or, when they are too large, beside it. During the walk a thread works through its own
 * SlotCarver: AddSubfolders carves slots from the carver's block, and StoreTotals and StoreFiles
 * park oversized values in its lists. Once a thread is done, EndBlock trims its last claim;
 * AdoptAside then moves the parked values into the store's maps, which TotalsOf and FilesOf need
 * before they can read such slots. BlockUses turns the claims into a count per block.
 */
#include "scan/SlotStore.h"

#include <algorithm>

namespace tamrisk {

namespace {

// Whether totals fit a slot: bytes in 64 bits and the rounding in 16 (which a folder of a few
// dozen small files can pass).
bool FitsSlot(const ByteTotals& totals) {
    // The comparison is strict because 65535 itself is the mark kWideTotals. With 4096-byte
    // clusters, 16 one-byte files add 16 * 4095 = 65520 and fit; a 17th makes 69615, which does
    // not.
    return totals.bytes <= std::numeric_limits<std::uint64_t>::max() &&
           totals.allocBytes - totals.bytes < kWideTotals;
}

void PutTotals(Slot& slot, const ByteTotals& totals) {
    slot.bytes = static_cast<std::uint64_t>(totals.bytes);
    slot.rounding = static_cast<std::uint16_t>(totals.allocBytes - totals.bytes);
}

}  // namespace

// The one that is an ancestor of the other comes first; else the children of their closest common
// ancestor that lead to them decide, in listing order, which is the order of their slots.
bool PreorderBefore(const PlaceArray& places, std::uint32_t a, std::uint32_t b) {
    const Place* pa = &places[a];
    const Place* pb = &places[b];
    // Bring the deeper folder up to the other's level. Meeting the other on the way means it is an
    // ancestor, so it comes first.
    while (pa->level > pb->level) {
        a = pa->parent;
        if (a == b) {
            return false;
        }
        pa = &places[a];
    }
    while (pb->level > pa->level) {
        b = pb->parent;
        if (b == a) {
            return true;
        }
        pb = &places[b];
    }
    // Both are now on one level and neither is above the other, so climbing in step ends at two
    // siblings. For a == b the loop is skipped and the result is false, as a strict ordering
    // requires.
    while (pa->parent != pb->parent) {
        a = pa->parent;
        b = pb->parent;
        pa = &places[a];
        pb = &places[b];
    }
    return a < b;
}

std::uint32_t SlotStore::NewRoot(const char* name) {
    // The root takes a whole block outside any carver's claims, which is why BlockUses counts it
    // separately.
    const std::uint32_t root = m_slots.ClaimBlocks(1);
    m_slots[root].name = name;
    m_slots[root].nameLength = 0;
    if (m_keepPlaces) {
        m_places.Map(root, 1);
        m_places[root] = {kNoSlot, 0};
    }
    return root;
}

std::uint32_t SlotStore::AddSubfolders(SlotCarver& carver, std::uint32_t parent, std::int32_t level,
                                       const std::vector<std::string_view>& names) {
    const auto k = static_cast<std::uint32_t>(names.size());
    const std::uint32_t first = NewSlots(carver, k);
    for (std::uint32_t i = 0; i < k; ++i) {
        Slot& child = m_slots[first + i];
        // Only the pointer is kept, so the name's bytes must outlive the slot. A length of 255 or
        // more is stored as 255, and NameOf then looks for the NUL.
        child.name = names[i].data();
        child.nameLength =
            static_cast<std::uint8_t>(std::min<std::size_t>(names[i].size(), kLongName));
    }
    if (m_keepPlaces) {
        m_places.Map(first, k);
        for (std::uint32_t i = 0; i < k; ++i) {
            m_places[first + i] = {parent, level + 1};
        }
    }
    Slot& slot = m_slots[parent];
    // OR keeps a flag already set in the top bit. It also relies on the lower bits still being
    // zero, so a parent gets its sub-folders in one call.
    slot.first |= first;
    slot.count |= k;
    return first;
}

std::uint32_t SlotStore::NewSlots(SlotCarver& carver, std::uint32_t k) {
    constexpr std::uint32_t kBlock = SlotArray::kBlock;
    if (k > kBlock) {
        // Blocks of their own; the current block goes on being carved.
        std::uint32_t first = m_slots.ClaimBlocks((k + kBlock - 1) / kBlock);
        carver.claims.push_back({first, k});
        return first;
    }
    if (k > carver.slotsLeft) {
        // The run must be consecutive, so a remainder that is too short is given up. With 56 slots
        // left and k = 100, the old claim shrinks from 256 to 200 and a new block is started.
        EndBlock(carver);
        carver.nextSlot = m_slots.ClaimBlocks(1);
        carver.slotsLeft = kBlock;
        carver.current = carver.claims.size();
        carver.claims.push_back({carver.nextSlot, kBlock});
    }
    std::uint32_t first = carver.nextSlot;
    carver.nextSlot += k;
    carver.slotsLeft -= k;
    return first;
}

void SlotStore::EndBlock(SlotCarver& carver) {
    if (carver.slotsLeft != 0) {
        // Uses the index `current`, since claims for large folders may have been added after the
        // block being carved. Zeroing slotsLeft makes a second call harmless.
        carver.claims[carver.current].second -= carver.slotsLeft;
        carver.slotsLeft = 0;
    }
}

void SlotStore::StoreTotals(SlotCarver& carver, Slot& slot, std::uint32_t id,
                            const ByteTotals& totals) {
    if (FitsSlot(totals)) {
        PutTotals(slot, totals);
    } else {
        slot.bytes = 0;
        slot.rounding = kWideTotals;
        // Goes to the carver, not to m_wide, so that threads need no lock here.
        carver.wide.push_back({id, totals});
    }
}

void SlotStore::StoreFiles(SlotCarver& carver, Slot& slot, std::uint32_t id, std::int64_t files) {
    if (files < kManyFiles) {
        slot.files = static_cast<std::uint8_t>(files);
    } else {
        slot.files = kManyFiles;
        carver.manyFiles.push_back({id, files});
    }
}

void SlotStore::AdoptAside(const SlotCarver& carver) {
    for (const auto& [id, totals] : carver.wide) {
        m_wide[id] = totals;
    }
    for (const auto& [id, files] : carver.manyFiles) {
        m_manyFiles[id] = files;
    }
}

ByteTotals SlotStore::TotalsOf(const Slot& s, std::uint32_t id) const {
    if (s.rounding == kWideTotals) {
        return m_wide.at(id);
    }
    return {s.bytes, WideBytes{s.bytes} + s.rounding};
}

std::int64_t SlotStore::FilesOf(const Slot& s, std::uint32_t id) const {
    return s.files == kManyFiles ? m_manyFiles.at(id) : s.files;
}

void SlotStore::AddTotals(std::uint32_t id, const ByteTotals& more) {
    Slot& s = m_slots[id];
    ByteTotals t = TotalsOf(s, id);
    t.Add(more);
    // The sum may have outgrown the slot, so the place is chosen anew; erasing does nothing when
    // the id had no entry.
    if (FitsSlot(t)) {
        PutTotals(s, t);
        m_wide.erase(id);
    } else {
        s.rounding = kWideTotals;
        m_wide[id] = t;
    }
}

void SlotStore::AddFiles(std::uint32_t id, std::int64_t more) {
    Slot& s = m_slots[id];
    const std::int64_t files = FilesOf(s, id) + more;
    // 254 files still fit the slot; 255 is the mark and goes to the map.
    if (files < kManyFiles) {
        s.files = static_cast<std::uint8_t>(files);
        m_manyFiles.erase(id);
    } else {
        s.files = kManyFiles;
        m_manyFiles[id] = files;
    }
}

std::vector<std::uint16_t> SlotStore::BlockUses(
    std::uint32_t root, const std::vector<const SlotCarver*>& carvers) const {
    std::vector<std::uint16_t> uses(m_slots.ClaimedBlocks(), 0);
    auto add = [&](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t done = 0; done < count;) {
            std::uint32_t id = first + done;
            // Splits a claim at block borders: 300 slots from id 512 give 256 to block 2 and 44 to
            // block 3. A full block's 256 would not fit 8 bits.
            std::uint32_t in = std::min(count - done, SlotArray::kBlock - id % SlotArray::kBlock);
            std::uint16_t& u = uses[id / SlotArray::kBlock];
            u = static_cast<std::uint16_t>(u + in);
            done += in;
        }
    };
    add(root, 1);
    for (const SlotCarver* carver : carvers) {
        for (const auto& [first, count] : carver->claims) {
            add(first, count);
        }
    }
    return uses;
}

}  // namespace tamrisk
