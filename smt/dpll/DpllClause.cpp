// Allocation, release and text of the engine's clause records.
#include "smt/dpll/DpllClause.h"

#include "smt/utils/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>

namespace qsol {

DpllClause *init_clause(std::uint32_t *mem, std::uint32_t tag, bool extended, int id, const int *lits, std::size_t n,
                        bool learnt, bool tlemma)
{
    // The order of the writes matters: the trailer words are found through size(), so the header
    // comes first, and the asserts in the setters below read the extended bit and the learnt flag.
    mem[0] = tag;
    auto *c = reinterpret_cast<DpllClause *>(mem + 1);
    c->header = static_cast<std::uint32_t>(n);
    std::uint32_t abstraction = 0;
    for (std::size_t i = 0; i < n; ++i) {
        c->w[i] = lits[i];
        // One bit per variable modulo 32: literal 7 (variable 3) and literal 70 (variable 35) both
        // set bit 3. A clear bit therefore proves a variable absent, while a set bit proves
        // nothing.
        abstraction |= 1u << ((lits[i] >> 1) & 31);
    }
    c->w[n] = id * 2 + (extended ? 1 : 0);
    c->refword() = 1u | (learnt ? DpllClause::LEARNT_BIT : 0u) | (tlemma ? DpllClause::TLEMMA_BIT : 0u);
    if (learnt) {
        c->set_activity(0.0f);
    } else {
        c->set_abstraction(abstraction);
    }
    if (extended) {
        c->pp_state() = 0;
        c->scope_var() = -1;
    }
    return c;
}

DpllClause *make_clause(bool extended, int id, const int *lits, std::size_t n, bool learnt, bool tlemma)
{
    // The size has 24 bits in the header; a larger one would spill into the LBD.
    if (n > DpllClause::MAX_SIZE) {
        std::ostringstream msg;
        msg << "max clause size exceeded (size: " << n << ", max: " << DpllClause::MAX_SIZE << ")";
        throw Exception(msg.str());
    }
    void *mem = std::malloc(DpllClause::words(n, extended) * sizeof(std::uint32_t));
    if (!mem) {
        throw std::bad_alloc();
    }
    return init_clause(static_cast<std::uint32_t *>(mem), DpllClause::NO_TAG, extended, id, lits, n, learnt, tlemma);
}

DpllClause *make_clause(bool extended, int id, const std::vector<int> &lits, bool learnt, bool tlemma)
{
    return make_clause(extended, id, lits.data(), lits.size(), learnt, tlemma);
}

// The header of a block: its live records and whether records are still
// carved from it; the records follow.
struct DpllRecordBlocks::Block {
    static constexpr std::size_t BYTES = std::size_t{1} << 16;
    static constexpr std::size_t WORDS = BYTES / sizeof(std::uint32_t);
    static constexpr std::size_t FIRST_WORD = 4; // after the header
    std::uint32_t live;
    std::uint32_t open;

    // Blocks are aligned to their size, so clearing the low 16 bits of a record's address gives
    // its block: a tag at 0x51230 lies in the block at 0x50000.
    static Block *of(DpllClause *c)
    {
        auto at = reinterpret_cast<std::uintptr_t>(&c->tag());
        return reinterpret_cast<Block *>(at & ~static_cast<std::uintptr_t>(BYTES - 1));
    }
    std::uint32_t *words() { return reinterpret_cast<std::uint32_t *>(this); }
};

DpllRecordBlocks::~DpllRecordBlocks() { close_current(); }

// A block without live records is freed here because no later release would do it; otherwise
// clearing open leaves that to the last release.
void DpllRecordBlocks::close_current()
{
    if (current_) {
        current_->open = 0;
        if (current_->live == 0) {
            std::free(current_);
        }
        current_ = nullptr;
    }
}

DpllClause *DpllRecordBlocks::make(bool extended, int id, const int *lits, std::size_t n, bool learnt, bool tlemma)
{
    const std::size_t words = DpllClause::words(n, extended);
    // A block has room for 16384 - 4 = 16380 words, so an extended clause of up to 16373 literals
    // fits. Longer ones lack BLOCK_BIT and are freed individually.
    if (words > Block::WORDS - Block::FIRST_WORD) {
        return make_clause(extended, id, lits, n, learnt, tlemma);
    }
    if (current_) {
        // With top_ at 27 and four literals, the header would be word 12 of its line and the five
        // hot words would cross it; 4 words of padding put the header at word 32. The padding may
        // push top_ past the end, which the next test catches.
        top_ += DpllClause::line_padding(top_, n);
    }
    if (!current_ || top_ + words > Block::WORDS) {
        close_current();
        void *mem = std::aligned_alloc(Block::BYTES, Block::BYTES);
        if (!mem) {
            throw std::bad_alloc();
        }
        current_ = static_cast<Block *>(mem);
        current_->live = 0;
        current_->open = 1;
        top_ = Block::FIRST_WORD; // (the first record needs no padding)
        bases_.push_back(current_->words());
    }
    static_assert(std::size_t{1} << OFFSET_BITS == Block::WORDS, "a name's offset covers a block");
    std::uint32_t tag = DpllClause::NO_TAG;
    const std::size_t number = bases_.size() - 1;
    if (number < (std::size_t{1} << NUMBER_BITS)) {
        // The name points at the header, one word after the tag. In block 2 with top_ at 4 it is 2
        // * 16384 + 5 = 32773, which at() splits back into block 2, word 5.
        tag = NAME_FLAGS | static_cast<std::uint32_t>(number << OFFSET_BITS) | static_cast<std::uint32_t>(top_ + 1);
    }
    std::uint32_t *mem = current_->words() + top_;
    top_ += words;
    ++current_->live;
    DpllClause *c = init_clause(mem, tag, extended, id, lits, n, learnt, tlemma);
    // Set after init_clause, which overwrites the whole reference word.
    c->refword() |= DpllClause::BLOCK_BIT;
    return c;
}

void release_clause(DpllClause *c)
{
    if (!c) {
        return;
    }
    std::uint32_t &r = c->refword();
    // Only the low 27 bits are lowered, so the flags survive. The count must be at least 1, or the
    // subtraction would borrow into them.
    r = (r & ~DpllClause::REF_MASK) | ((r & DpllClause::REF_MASK) - 1);
    if ((r & DpllClause::REF_MASK) != 0 || (r & DpllClause::ARENA_BIT) != 0) {
        return;
    }
    if (r & DpllClause::BLOCK_BIT) {
        DpllRecordBlocks::Block *b = DpllRecordBlocks::Block::of(c);
        // An open block stays even with no live records, since make still carves from it;
        // close_current frees it later.
        if (--b->live == 0 && !b->open) {
            std::free(b);
        }
        return;
    }
    // The allocation starts at the tag word, not at the header that c points to.
    std::free(&c->tag());
}

std::string print_literals(const int *lits, std::size_t n)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) {
            out << ' ';
        }
        out << (lit_sign(lits[i]) ? "~" : "") << lit_var(lits[i]);
    }
    return out.str();
}

std::string print_clause(const DpllClause *c)
{
    std::ostringstream out;
    out << 'C' << c->id() << (c->learnt() ? "L" : "") << (c->tlemma() ? "T" : "") << '('
        << print_literals(c->begin(), c->size()) << " S:";
    if (c->extended()) {
        static const char states[] = "ANILD";
        int s = c->pp_state();
        // A state outside 0 to 4 prints no letter; a plain record has no state word and is shown
        // as A.
        if (s >= 0 && s <= 4) {
            out << states[s];
        }
    } else {
        out << 'A';
    }
    out << " L:" << c->scope_var_or_none() << " lrnt:" << (c->learnt() ? 1 : 0) << ')';
    return out.str();
}

} // namespace qsol
