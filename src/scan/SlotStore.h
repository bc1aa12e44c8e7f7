#pragma once

// Where the parallel walk keeps the folders it finds while it runs: a 32-byte slot per folder,
// made when its parent is listed, in blocks apart from the heap that the final pass gives back
// one by one. Each folder's sub-folders get consecutive slots in listing order, so the slots hold
// the tree's shape and order without any pointer. What does not fit a slot (totals past 64 bits,
// rounding past 16 bits, file counts past 8) is kept aside, first by the thread that found it, at
// the end in the store.

#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/PagedArray.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

inline constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
// Slot ids stay below 2^31 (see PagedArray), which leaves the top bit of two fields for flags.
inline constexpr std::uint32_t kSlotFlag = 0x80000000u;
// In a slot's `files`: more than fit, and kept aside.
inline constexpr std::uint8_t kManyFiles = std::numeric_limits<std::uint8_t>::max();
// In a slot's `rounding`: its totals do not fit the slot and are kept aside.
inline constexpr std::uint16_t kWideTotals = std::numeric_limits<std::uint16_t>::max();
// In a slot's `nameLength`: a name of that many bytes or more (no Linux file system has one),
// measured by its NUL.
inline constexpr std::uint8_t kLongName = std::numeric_limits<std::uint8_t>::max();

// A folder of the walk, made when its parent is listed; then written by its own lister only (and,
// for a first-level folder, marked read by whoever settles it).
struct Slot {
    const char* name;         // NUL-terminated, in the lister's name pool
    std::uint64_t bytes;      // of the files its lister found directly in it
    std::uint32_t first;      // its first sub-folder's slot; the top bit: taken for reading
    std::uint32_t count;      // how many sub-folders; the top bit: not read completely
    std::uint32_t newest;     // of the files found directly in it (see StoredTime)
    std::uint16_t rounding;   // what rounding up to clusters adds to them, or kWideTotals
    std::uint8_t nameLength;  // kept here: the final pass never reads the name's bytes
    std::uint8_t files;       // its lister's and chunks' files, or kManyFiles
};
static_assert(sizeof(Slot) == 32);

inline std::string_view NameOf(const Slot& s) {
    return s.nameLength == kLongName ? std::string_view(s.name)
                                     : std::string_view(s.name, s.nameLength);
}

inline bool IsRead(const Slot& s) {
    return (s.first & kSlotFlag) != 0;
}
inline bool IsIncomplete(const Slot& s) {
    return (s.count & kSlotFlag) != 0;
}
inline std::uint32_t FirstChild(const Slot& s) {
    return s.first & ~kSlotFlag;
}
inline std::uint32_t ChildCount(const Slot& s) {
    return s.count & ~kSlotFlag;
}

// Blocks of 256 slots (8 KiB): the final pass gives a block back once it has passed every slot in
// it, and the threads' runs interleave, so a small block is given back sooner.
using SlotArray = PagedArray<Slot, 8>;

// Where a slot's folder sits, for the one comparison the walk needs of the tree while it runs
// (ties among the largest files); kept only when those are wanted.
struct Place {
    std::uint32_t parent;  // kNoSlot for the root
    std::int32_t level;
};
using PlaceArray = PagedArray<Place, 8>;

// Whether folder a comes before folder b in pre-order.
bool PreorderBefore(const PlaceArray& places, std::uint32_t a, std::uint32_t b);

struct SlotBefore {
    const PlaceArray* places;
    bool operator()(std::uintptr_t a, std::uintptr_t b) const {
        return PreorderBefore(*places, static_cast<std::uint32_t>(a),
                              static_cast<std::uint32_t>(b));
    }
};

// One thread's part of the store: the blocks it carves slots from, and what did not fit the slots
// it filled. Used by that thread alone while the walk runs.
struct SlotCarver {
    // Each claim's first slot and how many of its slots are used; `current` is the one carved.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> claims;
    std::size_t current = 0;
    std::uint32_t nextSlot = 0;
    std::uint32_t slotsLeft = 0;
    std::vector<std::pair<std::uint32_t, ByteTotals>> wide;
    std::vector<std::pair<std::uint32_t, std::int64_t>> manyFiles;
};

// Threading: while the walk runs, a slot is written by one thread at a time (see Slot) and new
// slots come from any thread through its own carver; the side tables of the store itself and the
// block release are for the final pass, on one thread.
class SlotStore {
  public:
    explicit SlotStore(bool keepPlaces) : m_keepPlaces(keepPlaces) {}

    Slot& operator[](std::uint32_t id) { return m_slots[id]; }
    const Slot& operator[](std::uint32_t id) const { return m_slots[id]; }
    const PlaceArray& Places() const { return m_places; }

    // The root's slot. Its name is never read back from it (the field may be too short for it).
    std::uint32_t NewRoot(const char* name);
    // Consecutive slots for the sub-folders of folder `parent` at `level`, named in listing
    // order, and recorded in the parent's slot; returns the first. Throws std::length_error past
    // the most slots a walk can have.
    std::uint32_t AddSubfolders(SlotCarver& carver, std::uint32_t parent, std::int32_t level,
                                const std::vector<std::string_view>& names);
    // Leaves the rest of the carver's current block unused; at the end of its thread's walk.
    static void EndBlock(SlotCarver& carver);

    // A lister's own totals and file count of the folder in slot `id`.
    static void StoreTotals(SlotCarver& carver, Slot& slot, std::uint32_t id,
                            const ByteTotals& totals);
    static void StoreFiles(SlotCarver& carver, Slot& slot, std::uint32_t id, std::int64_t files);

    // For the final pass: takes over what did not fit a carver's slots.
    void AdoptAside(const SlotCarver& carver);
    ByteTotals TotalsOf(const Slot& s, std::uint32_t id) const;
    std::int64_t FilesOf(const Slot& s, std::uint32_t id) const;
    void AddTotals(std::uint32_t id, const ByteTotals& more);
    void AddFiles(std::uint32_t id, std::int64_t more);
    std::uint32_t ClaimedSlots() const { return m_slots.ClaimedBlocks() * SlotArray::kBlock; }
    // How many slots of each block are in use: the root and every carver's claims.
    std::vector<std::uint16_t> BlockUses(std::uint32_t root,
                                         const std::vector<const SlotCarver*>& carvers) const;
    void ReleaseBlock(std::uint32_t block) { m_slots.ReleaseBlock(block); }

  private:
    std::uint32_t NewSlots(SlotCarver& carver, std::uint32_t k);

    const bool m_keepPlaces;
    SlotArray m_slots;
    PlaceArray m_places;
    std::unordered_map<std::uint32_t, ByteTotals> m_wide;         // own totals past 64 bits
    std::unordered_map<std::uint32_t, std::int64_t> m_manyFiles;  // own files past 16 bits
};

}  // namespace tamrisk
