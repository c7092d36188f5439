#pragma once
// qsol::StdTheoryManager: the theory manager the environment builds over its
// DPLL engine. It owns the theory solvers, tells them the atoms of the
// engine's variables, hands each solver the assignments it asked for, runs
// partial and complete checks in solver order (stopping at the first
// inconsistent solver), passes implied literals on with lazy explanations
// asked of the solver that implied them, turns solver lemmas into engine
// clauses, and backtracks the solvers with the engine.
//
// Engine literals are variable * 2 + sign (sign 1 = negated); theory
// literals are atom addresses with bit 0 set for a negated atom.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/dpll/TheoryManager.h"
#include "smt/itp/TheoryProofInterpolation.h"
#include "smt/theory/EqPropagationHub.h"
#include "smt/theory/TheoryCombinationChain.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/arr/ModelComputer.h"
#include "smt/theory/combination/CardinalityChecker.h"
#include "smt/theory/euf/EufSolverInterface.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol {

class FpBvDpllCombination;
class ArrSolverInterface;
class StdTheoryManager;

// The manager's model computer for the array solvers (ArrModelComputer.cpp).
std::unique_ptr<arr::ModelComputer> make_array_model_computer(StdTheoryManager &manager, TermManager &tm);

class StdTheoryManager : public TheoryManager, public itp::TheoryProofInterpolation {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    StdTheoryManager(Configuration *config, TermManager *tm, DpllSolver *dpll);
    ~StdTheoryManager() override;

    void set_logger(LogStream *logger);
    void set_termination_test(TerminationTest *test);
    // Ends the waiting of Boolean constants outside the e-graph (see
    // quieting_; it is on from the start unless the engine's clause
    // preprocessor runs, which freezes only the variables a theory reads):
    // for an engine whose trail the manager cannot read, before any atom.
    void tell_constants_now() { tell_quiet_constants(); }
    void set_polarity_checker(PolarityChecker *pc);
    // Hands the interpolation groups to every solver (null: none).
    void set_interpolation_groups(const itp::AtomClassifier *groups);
    EufSolverInterface *euf_solver() { return euf_; }
    // The array theory solver (present, taking part only when enabled).
    ArrSolverInterface *arr_solver() { return arr_; }
    // Present with model generation (or arrays in lemmas-on-demand mode)
    // when the equality theory is enabled.
    CardinalityChecker *cardinality_checker() { return cardinality_.get(); }
    // Present with theory.eq_propagation on; every enabled solver reports
    // the equalities it derives through it.
    EqPropagationHub *eq_hub() { return eq_hub_.get(); }
    // The manager's counters (the section with the empty name) and, for
    // every enabled solver, its call counters and its own counters.
    std::vector<std::pair<std::string, StatPairList>> statistics();

    // --- the engine's side
    void register_atom(Term *atom, int var) override;
    void forget_atom(Term *atom, int var) override;
    std::size_t num_tracked_vars() const override;
    bool is_filtered_var(int var) const override;
    void assert_literal(int lit, bool filter) override;

    void new_level() override;
    void cancel_until(int level) override;
    void prepare_backtrack_point() override;
    void drop_untold_atoms(int first_var) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;

    // Inline: the engine asks after every propagation. While the constants
    // wait (and nothing is deferred or in conflict) the check only counts.
    void partial_check() override
    {
        if (quiet_now()) {
            count_quiet_check(true);
            return;
        }
        check(true);
    }
    void complete_check() override { check(false); }
    bool has_conflict() const override { return conflict_solver_ >= 0; }
    bool answers_alone() const override;
    void take_quiet_steps(std::size_t levels, std::size_t partial_checks) override;
    void get_conflict(std::vector<int> &lits) override;
    proof::Proof *conflict_proof() override;

    int next_implied() override;
    bool explain(int lit, bool required, std::vector<int> &lits) override;
    proof::Proof *explanation_proof(int lit) override;
    bool explains_any_time(int lit) const override;
    int atom_value_now(int var) override;
    bool wants_new_assignment() override;

    bool has_pending_lemma() override;
    LemmaHandle get_lemma(std::vector<int> &lits, bool &track, bool &permanent) override;
    proof::Proof *lemma_proof(LemmaHandle h) override;
    void retract_lemma(LemmaHandle h) override;

    int combine_theories() override { return final_check(); }
    void build_model() override;
    Term *model_value(Term *t) override;

    // --- theory combination
    // At a complete assignment every theory accepted: makes engine atoms of
    // the equalities between interface terms on which the theories'
    // models disagree. Answers the level to backtrack to, or -1.
    int final_check();
    void add_fp_solver();
    // Builds the models of the enabled theories and the values of the
    // equality classes that hold arithmetic terms.
    void compute_model();
    // The value of a term according to the theories other than EUF.
    Term *interface_model_value(Term *t);
    // For the array solvers: when the assignment changed since the last
    // time, computes the models of the other theories and answers true.
    bool prepare_model_without_arrays();
    // Terms shared between the equality theory and the other theories.
    const std::vector<Term *> &interface_terms() const { return interface_list_; }
    // Whether a and b occur as arguments of one function in one position.
    bool pairwise_filter(Term *a, Term *b) const;
    // Terms of one value up to this many are paired two by two for
    // interface equalities, larger groups through their first term.
    static constexpr std::size_t PAIRED_GROUP_SIZE = 16;

    // Proof output and interpolation of theory lemmas (TheoryCombination.cpp):
    // a theory proof goes to the solver that made it; a chain of theories
    // combined through interface equalities is walked here. Proofs handed
    // out carry one reference for the caller.
    ProofNode *export_theory_proof(ProofManager &pm, proof::Proof *p) override;
    Term *interpolate_theory_proof(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_theory_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                                 EqSubstMap &map) override;
    std::pair<proof::Proof *, proof::Proof *> split_chain(itp::TermClassifier &classifier,
                                                          proof::TheoryCombinationChain &c, EqSubstMap &map);
    Term *interpolate_chain(itp::TermClassifier &classifier, proof::TheoryCombinationChain &c);
    // The bit-vector atom a shared bit atom of the floating-point/bit-vector
    // combination stands for (null for any other term, or without the
    // combination).
    Term *bit_meaning(Term *atom) const;

    // With debug.dump_theory_lemmas on: writes a conflict (literal 0), an
    // explanation of a literal, or a lemma's clause (lemma form) as an
    // SMT-LIB 2 script that is unsatisfiable when the theory was right,
    // into tlemma_<n>.smt2 of the working folder.
    void dump_theory_lemma(TheoryLit lit, const std::vector<TheoryLit> &lits, bool lemma_form);

    // Named operations of the manager.
    void tell_atom(Term *atom, int var) { register_atom(atom, var); }
    void retract_atom(Term *atom, int var) { forget_atom(atom, var); }
    void assume_literal(int lit) { assert_literal(lit, true); }
    bool check(bool partial);

private:
    LogStream &log(int level);
    bool is_theory_atom(Term *atom) const;
    int engine_lit(TheoryLit l);
    TheoryLit theory_lit(int lit) const;
    void to_engine(const std::vector<TheoryLit> &in, std::vector<int> &out);
    proof::Proof *wrap_proof(std::size_t solver, proof::Proof *p);

    // Theory combination (TheoryCombination.cpp).
    struct CollectionRecord {
        enum Kind : std::uint8_t { VISITED, INTERFACE_TERM, OCCURRENCE } kind;
        Term *term;
    };
    struct SolverStats {
        unsigned total = 0, complete = 0, conflicts = 0, implications = 0, explanations = 0;
    };
    bool combination_needed() const;
    bool is_arith(Term *t) const;
    // An arithmetic or bit-vector term: one that theory combination shares.
    bool is_shared(Term *t) const;
    void collect_interface_terms(Term *atom);
    void make_interface_term(Term *t);
    void undo_collection(std::size_t mark);
    int generate_interface_equalities(bool &progress);
    void add_interface_equality(Term *a, Term *b, int &level, unsigned &created);
    void add_extra_equalities(int policy);
    bool value_hidden(int var, Term *eq);
    // Puts the equality of a chain step on a side of the classifier.
    void register_step_equality(itp::TermClassifier &classifier, Term *eq);

    Configuration *config_;
    TermManager *tm_;
    DpllSolver *dpll_;
    LogStream *logger_ = nullptr;
    std::vector<std::unique_ptr<TheorySolver>> solvers_;
    std::vector<bool> enabled_;
    EufSolverInterface *euf_ = nullptr;
    // the floating-point solver when it is on, the first asked for the
    // values of floats
    TheorySolver *fp_solver_ = nullptr;
    // What the manager keeps of an engine variable, in one record: every
    // assigned literal reads its mask and atom, an implied one its solver.
    // The first kKeyed solvers also get the key they answered for the atom
    // with each assignment (32 bytes: a slot never spans two cache lines).
    static constexpr std::size_t kKeyed = 2;
    struct alignas(32) VarSlot {
        Term *atom = nullptr;
        std::uint32_t wants = 0;     // bit i: solver i gets its assignments
        std::int8_t implied_by = -1; // the solver that implied it last
        bool quiet = false;          // a Boolean constant the e-graph was not told
        std::uint64_t keys[kKeyed] = {};
    };
    std::vector<VarSlot> vars_;
    // Bit v: variable v has a solver that gets its assignments (its slot's
    // mask is not empty), one word for every 64 slots. The engine asks this
    // of every literal it assigns, theory atom or not: a dense bit set stays
    // in the cache where the slots would not.
    std::vector<std::uint64_t> wanted_bits_;
    void set_wanted(std::size_t v, bool on)
    {
        const std::uint64_t bit = std::uint64_t(1) << (v % 64);
        wanted_bits_[v / 64] = on ? wanted_bits_[v / 64] | bit : wanted_bits_[v / 64] & ~bit;
    }
    // While every atom the solvers were told is a Boolean constant that the
    // equality solver alone takes, the e-graph would hold nothing but those
    // constants, merged with true or false as the search assigns them: no
    // conflict, implication or lemma can come of it, and no class is shared.
    // Such constants wait here instead (in the order they came, marked in
    // their slots); the first other atom, or another solver taking one of
    // them, tells the e-graph all of them with the assignments the engine
    // has handed over so far, level by level, and ends the waiting for good.
    // While the constants wait no solver holds anything (holds_nothing_
    // tells the engine so): the manager answers the checks, implications
    // and lemmas itself and keeps the new levels to itself; the solvers know the levels up to synced_level_ and
    // hear of the others when anything else comes to them (sync_levels).
    bool quieting_ = false;
    int synced_level_ = 0;
    void sync_levels();
    std::vector<std::pair<Term *, int>> quiet_;
    std::size_t quiet_count_ = 0; // the slots marked quiet (quiet_ may hold stale entries too)
    bool is_quiet_candidate(Term *atom) const;
    void compact_quiet_constants();
    void tell_quiet_constants();
    std::uint32_t solvers_with_atoms_ = 0; // bit i: solver i was told an atom
    // Bit i: enabled solver i takes part in the checks, implications and
    // lemmas. A solver joins once it owns or watches an atom or is told an
    // interface term it shares, and stays (dropping it again on a pop would
    // buy little: its other calls still run). The equality solver is always
    // in: the other theories' equalities reach it directly. The checks walk
    // the set in solver order and read it anew after each call, since a
    // solver's call may bring in another solver.
    std::uint32_t active_ = 0;
    void activate(std::size_t i) { active_ |= (((fpbv_pair_ >> i) & 1u) != 0 ? fpbv_pair_ : 0u) | 1u << i; }
    // The first solver of the set from solver from on (the solver count when
    // there is none).
    std::size_t next_active(std::size_t from) const
    {
        const std::uint32_t rest = active_ >> from << from;
        return rest != 0 ? static_cast<std::size_t>(std::countr_zero(rest)) : solvers_.size();
    }
    // The lowest active solver outside the set done (the solver count when
    // there is none).
    std::size_t next_unchecked(std::uint32_t done) const
    {
        const std::uint32_t rest = active_ & ~done;
        return rest != 0 ? static_cast<std::size_t>(std::countr_zero(rest)) : solvers_.size();
    }
    // the bit-vector and floating-point solvers when they pass terms to each
    // other: either one brings in both
    std::uint32_t fpbv_pair_ = 0;
    std::uint32_t naming_solvers_ = 0; // bit i: solver i names_implied_vars
    int conflict_solver_ = -1;
    std::size_t implying_solver_ = 0;
    int level_ = 0;
    std::unordered_map<LemmaHandle, std::pair<std::size_t, std::int32_t>> lemmas_;
    LemmaHandle next_lemma_ = 1;
    int dump_counter_ = 1;
    PolarityChecker *polarity_checker_ = nullptr;
    TerminationTest *termination_test_ = nullptr;
    std::vector<SolverStats> solver_stats_;
    // The constants wait, and nothing is deferred or in conflict.
    bool quiet_now() const { return quieting_ && deferred_tells_.empty() && conflict_solver_ < 0; }
    // `n` checks while the constants wait: counted for every active solver.
    void count_quiet_check(bool partial, unsigned n = 1)
    {
        for (std::size_t i = next_active(0); i < solvers_.size(); i = next_active(i + 1)) {
            solver_stats_[i].total += n;
            solver_stats_[i].complete += partial ? 0 : n;
        }
        implying_solver_ = 0;
    }
    std::unique_ptr<CardinalityChecker> cardinality_;
    std::unique_ptr<FpBvDpllCombination> fpbv_;
    std::unique_ptr<EqPropagationHub> eq_hub_;
    // the solver index that marks a lemma of the cardinality checker
    static constexpr std::size_t CARDINALITY = static_cast<std::size_t>(-1);

    std::vector<Term *> interface_list_;
    std::unordered_set<Term *> interface_set_;
    std::unordered_set<Term *> visited_;
    std::unordered_map<Term *, std::vector<std::pair<Decl *, int>>> arg_occurrences_;
    std::vector<CollectionRecord> collection_trail_;
    std::vector<std::pair<int, std::size_t>> collected_atoms_; // (variable, trail height before its walk)
    std::unordered_set<int> tm_equality_vars_;
    bool generating_ = false;
    // Atoms made ahead of need are told to the solvers only when the search
    // goes on after the generation that made them: a search that ends there
    // never needs them. Until then every new atom waits behind them, so the
    // solvers hear of the atoms in the order they were made.
    struct DeferredTell {
        Term *atom;
        int var;
        bool generating;
    };
    bool deferring_ = false;
    std::vector<DeferredTell> deferred_tells_;
    void tell_deferred_atoms()
    {
        if (!deferred_tells_.empty()) {
            tell_deferred_now();
        }
    }
    void tell_deferred_atoms() const { const_cast<StdTheoryManager *>(this)->tell_deferred_atoms(); }
    void tell_deferred_now();
    void register_atom_now(Term *atom, int var);
    bool paired_ = false; // a generation ran since the interface terms last shrank
    unsigned necessary_eq_count_ = 0;
    unsigned extra_eq_count_ = 0;
    std::unordered_map<Term *, Term *> class_values_; // arithmetic terms of the equality classes

    // the array solver, its index among the solvers, and what it asks of the
    // manager about the other theories' model
    ArrSolverInterface *arr_ = nullptr;
    std::size_t arr_index_ = 0;
    std::size_t bv_index_ = 0;
    std::unique_ptr<arr::ModelComputer> model_computer_;
    bool model_stale_ = true;
    void compute_model(bool with_arrays);
    void compute_class_values();
};

} // namespace qsol
