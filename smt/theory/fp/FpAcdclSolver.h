#pragma once
// The floating-point solver of theory.fp.mode 2: it decides conjunctions of
// floating-point literals by an abstract conflict-driven search over
// intervals of floating-point values (AcdclEngine), built afresh for every
// complete check. Between checks it keeps only the assumed literals, the
// last answer, the conflict, the model values and the rounding-mode
// bookkeeping: rounding-mode variables get the lemma that they equal one of
// the five rounding modes, equalities between rounding-mode terms are
// decided by a small union-find of their own, and a variable fixed to a mode
// by an assumed equality makes that mode known to the interval deduction
// (its fixing literal joins every conflict of an atom that uses it). A
// search that passes its bound of work takes turns with the bit-level
// encoding of the same literals (FpBitLevelCheck) until either answers.
#include "smt/control/Configuration.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/FpBvCombListener.h"
#include "smt/theory/fp/AcdclEngine.h"
#include "smt/theory/fp/FpBitLevelCheck.h"
#include "smt/theory/fp/FpIntervalPropagator.h"
#include "smt/theory/fp/FpLazyBvInterpolator.h"
#include "smt/theory/fp/FpModelProbe.h"
#include "smt/theory/fp/acdcl/FpIntervalInterpolator.h"

#include <memory>
#include <set>

#include <unordered_map>
#include <unordered_set>

namespace qsol {
class DpllSolver;
}

namespace qsol::fp {

class FpAcdclSolver : public TheorySolver, public FpBvCombListener {
public:
    FpAcdclSolver(FpConfig *options, TermManager *tm);
    ~FpAcdclSolver() override;

    std::string name() const override { return "fp"; }
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override {}
    void pop_backtrack_point() override {}
    bool assume_literal(TheoryLit lit) override;
    bool assume_equality(const TheoryEq &) override { return true; }
    bool check(bool partial) override;
    // Whether the term's floating-point leaves are one term at most.
    bool over_one_leaf(Term *atom) const;
    // An atom between a term x and x + y, y + x or x - y.
    bool offset_atom(Term *atom) const;
    // An atom with an operation of one operand twice (x - x, x * -x), which
    // the search's projections take as one term where two leaves would be
    // apart.
    bool repeats_operand(Term *atom) const;
    void get_conflict(std::vector<TheoryLit> &out) override;
    proof::Proof *conflict_proof() override;
    bool has_pending() override { return !pending_rounding_vars_.empty() || !pending_guard_.empty(); }
    // The value the guiding values (below) give the atom, -1 without them.
    int atom_value_now(Term *atom) override;
    bool wants_new_assignment() override { return asks_new_assignment_; }
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    proof::Proof *lemma_proof(std::int32_t handle) override;
    void retract_lemma(std::int32_t) override {}
    void compute_model() override {}
    void build_abstract_model() override {}
    Term *model_value(Term *t) override;
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;
    StatPairList statistics() override;
    // Interpolants of the interval proofs (theory.fp.interpolation_mode).
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &, proof::Proof *,
                                                          EqSubstMap &) override;
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override;

    void new_interface_term(Term *t) override;
    void set_combination(FpBvCombination *c) override;
    void get_bit_values(Term *t, std::vector<int> &out) override;

    // With proofs on, whether the check keeps to the steps that interval
    // proofs express (off: every step runs, and a conflict reached through
    // the others is proved by a lemma over its literals).
    void set_interval_proofs_only(bool on) { interval_proofs_only_ = on; }
    // The engine whose decisions a guard lemma steers (null: none).
    void set_engine(DpllSolver *dpll) { dpll_ = dpll; }

    // The counters of the searches so far (for tests).
    const AcdclStats &search_statistics() const { return stats_; }

    // The rounding-mode variables recorded for an atom (for tests).
    const std::vector<Term *> *rounding_vars_of(Term *atom) const;

private:
    // The parts and literals of one complete check.
    struct CheckRun;
    // The phases of a complete check; each but the last two is false on a
    // conflict, with conflict_ and its proof set.
    bool load_literals(CheckRun &run);
    bool check_relations(CheckRun &run);
    bool learn_derived(CheckRun &run);
    void explain_conflict(CheckRun &run);
    bool probe_model(CheckRun &run, std::unique_ptr<FpModelProbe> &probe);
    std::uint64_t hand_over_effort(const CheckRun &run) const;
    std::vector<TheoryLit> assumed_literals() const;
    bool bit_level_answer(FpBitLevelCheck &bits, bool satisfiable);
    int ask_new_assignment();
    bool guide_by_bit_level(std::vector<TheoryLit> &first_failed);
    bool accept_model();

    [[noreturn]] void unimplemented_error() const;
    bool proofs_on() const;
    // Proofs on and only the steps interval proofs express.
    bool interval_steps_only() const { return interval_proofs_only_ && proofs_on(); }
    // The conflict's proof: the lemma over its literals, when proofs are on.
    void set_derived_proof();
    void collect_rounding_vars(Term *atom);
    // (is a rounding-mode equality, its variable against a constant or
    // null, the constant's code or -1)
    struct RoundingEquality {
        bool is_equality;
        Term *variable;
        int mode;
    };
    RoundingEquality rounding_mode_equality(TheoryLit lit) const;
    bool check_rounding_equalities(const std::vector<TheoryLit> &literals);
    void fill_model(FpValueDomain &domain);
    bool model_satisfies(TheoryLit lit);
    Term *evaluate(Term *t) { return evaluate(t, model_values_, model_modes_); }
    Term *evaluate(Term *t, const std::unordered_map<Term *, IEEEFloat> &values,
                   const std::unordered_map<Term *, int> &modes);
    LogStream &log_fp(int level);

    FpConfig *options_;
    std::vector<TheoryLit> assumptions_;
    int level_ = 0;
    int status_ = 2; // 0 true, 1 false, 2 undefined
    std::vector<TheoryLit> conflict_;
    std::unordered_map<Term *, IEEEFloat> model_values_;
    std::unordered_map<Term *, int> model_modes_;
    proof::ProofPtr conflict_proof_; // the last conflict's proof, until conflict_proof() takes it
    bool interval_proofs_only_ = false;
    AcdclStats stats_;
    FpIntervalPropagator propagator_;
    std::unordered_map<Term *, std::vector<Term *>> atom_rounding_vars_;
    std::unordered_set<Term *> rounding_vars_;
    std::vector<Term *> pending_rounding_vars_;
    std::unordered_map<Term *, TheoryLit> rounding_literal_;
    std::vector<TheoryLit> conflict_rounding_literals_;
    std::vector<Term *> lemma_keys_;
    std::unique_ptr<FpIntervalInterpolator> interpolator_;
    // interpolates the literal lists that splits through a middle term make
    std::unique_ptr<FpLazyBvInterpolator> part_interpolator_;
    // What the bit-level copy's search polls: the check's own test, once
    // every so many polls (that search polls at every propagation, the
    // interval search at every decision).
    struct SparsePolls : TerminationTest {
        void test() override
        {
            if (outer && ++polls % 64 == 0) {
                outer->test();
            }
        }
        TerminationTest *outer = nullptr;
        unsigned long polls = 0;
    };
    SparsePolls sparse_polls_;
    // decides the checks the interval search hands over (made at the first)
    std::unique_ptr<FpBitLevelCheck> bits_;
    // The conjunctions (sorted) for which a check asked the engine for
    // another assignment, whether the last check asked so, and the values
    // that steer the engine's next decisions: those of a model of as many
    // of that check's literals as the bit level satisfies, taken in turn.
    std::set<std::vector<TheoryLit>> asked_for_;
    bool asks_new_assignment_ = false;
    std::unordered_map<Term *, IEEEFloat> guide_values_;
    std::unordered_map<Term *, int> guide_modes_;
    std::unordered_map<Term *, int> guide_atoms_; // the atoms' values under them so far
    // The guard lemma waiting for the engine: not g or not l for a fresh
    // g the engine decides true first and literals l whose conjunction the
    // bit level did not decide (see ask_new_assignment).
    std::vector<TheoryLit> pending_guard_;
    DpllSolver *dpll_ = nullptr;
};

} // namespace qsol::fp
