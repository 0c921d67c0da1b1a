// The merge's records by their date and values (database/timeline.cpp alone uses them):
// the buckets in a list that never moves, found through an index of small slots. Only the
// index grows by doubling, into a third of the memory that a table of whole buckets would
// take, and a merge holds as many buckets as records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "database/block_list.h"
#include "database/flat_hash_map.h"
#include "database/timeline_keys.h"

namespace timeline_keys {

class BucketTable {
public:
    // The bucket of `key` (DayAndValues), or null.
    Bucket* Find(std::uint64_t key) {
        if (m_slots.empty()) return nullptr;
        const std::uint64_t mixed = MixBits(key);
        for (std::size_t at = mixed & m_mask;; at = (at + 1) & m_mask) {
            const Slot slot = m_slots[at];
            if (slot.bucket == kNoEntry) return nullptr;
            if (slot.tag == Tag(mixed) && m_buckets[slot.bucket].key == key) return &m_buckets[slot.bucket];
        }
    }

    // The bucket of `key`, made with the records from `first` to `last` when the key is new;
    // whether it is.
    std::pair<Bucket*, bool> TryEmplace(std::uint64_t key, std::uint32_t first, std::uint32_t last) {
        if (4 * (m_buckets.size() + 1) > 3 * m_slots.size()) Grow();
        const std::uint64_t mixed = MixBits(key);
        for (std::size_t at = mixed & m_mask;; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.bucket == kNoEntry) {
                slot = Slot{Tag(mixed), static_cast<std::uint32_t>(m_buckets.size())};
                return {&m_buckets.push_back(Bucket{key, first, last}), true};
            }
            if (slot.tag == Tag(mixed) && m_buckets[slot.bucket].key == key) return {&m_buckets[slot.bucket], false};
        }
    }

    // Where `key`'s search begins, for Prefetch; null while empty.
    const void* HomeSlot(std::uint64_t key) const {
        return m_slots.empty() ? nullptr : &m_slots[MixBits(key) & m_mask];
    }

    // Room for `size` buckets in the index, so that it grows at most once for them.
    void Reserve(std::size_t size) {
        std::size_t slots = m_slots.empty() ? 64 : m_slots.size();
        while (4 * size > 3 * slots) slots *= 2;
        if (slots != m_slots.size()) Index(slots);
    }

    void Clear() {
        m_buckets.clear();
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_mask = 0;
    }

private:
    // A bucket's place in the list, with bits of its key's hash that most other keys of
    // the same home do not share: a search reads a bucket only where they match.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t bucket = kNoEntry;
    };

    static std::uint32_t Tag(std::uint64_t mixed) { return static_cast<std::uint32_t>(mixed >> 32); }

    void Grow() { Index(m_slots.empty() ? 64 : 2 * m_slots.size()); }

    // Makes an index of `slots` slots (a power of two) over every bucket.
    void Index(std::size_t slots) {
        m_slots.assign(slots, Slot{});
        m_mask = slots - 1;
        for (std::size_t index = 0; index < m_buckets.size(); ++index) {
            const std::uint64_t mixed = MixBits(m_buckets[index].key);
            std::size_t at = mixed & m_mask;
            while (m_slots[at].bucket != kNoEntry) at = (at + 1) & m_mask;
            m_slots[at] = Slot{Tag(mixed), static_cast<std::uint32_t>(index)};
        }
    }

    BlockList<Bucket> m_buckets;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

}  // namespace timeline_keys
