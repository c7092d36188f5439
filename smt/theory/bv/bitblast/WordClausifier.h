#pragma once
// qsol::bv::WordClausifier: the bit-blaster that writes clauses directly.
// Its gates fold constants and equal or complementary inputs and otherwise
// take one fresh literal with its Tseitin clauses; comparison and equality
// atoms share their literal with the engine the sink feeds when the sink
// gives atoms literals.
#include "smt/theory/bv/bitblast/BlastCore.h"

namespace qsol::bv {

// Single-bit gates over bit literals, into the sink of the current call.
struct CnfGates {
    using Bit = BitLit;
    ClauseSink *sink = nullptr;
    TerminationPoll poll;

    Bit t() const { return LIT_TRUE; }
    Bit f() const { return LIT_FALSE; }
    Bit neg(Bit a) const { return -a; }
    Bit and_(Bit a, Bit b);
    Bit or_(Bit a, Bit b) { return -and_(-a, -b); }
    Bit xor_(Bit a, Bit b);
    Bit ite(Bit c, Bit x, Bit y);
    void fact(Bit b);
};

class WordClausifier : public WordClausifierInterface, private BlastCore<CnfGates> {
public:
    explicit WordClausifier(TermManager *tm);
    ~WordClausifier() override;

    void set_logger(LogStream *logger) override { set_core_logger(logger); }
    void set_termination_test(TerminationTest *test) override { set_core_termination_test(test); }
    bool has_bits(Term *t) override { return bits_.contains(t); }
    bool get_bits(Term *t, BitVec &out) override;
    BitLit clausify(Term *t, ClauseSink &sink) override;
    void retract_to(Term *t) override { retract(t); }
    bool encode_equality(BitLit l, Term *a, Term *b, ClauseSink &sink) override;
    void ensure_clausified(Term *t, ClauseSink &sink) override;
    bool is_leaf(Term *t) override { return leaf(t); }
    void push_scope() override { trail_.push_back(nullptr); }
    void pop_scope() override { retract(nullptr); }
    void set_fp_mode(bool on) override { set_fp(on); }
    bool take_fp_variables(std::vector<Term *> &out) override { return take_fp(out); }
    bool copy_bits(Term *t, BitVec &out, ClauseSink &sink) override;

private:
    void encoded(Term *t, Word &w) override;
    Bit fresh() override { return gates_.sink->new_var(); }

    CnfGates gates_;
};

} // namespace qsol::bv
