#pragma once
// qsol::DpllClauseArena: the storage of an engine's learnt clause records.
// Records are placed one after the other in chunks of 2^18 words and named
// by a 30-bit reference, the word index of their header; a record longer
// than a chunk gets a block of consecutive chunk indices of its own. Chunks
// never move, so a DpllClause pointer into the arena stays valid until the
// engine compacts it (copies the live records into a fresh arena and drops
// the old one).
#include "smt/dpll/DpllClause.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qsol {

class DpllClauseArena {
public:
    static constexpr unsigned CHUNK_BITS = 18;
    static constexpr std::uint32_t CHUNK_WORDS = 1u << CHUNK_BITS;
    static constexpr std::uint32_t CHUNK_MASK = CHUNK_WORDS - 1;
    // References are below this bound.
    static constexpr std::uint32_t MAX_WORDS = 1u << 30;

    DpllClauseArena() = default;
    DpllClauseArena(const DpllClauseArena &) = delete;
    DpllClauseArena &operator=(const DpllClauseArena &) = delete;

    DpllClause *at(std::uint32_t ref) const
    {
        return reinterpret_cast<DpllClause *>(chunks_[ref >> CHUNK_BITS] + (ref & CHUNK_MASK));
    }
    // A record of n literals with reference count 1, its tag its reference,
    // marked as an arena record; null when the arena is full (the caller
    // makes a record of its own instead). The size must be at most
    // DpllClause::MAX_SIZE.
    DpllClause *make(bool extended, int id, const int *lits, std::size_t n, bool learnt, bool tlemma);
    // A copy of the record c (of any arena) in this one; null when full.
    DpllClause *copy(const DpllClause *c);
    // Words taken, padding at the chunk ends included, the padding that
    // keeps records' first words in one cache line not (see line_padding).
    std::size_t used_words() const { return top_ - line_padding_; }
    void swap(DpllClauseArena &other) noexcept;
    void clear();

private:
    // Room for the `words` consecutive words of a record of n literals;
    // their first index, or MAX_WORDS.
    std::uint32_t take(std::size_t words, std::size_t n);

    struct FreeBlock {
        void operator()(std::uint32_t *p) const { std::free(p); }
    };
    std::vector<std::uint32_t *> chunks_;
    std::vector<std::unique_ptr<std::uint32_t[], FreeBlock>> blocks_; // 64-byte aligned
    std::uint32_t top_ = 0; // next free word index
    std::uint32_t limit_ = 0; // end of the last block
    std::size_t line_padding_ = 0; // words skipped by line_padding
};

} // namespace qsol
