// Placement, copying and release of arena clause records.
#include "smt/dpll/DpllClauseArena.h"

#include <cstring>
#include <new>

namespace qsol {

// Hands out room for clause records by advancing a word index, and opens a new block of chunks
// when the current one is too short. Both ways of making a record, from literals or by copying
// another record, go through this step and turn its MAX_WORDS answer into null. The first word
// handed out holds the record's tag, so the record pointer and its reference both lie one word
// further on.
std::uint32_t DpllClauseArena::take(std::size_t words, std::size_t n)
{
    // Padding is spent only if the record still fits in the current block after it; otherwise the
    // index stays put, and a new block starts on a 64-byte boundary anyway.
    const std::size_t pad = DpllClause::line_padding(top_, n);
    if (top_ + pad + words <= limit_) {
        top_ += static_cast<std::uint32_t>(pad);
        line_padding_ += pad;
    }
    if (words > MAX_WORDS - top_) {
        return MAX_WORDS;
    }
    if (top_ + words > limit_) {
        // A new block from the next chunk boundary: one chunk, or as many as
        // the record needs.
        std::size_t nchunks = (words + CHUNK_WORDS - 1) / CHUNK_WORDS;
        std::size_t first = chunks_.size();
        if ((first + nchunks) * CHUNK_WORDS > MAX_WORDS) {
            return MAX_WORDS;
        }
        void *mem = std::aligned_alloc(64, nchunks * CHUNK_WORDS * sizeof(std::uint32_t));
        if (!mem) {
            throw std::bad_alloc();
        }
        blocks_.emplace_back(static_cast<std::uint32_t *>(mem));
        std::uint32_t *base = blocks_.back().get();
        for (std::size_t k = 0; k < nchunks; ++k) {
            chunks_.push_back(base + k * CHUNK_WORDS);
        }
        // The unused tail of the previous block is skipped for good and still counts in
        // used_words.
        top_ = static_cast<std::uint32_t>(first * CHUNK_WORDS);
        limit_ = static_cast<std::uint32_t>((first + nchunks) * CHUNK_WORDS);
    }
    std::uint32_t at = top_;
    top_ += static_cast<std::uint32_t>(words);
    return at;
}

DpllClause *DpllClauseArena::make(bool extended, int id, const int *lits, std::size_t n, bool learnt, bool tlemma)
{
    std::uint32_t start = take(DpllClause::words(n, extended), n);
    if (start == MAX_WORDS) {
        return nullptr;
    }
    // The record's words lie in one block: the address of the first one
    // reaches all of them.
    std::uint32_t *mem = chunks_[start >> CHUNK_BITS] + (start & CHUNK_MASK);
    DpllClause *c = init_clause(mem, start + 1, extended, id, lits, n, learnt, tlemma);
    c->refword() |= DpllClause::ARENA_BIT;
    return c;
}

DpllClause *DpllClauseArena::copy(const DpllClause *c)
{
    std::size_t words = DpllClause::words(c->size(), c->extended());
    std::uint32_t start = take(words, c->size());
    if (start == MAX_WORDS) {
        return nullptr;
    }
    std::uint32_t *mem = chunks_[start >> CHUNK_BITS] + (start & CHUNK_MASK);
    // The source starts one word before c, at its tag, so the copy brings the old tag along and
    // the next line must overwrite it.
    std::memcpy(mem, reinterpret_cast<const std::uint32_t *>(c) - 1, words * sizeof(std::uint32_t));
    mem[0] = start + 1;
    return reinterpret_cast<DpllClause *>(mem + 1);
}

void DpllClauseArena::swap(DpllClauseArena &other) noexcept
{
    chunks_.swap(other.chunks_);
    blocks_.swap(other.blocks_);
    std::swap(top_, other.top_);
    std::swap(limit_, other.limit_);
    std::swap(line_padding_, other.line_padding_);
}

void DpllClauseArena::clear()
{
    chunks_.clear();
    blocks_.clear();
    top_ = limit_ = 0;
    line_padding_ = 0;
}

} // namespace qsol
