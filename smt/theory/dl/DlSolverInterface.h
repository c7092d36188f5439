#pragma once
// qsol::DlSolverInterface: the arithmetic theory solver for conjunctions of
// difference constraints (x - y <= c, x <= c, their strict forms, and the
// equalities between such terms), over the integers or the rationals.
//
// Every told atom whose linear form has at most two variables, with
// opposite coefficients when there are two, all of them declared constants
// of one sort, is kept as p - q <= c (or p - q = c), a bound on one
// variable going against a zero node of its sort. An assumed literal waits
// for the next check; there each becomes one edge (two for an equality) of
// a DiffGraph, whose negative cycle is the conflict (the literals of its
// edges). A strict bound over the rationals carries -1 in the weight's
// infinitesimal part; over the integers it is tightened to c - 1. After an
// edge goes in, the unassigned atoms it decides are implied: in a graph of
// at most DistanceMatrix::max_nodes nodes with small integral weights, every
// atom whose pair the edge brings closer (the distances of all pairs are
// kept, see DistanceMatrix), explained when asked by a shortest path over
// the edges that were in when it was implied; in other graphs, the atoms
// that paths of up to three edges through it decide (it and at most one
// edge at each end; see propagate_pair), explained by the literals of
// those edges. A backtrack that keeps the edges hands them out again. A negated
// equality costs nothing until a complete check whose potentials give both
// sides one value: then the split a = b or not a <= b or not b <= a goes to
// the search. Model values are the potentials relative to the zero node,
// with the infinitesimal given a value small enough for every asserted
// edge and negated equality.
//
// With proofs on (interpolation), a conflict and an explanation carry the
// refuted set of literals (dl::DlRefutation), a split lemma its three atoms;
// a partial interpolant is read off the negative cycle of the refuted set
// (see CycleRuns.h): the runs of A's edges, summed, or kept apart under the
// interpolation mode that keeps sums apart (mode 2 takes B's runs and
// negates them). Proofs are exported as sums of hypotheses.
//
// An equality that another theory derives between terms of the fragment is
// an assumption of its own, its edges explained by that theory (with proofs
// on, it hands the work to the general solver instead, whose proofs chain
// the other theory's). Anything
// else (an atom outside the fragment, an arithmetic interface term, an
// interface equality over other terms) hands the solver's work
// to the general arithmetic solver, once: it is told every live atom and
// given the levels and assumptions so far, and answers everything from
// then on; the explanations of the literals implied before stay answered
// here, and so does a conflict that stands at the hand-over. Equalities
// between terms of other sorts are ignored.
#include "smt/control/Configuration.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/dl/CycleRuns.h"
#include "smt/theory/dl/DiffGraph.h"
#include "smt/theory/dl/DiseqRepair.h"
#include "smt/theory/dl/DistanceMatrix.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qsol {

class LaSolverInterface;

class DlSolverInterface : public TheorySolver {
public:
    DlSolverInterface(LaConfig *config, TermManager *tm);
    ~DlSolverInterface() override;

    std::string name() const override { return "la"; }
    void set_logger(LogStream *logger) override;
    void set_termination_test(TerminationTest *test) override;
    void set_polarity_checker(PolarityChecker *pc) override;
    void set_eq_listener(EqPropagationHub *hub) override;
    void set_interpolation_groups(const itp::AtomClassifier *groups) override;
    TellAtomResult tell_atom(Term *atom) override;
    // The key is the atom's index here plus one.
    TellAtomResult tell_engine_atom(Term *atom, int var) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void prepare_backtrack_point() override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    bool assume_literal(TheoryLit lit) override;
    bool assume_keyed(TheoryLit lit, std::uint64_t key) override;
    bool assume_equality(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    proof::Proof *conflict_proof() override;
    TheoryLit next_implied() override;
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override;
    proof::Proof *explanation_proof(TheoryLit lit) override;
    bool has_pending() override;
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    proof::Proof *lemma_proof(std::int32_t handle) override;
    void retract_lemma(std::int32_t handle) override;
    void compute_model() override;
    Term *model_value(Term *t) override;
    int value_level(Term *t) override;
    void build_abstract_model() override;
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;
    bool shares_term(Term *t) const override
    {
        Type *type = t->get_type();
        return type == term_manager->get_int_type() || type == term_manager->get_real_type();
    }
    void remove_interface_term(Term *t) override;
    bool equality_relevant(Term *a, Term *b) override;
    bool equality_relevant_side(Term *t) override;
    StatPairList statistics() override;
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                          EqSubstMap &map) override;
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override;

    // Whether the general arithmetic solver took over.
    bool fell_back() const { return la_ != nullptr; }

private:
    // A told atom: p - q <= c, or p - q = c when eq.
    struct Atom {
        Term *term = nullptr;
        int p = -1, q = -1;
        dl::Weight c;
        bool eq = false;
        bool integer = false;
        signed char fixed = 0;   // +1 / -1: its numbers alone make it true / false
        signed char value = 0;   // the assumed polarity, 0 while unassumed
        bool implied = false;    // an implication of it is pending or explained
        bool split_given = false;
        int live = 0;            // tellings not retracted
        // the assumptions whose edges implied it (-1: none)
        std::array<int, 3> reason = {-1, -1, -1};
        // implied by the distance matrix: the edges below this index hold a
        // path q ~> p (from_q) or p ~> q that decides it, found when it is
        // explained (-1: not so implied)
        int path_edges = -1;
        bool from_q = false;
        bool both_paths = false; // an equality implied by paths both ways
    };
    // What processing an assumption found before it: the graph's edges, the
    // negated equalities and the implication trail.
    struct Processed {
        std::size_t edges, diseqs, implied, matrix;
    };

    // The atom's difference form; false when it is outside the fragment.
    bool normalize(Term *atom, Atom &out);
    bool normalize_sides(Term *left, Term *right, bool eq, Atom &out);
    // Appends the literals behind the assumption at pos.
    void reasons_of(std::size_t pos, std::vector<TheoryLit> &out) const;
    // Tells the general solver the assumption at pos; false when it fails.
    bool replay(std::size_t pos);
    int node_of(Term *leaf, bool integer);
    int zero_node(bool integer);
    int atom_index(Term *atom) const
    {
        const std::size_t id = atom->get_id();
        return id < atom_of_term_.size() ? atom_of_term_[id] - 1 : -1;
    }
    bool assume_atom(TheoryLit lit, int index);
    bool process(std::size_t i);
    bool equal_back(int y, int x, const dl::Weight &w) const;
    bool add_edge(int p, int q, const dl::Weight &w, std::uint32_t tag);
    void propagate_pair(int p, int q, const dl::Weight &w, int reason);
    // Brings the table of atoms by node pair up to the graph's nodes; false
    // when there are too many nodes for it.
    bool index_pairs();
    void link_pair(int index);
    void refresh_closed(int index);
    void set_closed(int index, bool closed);
    void imply(int index, bool negated, int r0, int r1, int r2);
    // Decides the open atoms over x and y by dist(x, y) of the matrix.
    void imply_by_distance(int x, int y, const dl::DistanceMatrix::Dist &d);
    // Appends the literals behind an implied atom.
    void implied_reasons(const Atom &a, std::vector<TheoryLit> &out);
    // The weight of the negation of p - q <= c as a bound q - p <= ...
    dl::Weight negated_bound(const Atom &a) const;
    bool pure_positive(Term *eq) const;
    Term *split_inequality(Term *eq, bool upper);
    bool evaluate(Term *t, Number &out);
    // Moves potentials so that the negated equalities hold where they can
    // (see DiseqRepair).
    void repair_diseqs();
    void fall_back();

    // Proofs and interpolation (DlSolverProofs.cpp).
    static bool proofs_wanted(const LaConfig *config);
    proof::Proof *refutation_of_implied(TheoryLit lit, const std::vector<TheoryLit> &reasons) const;
    // The edges of a refuted set of literals, on the nodes they meet
    // (renumbered from 0; node_terms the term of each, null for a zero
    // node), each on A's side when in_a says so of its literal. A literal
    // that its numbers alone make false is returned in `alone` instead.
    // With origins, each edge's literal and, for an equality, the bound it
    // stands for (-1 the upper, +1 the lower; 0 for an inequality).
    void refuted_edges(const std::vector<TheoryLit> &lits, const std::function<bool(TheoryLit)> &in_a,
                       std::vector<dl::SideEdge> &edges, std::vector<Term *> &node_terms, TheoryLit &alone,
                       std::vector<std::pair<TheoryLit, int>> *origins = nullptr) const;
    Term *refutation_interpolant(itp::TermClassifier &classifier, const std::vector<TheoryLit> &lits) const;
    // to - from <= w (strict when w's infinitesimal part is negative)
    Term *runs_term(const std::vector<dl::Run> &runs, const std::vector<Term *> &node_terms, bool sum) const;

    LaConfig *config_;
    bool logger_given_ = false;
    dl::DiffGraph graph_;
    std::vector<Term *> term_of_node_;
    std::vector<bool> node_int_;
    std::vector<int> node_of_term_; // by term id, node + 1
    int zero_[2] = {-1, -1};        // real, integer
    std::vector<Atom> atoms_;
    std::vector<int> atom_of_term_; // by term id, index + 1
    // the atoms over each node, with their other node
    struct NodeAtom {
        int other;
        int atom;
    };
    std::vector<std::vector<NodeAtom>> atoms_of_node_;
    // by node: how many atoms over it are open (see closed_)
    std::vector<int> node_open_;
    // the atoms over each pair of nodes, as a list through pair_next_ from
    // the head of the pair's cell pair_cells_[u * pair_dim_ + v] (either
    // order), with the number of them that are open, for graphs of at most
    // max_pair_nodes nodes; built at the first implication walk that uses
    // it, again after nodes are added
    static constexpr std::size_t max_pair_nodes = 1024;
    // the most edges out of p (into q) that paths through a new edge q -> p
    // are extended over
    static constexpr std::size_t max_path_degree = 32;
    struct PairCell {
        int head = -1;
        int open = 0;
    };
    std::vector<PairCell> pair_cells_;
    std::vector<int> pair_next_;
    // by atom: 1 when it is assigned, implied or retracted (nothing to imply)
    std::vector<unsigned char> closed_;
    std::size_t pair_dim_ = 0;
    std::vector<std::pair<Term *, int>> tells_;

    // The assumptions in order: a literal and its atom's index, or an
    // interface equality (literal 0, index -2 - k for its form eq_forms_[k]).
    std::vector<TheoryLit> assumed_;
    std::vector<int> assumed_index_;
    std::vector<TheoryEq *> assumed_eq_;
    std::vector<Atom> eq_forms_;
    std::vector<Processed> processed_;
    std::vector<std::size_t> level_marks_; // assumed_ sizes
    std::vector<int> diseqs_;
    std::vector<int> implied_trail_;
    std::vector<TheoryLit> implied_queue_;
    std::size_t implied_head_ = 0;
    // the implications handed out, with the level they were handed at
    struct Handed {
        TheoryLit lit;
        int index;
        int level;
    };
    std::vector<Handed> handed_;
    // propagation's scratch: the nodes one edge from the new edge's ends,
    // with the weight and assumption of that edge
    struct Near {
        dl::Weight fwd, bwd;
        int fwd_tag = -1, bwd_tag = -1;
    };
    std::vector<Near> near_;
    std::vector<unsigned> fwd_stamp_, bwd_stamp_; // reached while equal to stamp_
    std::vector<int> fwd_, bwd_;
    unsigned stamp_ = 0;
    // while the graph has few enough nodes and small integral weights, the
    // distances of all pairs, which decide every atom the edges decide
    // (instead of the paths through each new edge); decided when the first
    // edge goes in, dropped for good when a node or a weight does not fit
    dl::DistanceMatrix matrix_;
    bool matrix_on_ = false;
    std::vector<std::uint32_t> path_tags_;

    bool in_conflict_ = false;
    // a conflict found here, or by a failed replay, when the general solver
    // took over: conflict_ holds it until the next backtrack
    bool kept_conflict_ = false;
    std::vector<TheoryLit> conflict_;
    std::vector<int> pending_splits_;
    dl::DiseqRepair repair_;
    std::vector<dl::Diseq> repair_input_;
    // the steps a repair may take, per negated equality: halved when a
    // repair fails, doubled when one succeeds
    std::size_t repair_scale_ = max_repair_scale;
    static constexpr std::size_t max_repair_scale = 8;
    std::vector<int> lemma_atoms_;

    std::vector<Number> model_;
    bool model_ready_ = false;

    // the general solver, once it took over, and the explanations kept from
    // before (literal, reason, level)
    std::unique_ptr<LaSolverInterface> la_;
    struct Frozen {
        TheoryLit lit;
        std::vector<TheoryLit> reasons;
        int level;
    };
    std::vector<Frozen> frozen_;
    // the handle of the general solver's first lemma
    std::int32_t la_lemma_base_ = 0;

    bool proofs_ = false;
    const itp::AtomClassifier *groups_ = nullptr;
    // the general solver's proof of a conflict it met in the hand-over
    proof::ProofPtr kept_la_proof_;
    // the last literal explained here, and its reasons
    TheoryLit explained_lit_ = 0;
    std::vector<TheoryLit> explained_;

    long num_checks_ = 0, num_conflicts_ = 0, num_implied_ = 0, num_splits_ = 0;
    long num_repairs_ = 0, num_repaired_ = 0;
};

} // namespace qsol
