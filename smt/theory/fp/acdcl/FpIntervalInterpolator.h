#pragma once
// qsol::fp::FpIntervalInterpolator: Craig interpolants of the interval
// search's conflicts from their interval proofs. Every hypothesis, lemma,
// atom and bound of a proof is coloured A, B or shared by the query's term
// classifier; hypotheses and lemmas then get partial interpolants as
// clauses of the propositional labelled systems do (an A node the
// disjunction of its B-coloured and shared literals, a B node the negation
// of the disjunction of its A-coloured and shared ones), and resolutions
// join them by "or" on A pivots, "and" on B pivots and the case split on
// shared pivots. Shared colours read as B under McMillan's system and as A
// under the inverse one. Rounding-mode lemmas are interpolated by the side
// of their variable, and a proof under fixed rounding modes by
// substituting the modes' constants for their variables in its premise's
// interpolant. A conflict among rounding-mode equalities is interpolated
// by its A part's projection onto the shared rounding-mode variables, found
// over the sort's five values.
//
// With equality inlining on, an interval proof is first interpolated by
// equality substitution over its hypotheses alone (A-local ones against
// B-local ones); only when that finds nothing is the proof coloured and
// walked.
#include "smt/itp/TermClassifier.h"
#include "smt/proof/Proof.h"
#include "smt/theory/fp/acdcl/FpIntervalProof.h"
#include "smt/utils/Exception.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qsol::fp {

class FpIntervalInterpolator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };
    enum Color { A = 0, B = 1, SHARED = 2 };

    // system: 0 McMillan, 1 symmetric, 2 inverse McMillan.
    FpIntervalInterpolator(TermManager &tm, bool equality_inlining, int system);
    // Made by the solver from `theory.fp.interpolation_mode`.
    static FpIntervalInterpolator *from_option(TermManager &tm, int value);

    bool equality_inlining() const { return inlining_; }
    int system() const { return system_; }

    Term *get_interpolant(itp::TermClassifier &classifier, proof::Proof *p);

    // Debugging aids, called by nothing in the solver; both must follow a
    // get_interpolant call on the same proof (they read its node colours and
    // its classifier). dump_check_files writes "a_impl_itp_N.smt2" (the A
    // hypotheses and not I) and "b_and__itp_N.smt2" (the B hypotheses and
    // I), unsatisfiable when I is right, N a process-wide counter from 1;
    // it answers the two names. dump_query writes the proof's hypotheses as
    // an interpolation script (A in group 1, B in group 2, shared ones in
    // both) into the named file.
    std::pair<std::string, std::string> dump_check_files(proof::Proof *p, Term *itp);
    void dump_query(proof::Proof *p, const char *file_name);

private:
    struct BoundKey {
        Term *variable;
        std::uintptr_t value;
        bool operator==(const BoundKey &o) const { return variable == o.variable && value == o.value; }
    };
    struct BoundKeyHash {
        std::size_t operator()(const BoundKey &k) const { return k.value + (std::size_t(k.variable->get_id()) << 16); }
    };

    Term *interval_interpolant(proof::Proof *p);
    Term *eq_subst_interpolant(proof::Proof *p);
    Term *rounding_eq_interpolant(const std::vector<TheoryLit> &literals);
    Term *symbolic_rounding_interpolant(FpIntervalSymbolicRounding *sym);
    Term *rounding_lemma_interpolant(Term *formula);
    void split_sides(const std::vector<TheoryLit> &literals, std::vector<TheoryLit> (&side)[2]) const;
    Term *order_interpolant(const std::vector<TheoryLit> &literals);
    Term *unary_interpolant(const std::vector<TheoryLit> &literals);
    void color_proof(proof::Proof *p);
    Term *hyp_interpolant(FpIntervalHyp *h);
    Term *lemma_interpolant(FpIntervalLemma *l);
    // Null when premises were pushed on the work stack.
    Term *res_interpolant(FpIntervalRes *r);
    int node_color(proof::Proof *p) const;
    int lit_color(Term *atom) const;
    int interval_lit_color(const BoundLiteral &l) const;
    int color_of_class(itp::TermClass k) const;
    int rounding_side(Term *l, const char *uncolorable) const;
    Term *literal_term(std::uintptr_t lit);
    // The hypotheses of an interval proof, each once, depth first.
    std::vector<FpIntervalHyp *> hypotheses(proof::Proof *p) const;

    TermManager &tm_;
    bool inlining_;
    int system_;
    itp::TermClassifier *classifier_ = nullptr;
    std::unordered_map<proof::Proof *, Term *> partials_;
    std::vector<proof::Proof *> stack_;
    std::unordered_map<Term *, int> lit_colors_;
    std::unordered_map<BoundKey, int, BoundKeyHash> bound_colors_;
    std::unordered_map<proof::Proof *, int> node_colors_;
};

} // namespace qsol::fp
