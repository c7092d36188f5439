#pragma once
// Checked allocation and the fixed-size node pool behind every HashMap and
// the term store. Nodes are handed out from blocks and go back on a free list;
// blocks are freed only all together.
#include <cstddef>

namespace qsol {

// malloc that throws std::bad_alloc instead of returning null; size 0 gives 1 byte.
void *checked_malloc(std::size_t size);

class Pool {
public:
    Pool(std::size_t node_size, std::size_t block_size, float growth, std::size_t max_block);
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;
    ~Pool() { release_all(); }

    void *allocate();
    // Gives a node back: it goes to the head of the free list.
    void release(void *node)
    {
        *static_cast<void **>(node) = free_;
        free_ = node;
    }
    // Frees every block (the pool must not be used for nodes handed out before).
    void release_all();

    std::size_t next_block_size() const { return next_; }
    std::size_t block_count() const;

private:
    std::size_t node_size_;
    std::size_t next_;
    float growth_;
    std::size_t max_;
    void *blocks_ = nullptr;
    void *free_ = nullptr;
};

} // namespace qsol
