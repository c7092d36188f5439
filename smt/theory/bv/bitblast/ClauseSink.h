#pragma once
// Where the bit-blasters put their clauses. A bit literal is a signed 32-bit
// integer: 1 is true, -1 false, 0 no literal, v + 2 the variable v of the
// engine a sink feeds and -(v + 2) its negation. A sink drops a clause that
// holds the literal true and removes the false literals of the others, so
// the circuits emit clauses over constants freely.
#include "smt/terms/Term.h"
#include "smt/utils/LogStream.h"

#include <cstdint>
#include <vector>

namespace qsol::bv {

using BitLit = std::int32_t;
constexpr BitLit LIT_TRUE = 1;
constexpr BitLit LIT_FALSE = -1;
constexpr BitLit LIT_NONE = 0;
using BitVec = std::vector<BitLit>;

// The engine literal (2 * variable + sign) of a variable bit literal.
inline int engine_lit_of(BitLit b) { return 2 * ((b < 0 ? -b : b) - 2) + (b < 0 ? 1 : 0); }
// The bit literal of an engine literal.
inline BitLit bit_lit_of(int engine_lit) { return (engine_lit & 1) ? -((engine_lit >> 1) + 2) : (engine_lit >> 1) + 2; }

class ClauseSink {
public:
    virtual ~ClauseSink();
    virtual void on_reserved_1() {}
    virtual void on_reserved_2() {}
    // A fresh positive literal of the engine the sink feeds.
    virtual BitLit new_var() = 0;
    // The literal that stands for a Boolean atom in that engine, when the
    // sink gives atoms their own literals.
    virtual bool atom_literal(Term *atom, BitLit &out) = 0;
    // Commits the clause in the buffer and empties it.
    virtual void add_clause() = 0;

    void add_clause2(BitLit a, BitLit b);
    void add_clause3(BitLit a, BitLit b, BitLit c);
    void add_clause4(BitLit a, BitLit b, BitLit c, BitLit d);
    BitVec &buffer() { return buffer_; }

protected:
    // Converts the buffer to engine literals into out; false when the clause
    // holds the literal true (then nothing is to be added). Empties the buffer.
    bool take_buffer(std::vector<int> &out);
    BitVec buffer_;
};

// The clauses the sinks have been given (through their buffers) so far in
// the process: the bit-blasters' work, whatever the machine and its load.
unsigned long long clauses_of_process();

// "?", "T", "F", or "~" for a negation and then the variable.
struct PrintBitLit {
    BitLit lit;
};
LogStream &operator<<(LogStream &log, PrintBitLit l);
// "[ b(n-1), ..., b0 ]"
struct PrintBitVec {
    const BitVec &bits;
};
LogStream &operator<<(LogStream &log, PrintBitVec v);

} // namespace qsol::bv
