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

#include "database/timeline_keys.h"

namespace timeline_keys {

class IdentityTable {
public:
    // The use of `identity`, or null.
    IdentityUse* Find(const Identity& identity) {
        const std::uint32_t* head = HeadOf(IdOf(identity));
        for (std::uint32_t at = head != nullptr ? *head : kNoEntry; at != kNoEntry; at = m_nodes[at].next) {
            if (m_nodes[at].identity == identity) return &m_nodes[at].use;
        }
        return nullptr;
    }

    // The use of `identity`, made `use` when the identity is new; whether it is.
    std::pair<IdentityUse*, bool> TryEmplace(const Identity& identity, const IdentityUse& use) {
        const std::uint32_t id = IdOf(identity);
        std::uint32_t& head = Head(id);
        for (std::uint32_t at = head; at != kNoEntry; at = m_nodes[at].next) {
            if (m_nodes[at].identity == identity) return {&m_nodes[at].use, false};
        }
        if (m_nodes.size() == m_nodes.capacity()) m_nodes.reserve(std::max<std::size_t>(1024, 2 * m_nodes.size()));
        m_nodes.push_back(Node{identity, use, head});
        head = static_cast<std::uint32_t>(m_nodes.size() - 1);
        return {&m_nodes.back().use, true};
    }

    // Room for `more` new identities, so that the nodes move at most once for them.
    void Reserve(std::size_t more) {
        if (m_nodes.capacity() - m_nodes.size() < more) m_nodes.reserve(std::max(m_nodes.size() + more, 2 * m_nodes.size()));
    }

    // Where `identity`'s search begins, for Prefetch; null where no id of its page is known.
    const void* HomeSlot(const Identity& identity) const { return HeadOf(IdOf(identity)); }

    void Clear() {
        m_pages.clear();
        m_pages.shrink_to_fit();
        m_nodes.clear();
        m_nodes.shrink_to_fit();
    }

private:
    static constexpr unsigned kPageBits = 12;
    static constexpr std::uint32_t kPageSize = 1u << kPageBits;

    struct Node {
        Identity identity;
        IdentityUse use;
        std::uint32_t next;  // the next identity of the same id: another date or ordinal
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
    std::vector<Node> m_nodes;
};

}  // namespace timeline_keys
