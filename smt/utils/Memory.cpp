// Checked allocation and node pools.
#include "smt/utils/Memory.h"

#include <cstdlib>
#include <new>

namespace qsol {

// Blocks are chained through a pointer at their start, and free nodes through a pointer in their
// own first bytes, so the pool keeps no separate bookkeeping. allocate takes a node from the free
// list or carves a new block; release_all walks the block chain.
void *checked_malloc(std::size_t size)
{
    void *p = std::malloc(size == 0 ? 1 : size);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

Pool::Pool(std::size_t node_size, std::size_t block_size, float growth, std::size_t max_block)
    : node_size_(node_size < sizeof(void *) ? sizeof(void *) : node_size), next_(block_size), growth_(growth),
      max_(max_block)
{
    // Keep every node aligned like a pointer.
    node_size_ = (node_size_ + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

void *Pool::allocate()
{
    if (free_) {
        void *n = free_;
        free_ = *static_cast<void **>(n);
        return n;
    }
    std::size_t n = next_;
    // The header holds the link to the previous block and is padded so that the first node keeps
    // the maximum alignment.
    std::size_t header = alignof(std::max_align_t) > sizeof(void *) ? alignof(std::max_align_t) : sizeof(void *);
    char *block = static_cast<char *>(checked_malloc(header + n * node_size_));
    *reinterpret_cast<void **>(block) = blocks_;
    blocks_ = block;
    std::size_t grown = static_cast<std::size_t>(static_cast<double>(n) * static_cast<double>(growth_));
    if (max_ != 0 && grown > max_) {
        grown = max_;
    }
    next_ = grown;
    char *first = block + header;
    // Each node is linked to its successor. The first one is handed out at once, so the free list
    // starts at the second.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        *reinterpret_cast<void **>(first + k * node_size_) = first + (k + 1) * node_size_;
    }
    *reinterpret_cast<void **>(first + (n - 1) * node_size_) = nullptr;
    free_ = *reinterpret_cast<void **>(first);
    return first;
}

void Pool::release_all()
{
    while (blocks_) {
        // The link lies inside the block, so it is read before the block is freed.
        void *prev = *static_cast<void **>(blocks_);
        std::free(blocks_);
        blocks_ = prev;
    }
    // The free list pointed into the freed blocks and has to be dropped with them.
    free_ = nullptr;
}

std::size_t Pool::block_count() const
{
    std::size_t n = 0;
    for (void *b = blocks_; b; b = *static_cast<void **>(b)) {
        ++n;
    }
    return n;
}

} // namespace qsol
