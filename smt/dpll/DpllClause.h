#pragma once
// Literals, truth values and the clause record of the DPLL engine.
//
// A literal is variable * 2 + sign (1 = negated); lit_Undef and lit_Error
// are reserved. A truth value is one byte: 0 true, 1 false, anything with
// the bit of weight 2 undefined; the value of a literal is its variable's
// byte exclusive-or its sign.
//
// A clause of n literals is one block of 32-bit words: the tag word (the
// reference by which the engine's watch lists name the record), the header
// (size in bits 0-23, LBD in bits 24-31), the literals (the first two are
// watched), the identifier word (id * 2, plus 1 when the record is
// extended), the reference word (27-bit count, bit 27 block, bit 28
// relocated, bit 29 arena, bit 30 learnt, bit 31 theory lemma), the activity (learnt) or the
// abstraction (problem clause), and, when extended, the preprocessing state
// word and the scope variable. A DpllClause pointer points at the header.
// Every list, reason in proof mode, proof node or index that keeps a record
// holds a reference.
//
// A record is either allocated on its own (make_clause; freed by the last
// release), carved from a block of an engine's DpllRecordBlocks (problem
// clauses; a block is freed when its last record is released and no more
// records are carved from it) or placed in an engine's clause arena (learnt
// clauses that only the engine refers to; the arena reclaims them when it is
// compacted). The tag of an arena record is its arena reference (bit 30
// clear), that of a carved record its name in the blocks (bits 30 and 29
// set); a record of its own has NO_TAG, or the engine's slot while it is
// attached (bit 30 set, bit 29 clear). Bit 31 is free for the watchers.
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qsol {

using lbool = std::uint8_t;
constexpr lbool l_True = 0;
constexpr lbool l_False = 1;
constexpr lbool l_Undef = 2;
inline bool lbool_undef(lbool v) { return (v & 2) != 0; }

constexpr int lit_Undef = -2;
constexpr int lit_Error = -1;
inline int mk_lit(int var, bool negated) { return 2 * var + (negated ? 1 : 0); }
inline int lit_var(int lit) { return lit >> 1; }
inline bool lit_sign(int lit) { return (lit & 1) != 0; }
inline int lit_neg(int lit) { return lit ^ 1; }

struct DpllClause {
    static constexpr unsigned MAX_SIZE = 16777215;
    static constexpr std::uint32_t REF_MASK = 0x07FFFFFFu;
    static constexpr std::uint32_t BLOCK_BIT = 1u << 27;
    static constexpr std::uint32_t RELOCATED_BIT = 1u << 28;
    static constexpr std::uint32_t ARENA_BIT = 1u << 29;
    static constexpr std::uint32_t LEARNT_BIT = 1u << 30;
    static constexpr std::uint32_t TLEMMA_BIT = 1u << 31;

    std::uint32_t header;
    std::int32_t w[]; // literals, then the trailer words

    unsigned size() const { return header & 0xFFFFFFu; }
    unsigned lbd() const { return header >> 24; }
    void set_lbd(unsigned l) { header = (header & 0xFFFFFFu) | ((l > 255 ? 255u : l) << 24); }
    int &operator[](unsigned i) { return w[i]; }
    int operator[](unsigned i) const { return w[i]; }
    int *begin() { return w; }
    int *end() { return w + size(); }
    const int *begin() const { return w; }
    const int *end() const { return w + size(); }

    int id() const { return w[size()] >> 1; }
    bool extended() const { return (w[size()] & 1) != 0; }
    std::uint32_t &refword() { return reinterpret_cast<std::uint32_t &>(w[size() + 1]); }
    std::uint32_t refword() const { return static_cast<std::uint32_t>(w[size() + 1]); }
    std::uint32_t refcount() const { return refword() & REF_MASK; }
    bool learnt() const { return (refword() & LEARNT_BIT) != 0; }
    bool tlemma() const { return (refword() & TLEMMA_BIT) != 0; }
    void set_tlemma(bool on) { refword() = on ? (refword() | TLEMMA_BIT) : (refword() & ~TLEMMA_BIT); }
    // The third trailer word has one meaning per kind of record: the
    // activity of a learnt clause, the literal abstraction of a problem
    // clause, and, once an arena compaction has copied the record
    // (RELOCATED_BIT), the arena reference of its copy.
    float activity() const
    {
        assert(learnt() && "activity of a problem clause");
        return std::bit_cast<float>(w[size() + 2]);
    }
    void set_activity(float a)
    {
        assert(learnt() && "activity of a problem clause");
        w[size() + 2] = std::bit_cast<std::int32_t>(a);
    }
    std::uint32_t abstraction() const
    {
        assert(!learnt() && "abstraction of a learnt clause");
        return static_cast<std::uint32_t>(w[size() + 2]);
    }
    void set_abstraction(std::uint32_t a)
    {
        assert(!learnt() && "abstraction of a learnt clause");
        w[size() + 2] = static_cast<std::int32_t>(a);
    }
    bool relocated() const { return (refword() & RELOCATED_BIT) != 0; }
    std::uint32_t forward_ref() const
    {
        assert(relocated() && "forward reference of a record that was not copied");
        return static_cast<std::uint32_t>(w[size() + 2]);
    }
    void set_forward_ref(std::uint32_t ref)
    {
        assert(in_arena() && !relocated() && "only an arena record is copied, once");
        refword() |= RELOCATED_BIT;
        w[size() + 2] = static_cast<std::int32_t>(ref);
    }
    // The preprocessing state and the scope variable of an extended record.
    std::int32_t &pp_state()
    {
        assert(extended() && "preprocessing state of a plain record");
        return w[size() + 3];
    }
    std::int32_t pp_state() const
    {
        assert(extended() && "preprocessing state of a plain record");
        return w[size() + 3];
    }
    std::int32_t &scope_var()
    {
        assert(extended() && "scope variable of a plain record");
        return w[size() + 4];
    }
    std::int32_t scope_var_or_none() const { return extended() ? w[size() + 4] : -1; }

    bool in_arena() const { return (refword() & ARENA_BIT) != 0; }
    // The word before the header.
    std::uint32_t &tag() { return reinterpret_cast<std::uint32_t *>(this)[-1]; }
    std::uint32_t tag() const { return reinterpret_cast<const std::uint32_t *>(this)[-1]; }

    void ref() { ++refword(); }

    // Words of a record of n literals, the tag word included.
    static std::size_t words(std::size_t n, bool extended) { return n + (extended ? 7 : 5); }
    // The words of padding to put before a record of n literals whose tag
    // word would be word `at` of a 64-byte aligned area, so that its header
    // and first four literals (what a visit of unit propagation reads) do
    // not cross a cache line: 0 unless they would.
    static std::size_t line_padding(std::size_t at, std::size_t n)
    {
        constexpr std::size_t line_words = 16;
        const std::size_t head = (at + 1) % line_words; // the header's word in its line
        const std::size_t hot = 1 + (n < 4 ? n : 4);
        return head + hot > line_words ? line_words - head : 0;
    }
    static constexpr std::uint32_t NO_TAG = 0xFFFFFFFFu;
};

// Fills a record of n literals at mem (words(n, extended) words) with
// reference count 1 and the given tag; the result points into mem.
DpllClause *init_clause(std::uint32_t *mem, std::uint32_t tag, bool extended, int id, const int *lits, std::size_t n,
                        bool learnt, bool tlemma);

// Makes a record with reference count 1; raises qsol::Exception for a clause
// of more than MAX_SIZE literals.
DpllClause *make_clause(bool extended, int id, const std::vector<int> &lits, bool learnt, bool tlemma);
DpllClause *make_clause(bool extended, int id, const int *lits, std::size_t n, bool learnt, bool tlemma);
// Blocks of 64 KiB (aligned to their size) from which an engine carves the
// records of its problem clauses one after the other: one allocation per
// block instead of one per record, and the records of clauses made together
// side by side. Each block counts its live records; the last release frees
// it once the engine has moved on to another block (or is gone), so a record
// may outlive the engine that made it.
//
// A carved record's tag is its name: NAME_FLAGS, the number of its block
// (blocks are numbered in the order they were made) in bits 14-28 and the
// word of its header inside the block in bits 0-13. at() finds the record
// from its name with one read of the short table of blocks, so the engine's
// watchers name problem clauses directly. Records carved after the first
// 2^15 blocks (2 GiB) get no name (NO_TAG).
class DpllRecordBlocks {
public:
    static constexpr unsigned OFFSET_BITS = 14;
    static constexpr unsigned NUMBER_BITS = 15;
    static constexpr std::uint32_t NAME_FLAGS = 3u << 29;
    static constexpr std::uint32_t NAME_MASK = (1u << 29) - 1;

    DpllRecordBlocks() = default;
    DpllRecordBlocks(const DpllRecordBlocks &) = delete;
    DpllRecordBlocks &operator=(const DpllRecordBlocks &) = delete;
    ~DpllRecordBlocks();
    // A record like make_clause's, carved from the current block; records
    // too long for a block are allocated on their own.
    DpllClause *make(bool extended, int id, const int *lits, std::size_t n, bool learnt, bool tlemma);
    // The live record whose name (the tag without NAME_FLAGS) is given.
    DpllClause *at(std::uint32_t name) const
    {
        return reinterpret_cast<DpllClause *>(bases_[name >> OFFSET_BITS] + (name & ((1u << OFFSET_BITS) - 1)));
    }
    // The header of a block (found from a record's address by release_clause).
    struct Block;

private:
    void close_current();
    Block *current_ = nullptr;
    std::size_t top_ = 0; // next free word of the current block
    // The first word of every block made, by number (entries of freed
    // blocks stay: no live record names them).
    std::vector<std::uint32_t *> bases_;
};

// Lowers the reference count; frees a record of its own at 0 (an arena
// record stays where it is until the arena is compacted). Null is ignored.
void release_clause(DpllClause *c);

// "C17L(~3 5 S:A L:-1 lrnt:1)".
std::string print_clause(const DpllClause *c);
// Literals separated by blanks, "~" before negated ones.
std::string print_literals(const int *lits, std::size_t n);

} // namespace qsol
