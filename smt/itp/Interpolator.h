#pragma once
// Craig interpolants from a DPLL refutation. The A side is the set of
// interpolation groups selected in the atom classifier, every other group
// is B. Each proof node gets a partial interpolant: hypotheses and Boolean
// resolutions follow one of three labelled propositional systems
// (McMillan, symmetric, inverse McMillan), theory lemmas get what their
// theory interpolates for the lemma's proof, with the lemma's literals put
// on the side their variable's label says. A resolution chain whose first
// pivot is an atom that no group owns and no side was given (an ie-local
// subproof) is handled as a whole: its lemmas' theory proofs are split
// around AB-mixed equalities and their partial interpolants combined along
// the resolutions.
//
// One object serves one query: select the A groups, construct, call
// get_interpolant, destroy.
#include "smt/itp/AtomClassifier.h"
#include "smt/itp/TermClassifier.h"
#include "smt/itp/TheoryProofInterpolation.h"
#include "smt/proof/LiteralSet.h"
#include "smt/proof/Proof.h"

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

namespace qsol::itp {

enum InterpolationSystem { MCMILLAN = 0, SYMMETRIC = 1, INVERSE_MCMILLAN = 2 };

class Interpolator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    // `terms` describes the sides of the theory lemmas' terms (the symbols
    // of each side's formulas); the interpolator fixes the class of each
    // lemma atom by its variable's label before the walk.
    Interpolator(DpllSolver &dpll, TheoryProofInterpolation *theory, AtomClassifier &classifier, TermClassifier *terms);
    Interpolator(const Interpolator &) = delete;
    Interpolator &operator=(const Interpolator &) = delete;
    ~Interpolator();

    // The interpolant of the root's proof under the system (values other
    // than 0, 1, 2 select 0).
    Term *get_interpolant(proof::Proof *root, int system);

    // The side label of a variable under the running system (1 A, 2 B, 3 both, 0 none).
    int var_label(int v) const;
    int mcmillan_label(int v) const;
    int symmetric_label(int v) const;
    int inverse_mcmillan_label(int v) const;

    // --- debugging aids (nothing in the solver calls them)
    // The conjunctions of the A and of the B hypotheses of a proof.
    std::pair<Term *, Term *> leaf_formulas(proof::Proof *root);
    Term *clause_term(const DpllClause *c);
    // The clause each node derives, as literal sets in a table: a clause's
    // own literals; a chain's from its first antecedent's set, each step on
    // pivot D dropping the complement of D, adding the antecedent's set and
    // dropping D; literal_set_of creates an empty set for a node without one.
    using LiteralSetTable = std::unordered_map<proof::Proof *, proof::LiteralSet>;
    static proof::LiteralSet clause_literal_set(const DpllClause *c);
    proof::LiteralSet chain_literal_set(proof::Proof *chain, LiteralSetTable &table);
    static proof::LiteralSet &literal_set_of(proof::Proof *node, LiteralSetTable &table);
    // Writes the two checks of a partial interpolant I of a node whose
    // clause (in the table) splits into C_A and C_B by the sides of its
    // variables (or of its atoms): "res_a.NNNN.smt" with A & !(I | C_A) and
    // "res_b.NNNN.smt" with B & I & !C_B, in SMT-LIB 1 form; both are
    // unsatisfiable exactly when I is right. NNNN counts the calls of the
    // process from 0001. Answers the two file names.
    std::pair<std::string, std::string> dump_check_files(Term *a, Term *b, proof::Proof *node, LiteralSetTable &table,
                                                         Term *partial);
    // The literal codes in ascending order ("~" before a negative one's
    // variable, a blank after each), a newline; to standard output by default.
    static void print_literal_set(const proof::LiteralSet &set);
    static void print_literal_set(std::ostream &out, const proof::LiteralSet &set);

private:
    // a or b (a and b), without an operand the other has at its top or
    // absorbs.
    Term *join(Term *a, Term *b, bool disjunction);
    Term *literal_term(int lit) const;
    Term *clause_interpolant(const DpllClause *c, int target);
    Term *hypothesis_interpolant(proof::Proof *p);
    Term *lemma_interpolant(proof::Proof *p);
    Term *ie_local_interpolant(proof::Proof *chain);
    bool starts_ie_local(proof::Proof *p) const;
    void prepare_lemma_sides(proof::Proof *root);
    Term *find_partial(proof::Proof *p) const
    {
        auto it = partials_.find(p);
        return it == partials_.end() ? nullptr : it->second;
    }
    void set_partial(proof::Proof *p, Term *t) { partials_[p] = t; }

    DpllSolver &dpll_;
    TermManager &tm_;
    TheoryProofInterpolation *theory_;
    AtomClassifier &classifier_;
    TermClassifier *terms_;
    int system_ = MCMILLAN;
    std::unordered_map<proof::Proof *, Term *> partials_;
    std::vector<proof::Proof *> split_proofs_;
};

} // namespace qsol::itp
