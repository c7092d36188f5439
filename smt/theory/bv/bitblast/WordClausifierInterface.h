#pragma once
// The bit-blaster as the bit-vector solvers see it: it gives terms one
// literal per bit and emits the clauses that tie those literals together
// into the clause sink of each call. Two implementations: WordClausifier
// writes clauses directly, AigWordClausifier builds an and-inverter graph
// first and converts the cones that callers ask for.
#include "smt/control/Callbacks.h"
#include "smt/theory/bv/bitblast/ClauseSink.h"
#include "smt/utils/Exception.h"

#include <vector>

namespace qsol::bv {

class WordClausifierInterface {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    virtual ~WordClausifierInterface();
    virtual void set_logger(LogStream *logger) = 0;
    virtual void set_termination_test(TerminationTest *test) = 0;
    virtual bool has_bits(Term *t) = 0;
    // The literals of a term's bits (of a leaf only, for the graph
    // bit-blaster); false when it has none.
    virtual bool get_bits(Term *t, BitVec &out) = 0;
    // Blasts t and the sub-terms it needs; the literal of t's bit 0.
    virtual BitLit clausify(Term *t, ClauseSink &sink) = 0;
    // Forgets the bits of the terms blasted since t, t included (null: back
    // to the last scope mark, or everything for the graph bit-blaster).
    virtual void retract_to(Term *t) = 0;
    // Makes l equivalent to a = b; false (and nothing emitted) when the two
    // can never be equal.
    virtual bool encode_equality(BitLit l, Term *a, Term *b, ClauseSink &sink) = 0;
    virtual void ensure_clausified(Term *t, ClauseSink &sink) = 0;
    virtual bool is_leaf(Term *t) = 0;
    virtual void push_scope() = 0;
    virtual void pop_scope() = 0;
    virtual void set_fp_mode(bool on) = 0;
    virtual bool take_fp_variables(std::vector<Term *> &out) = 0;
    // Fresh literals equivalent to the bits of t (which has bits).
    virtual bool copy_bits(Term *t, BitVec &out, ClauseSink &sink) = 0;
};

// The bit-blaster of a bit-blast mode: 0 clauses directly, 1 a graph with
// one variable per node, 2 a graph with the cut-based conversion.
WordClausifierInterface *make_word_clausifier(TermManager *tm, int bit_blast_mode);

} // namespace qsol::bv
