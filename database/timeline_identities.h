// The identities of the merge's records, found by their 3-byte unique id (database/timeline.cpp
// alone uses them): a handheld numbers its records up from a seed, so the ids of one
// patient's backups lie close together and a page of neighbouring ids serves many records,
// where a hash table would cost a cache miss for each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "database/block_list.h"
#include "database/timeline_keys.h"

namespace timeline_keys {

class IdentityTable {
public:
    // The use of `identity`, or null.
    IdentityUse* Find(const Identity& identity) {
        const std::uint32_t* head = HeadOf(IdOf(identity));
        for (std::uint32_t at = head != nullptr ? *head : kNoEntry; at != kNoEntry; at = m_nodes[at].next) {
            if (m_nodes[at].Is(identity)) return &m_nodes[at].use;
        }
        return nullptr;
    }

    // The use of `identity`, made `use` when the identity is new; whether it is.
    std::pair<IdentityUse*, bool> TryEmplace(const Identity& identity, const IdentityUse& use) {
        const std::uint32_t id = IdOf(identity);
        std::uint32_t& head = Head(id);
        for (std::uint32_t at = head; at != kNoEntry; at = m_nodes[at].next) {
            if (m_nodes[at].Is(identity)) return {&m_nodes[at].use, false};
        }
        const auto day = static_cast<std::uint32_t>(identity.idAndDay);
        Node& node = m_nodes.push_back(Node{day, identity.ordinal, head, use});
        head = static_cast<std::uint32_t>(m_nodes.size() - 1);
        return {&node.use, true};
    }

    // Where `identity`'s search begins, for Prefetch; null where no id of its page is known.
    const void* HomeSlot(const Identity& identity) const { return HeadOf(IdOf(identity)); }

    void Clear() {
        m_pages.clear();
        m_pages.shrink_to_fit();
        m_nodes.clear();
    }

private:
    static constexpr unsigned kPageBits = 12;
    static constexpr std::uint32_t kPageSize = 1u << kPageBits;

    // An identity of the id whose list it is on: that id's date and ordinal.
    struct Node {
        std::uint32_t day = 0;
        std::uint32_t ordinal = 0;
        std::uint32_t next = kNoEntry;  // the next identity of the same id: another date or ordinal
        IdentityUse use;

        bool Is(const Identity& identity) const {
            return day == static_cast<std::uint32_t>(identity.idAndDay) && ordinal == identity.ordinal;
        }
    };

    static std::uint32_t IdOf(const Identity& identity) {
        return static_cast<std::uint32_t>(identity.idAndDay >> 32) & 0xFFFFFF;
    }

    const std::uint32_t* HeadOf(std::uint32_t id) const {
        const std::uint32_t page = id >> kPageBits;
        if (page >= m_pages.size() || !m_pages[page]) return nullptr;
        return &m_pages[page][id & (kPageSize - 1)];
    }

    std::uint32_t& Head(std::uint32_t id) {
        const std::uint32_t page = id >> kPageBits;
        if (page >= m_pages.size()) m_pages.resize(std::size_t{page} + 1);
        if (!m_pages[page]) {
            m_pages[page] = std::make_unique<std::uint32_t[]>(kPageSize);
            std::fill_n(m_pages[page].get(), kPageSize, kNoEntry);
        }
        return m_pages[page][id & (kPageSize - 1)];
    }

    std::vector<std::unique_ptr<std::uint32_t[]>> m_pages;  // by id >> kPageBits; null where no id of it is known
    BlockList<Node> m_nodes;
};

}  // namespace timeline_keys
