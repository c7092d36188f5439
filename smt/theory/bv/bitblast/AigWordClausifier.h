#pragma once
// qsol::bv::AigWordClausifier: the bit-blaster that builds every term as an
// and-inverter graph first (structural hashing and two-level rewriting share
// and simplify sub-circuits across all terms before any clause exists) and
// converts only the cones that callers ask for: one variable per node with
// its three clauses, or, with logic synthesis, the cut-based conversion
// that covers the cone with four-input cuts and writes an irredundant CNF
// of each cut's function. Node literals are kept per scope.
#include "smt/aig/AigManager.h"
#include "smt/theory/bv/bitblast/BlastCore.h"

#include <vector>

namespace qsol::bv {

struct AigGates {
    using Bit = AigEdge;
    AigManager *aig = nullptr;
    TerminationPoll poll;
    // The facts made so far, converted to unit clauses by the clausifier.
    std::vector<AigEdge> facts;

    Bit t() const { return aig->true_node(); }
    Bit f() const { return aig->false_node(); }
    Bit neg(Bit a) const { return aig_not(a); }
    Bit and_(Bit a, Bit b)
    {
        poll.tick();
        return aig->make_and(a, b);
    }
    Bit or_(Bit a, Bit b) { return aig_not(and_(aig_not(a), aig_not(b))); }
    Bit xor_(Bit a, Bit b)
    {
        Bit both_false = and_(aig_not(a), aig_not(b));
        Bit both_true = and_(a, b);
        return and_(aig_not(both_false), aig_not(both_true));
    }
    Bit ite(Bit c, Bit x, Bit y)
    {
        Bit else_side = and_(aig_not(c), y);
        Bit then_side = and_(c, x);
        return aig_not(and_(aig_not(then_side), aig_not(else_side)));
    }
    void fact(Bit b)
    {
        if (b != aig->true_node()) {
            facts.push_back(b);
        }
    }
};

class AigWordClausifier : public WordClausifierInterface, private BlastCore<AigGates> {
public:
    AigWordClausifier(TermManager *tm, bool logic_synthesis);
    ~AigWordClausifier() override;

    void set_logger(LogStream *logger) override { set_core_logger(logger); }
    void set_termination_test(TerminationTest *test) override { set_core_termination_test(test); }
    bool has_bits(Term *t) override { return bits_.contains(t); }
    bool get_bits(Term *t, BitVec &out) override;
    BitLit clausify(Term *t, ClauseSink &sink) override;
    void retract_to(Term *t) override { retract(t); }
    bool encode_equality(BitLit l, Term *a, Term *b, ClauseSink &sink) override;
    void ensure_clausified(Term *t, ClauseSink &) override { walk(t); }
    bool is_leaf(Term *t) override { return leaf(t); }
    void push_scope() override
    {
        scopes_.emplace_back();
        scope_starts_.push_back({trail_.size(), fp_reported(), facts_added_});
    }
    void pop_scope() override;
    void set_fp_mode(bool on) override { set_fp(on); }
    bool take_fp_variables(std::vector<Term *> &out) override { return take_fp(out); }
    bool copy_bits(Term *t, BitVec &out, ClauseSink &sink) override;

    AigManager &graph() { return aig_; }
    // The literal of an edge after a conversion, or LIT_NONE.
    BitLit edge_literal(AigEdge e) const;

private:
    class CutSink;
    AigEdge fresh() override { return aig_.make_var(next_input_++); }
    // The literal of edge e in the sink, converting its cone; a node without
    // a literal that is preset takes the preset literal.
    BitLit convert(AigEdge e, ClauseSink &sink, AigEdge preset_node, BitLit preset);
    BitLit convert_tseitin(AigEdge e, ClauseSink &sink, AigEdge preset_node, BitLit preset);
    void set_literal(std::uint32_t node, BitLit l);
    // Converts e with the literal l as the literal of e's node when that node
    // has none yet; otherwise ties l to e's literal.
    void convert_as(AigEdge e, BitLit l, ClauseSink &sink);
    // The clauses of l <-> (x = y) over the words' bit literals (see the
    // source); false when the words differ in a bit whatever the inputs.
    bool equality_clauses(BitLit l, const Word &x, const Word &y, ClauseSink &sink);
    void tie_equality(AigEdge eq, BitLit l, const Word &x, const Word &y, ClauseSink &sink);
    // Converts the facts not yet in the sink's current scopes into unit
    // clauses (after a cone that made them was converted).
    void add_facts(ClauseSink &sink);

    AigManager aig_;
    AigGates gates_;
    bool logic_synthesis_;
    std::uint32_t next_input_ = 2;
    HashMap<std::uint32_t, BitLit> node_literals_;
    std::vector<std::vector<std::uint32_t>> scopes_;
    // Where each scope began: the trail's size and the floating-point
    // variables reported by then.
    struct ScopeStart {
        std::size_t trail, fp, facts;
    };
    // How many of gates_.facts the sink holds.
    std::size_t facts_added_ = 0;
    std::vector<ScopeStart> scope_starts_;
};

} // namespace qsol::bv
