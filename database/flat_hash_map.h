// A hash map of small keys and values in one array (open addressing, linear probing):
// a merge looks up every record of every backup, and the node of a std::unordered_map
// costs a cache miss and an allocation each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Mixes the bits of `value` so that neighbouring keys spread over the table.
inline std::uint64_t MixBits(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9ull;
    value ^= value >> 27;
    value *= 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// Asks the processor to fetch the memory at `address` for a read soon after (any address,
// null too: a prefetch never faults).
#if defined(__GNUC__)
[[gnu::always_inline]] inline void Prefetch(const void* address) { __builtin_prefetch(address); }
#else
inline void Prefetch(const void*) {}
#endif

// `Hash` gives a std::uint64_t of a Key; MixBits is applied to it. A Value tells whether
// its slot is taken (`bool Used() const`); a Value made by default is not, and TryEmplace
// is given only used ones. Without a flag of its own a slot stays small, which is what
// the table is for.
template <class Key, class Value, class Hash>
class FlatHashMap {
public:
    // The value of `key`, or null.
    Value* Find(const Key& key) {
        if (m_slots.empty()) return nullptr;
        for (std::size_t at = Home(key);; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (!slot.value.Used()) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }

    // The value of `key`, made `value` when the key is new; whether it is.
    std::pair<Value*, bool> TryEmplace(const Key& key, const Value& value) {
        if (4 * (m_size + 1) > 3 * m_slots.size()) Grow();
        for (std::size_t at = Home(key);; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (!slot.value.Used()) {
                slot = Slot{key, value};
                ++m_size;
                return {&slot.value, true};
            }
            if (slot.key == key) return {&slot.value, false};
        }
    }

    // Where `key`'s search begins, for Prefetch before a Find or TryEmplace soon after:
    // a loop over many keys then waits for one slot at a time no more. Null while empty.
    const void* HomeSlot(const Key& key) const { return m_slots.empty() ? nullptr : &m_slots[Home(key)]; }

    void Reserve(std::size_t size) {
        while (4 * size > 3 * m_slots.size()) Grow();
    }

    void Clear() {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_size = 0;
        m_mask = 0;
    }

private:
    struct Slot {
        Key key;
        Value value;
    };

    std::size_t Home(const Key& key) const { return static_cast<std::size_t>(MixBits(Hash()(key))) & m_mask; }

    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{Key{}, Value{}});
        m_mask = m_slots.size() - 1;
        m_size = 0;
        for (const Slot& slot : old) {
            if (slot.value.Used()) TryEmplace(slot.key, slot.value);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    std::size_t m_mask = 0;
};
