// A list of values in blocks of one size (database/timeline*.{h,cpp} use it): it grows by
// a block without moving what it holds, so that a list of the merge never has an old and
// a new copy of itself in memory at once, and each grows into fresh memory only once.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <class T, unsigned kBlockBits = 12>
class BlockList {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

    T& operator[](std::size_t index) { return m_blocks[index >> kBlockBits][index & (kBlockSize - 1)]; }
    const T& operator[](std::size_t index) const { return m_blocks[index >> kBlockBits][index & (kBlockSize - 1)]; }
    std::size_t size() const { return m_size; }

    T& push_back(const T& value) {
        if (m_size == m_blocks.size() * kBlockSize) m_blocks.push_back(std::make_unique<T[]>(kBlockSize));
        T& slot = (*this)[m_size++];
        slot = value;
        return slot;
    }

    void clear() {
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_size = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};
