#pragma once
// Linear integer arithmetic over the rational simplex. The solver reads the
// simplex's assignment; when an integer variable has a non-integral value it
// either finds an integer conflict of its own (equalities without integer
// solutions through the Diophantine tableau; a bounded branch and bound run
// on the simplex with temporary branch constraints) or hands its owner a
// branch-and-bound lemma x <= k or x >= k + 1.
//
// Usage:
//   laz::Solver z(simplex, slacks, false);
//   z.set_integer_var(1); ...
//   push constraints on the simplex, then
//   switch (z.check(0)) { case laz::Solver::SAT: z.get_model_value(...); ... }
#include "smt/theory/la/Constraint.h"
#include "smt/theory/la/LaProof.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/la/laz/DiophantineTableau.h"
#include "smt/theory/la/laz/LaZProof.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol::laz {

// An asserted equality def = v that a branch lemma rests on (its constraint
// index, or the indices of its lower and upper bound), with its share of
// the row: part is m * f times def's rational variables and value is
// m * f * v, where the row less m times def for every premise is left over
// integer variables only.
struct TiePremise {
    int index = 0, second = 0;
    la::LinearCombination part;
    Number value;
};

// The lemma (t <= floor) or (t >= floor + 1): t is one variable (var, with
// an empty term) or, for a lemma from a cut, the term with integer
// coefficients.
// With premises, the lemma is not premise_1, ..., or not premise_k, or
// t <= floor, or t >= floor + 1: under the premises the rational part of the
// row t (the sum of the premises' parts) less the sum of their values is an
// integer, t less its rational part has integer coefficients over integer
// variables, and the values sum to an integer.
struct BranchLemma {
    int var = 0;
    la::LinearCombination term;
    Number floor;
    bool from_row = false; // the term is a bounded row, not a cut
    std::vector<TiePremise> premises;
};

// Fresh integer variables for the solved form of the equalities, drawn from
// the LA variable counter so that they can live in the simplex; released ids
// are reused last in, first out.
class CounterBackedFreshVarProvider : public FreshVarProvider {
public:
    explicit CounterBackedFreshVarProvider(la::VariableCounter &counter) : counter_(counter) {}
    int fresh_var() override
    {
        if (!released_.empty()) {
            int v = released_.back();
            released_.pop_back();
            return v;
        }
        return counter_.new_var();
    }
    void release_var(int v) override { released_.push_back(v); }
    // Drops the released ids at or above `var`: the counter took them back.
    void forget_from(int var)
    {
        std::erase_if(released_, [var](int v) { return v >= var; });
    }
    // Hands every released id back to the counter (newest first).
    void give_back_released()
    {
        std::sort(released_.begin(), released_.end(), std::greater<int>());
        for (int v : released_) {
            counter_.give_back(v);
        }
        released_.clear();
    }

private:
    la::VariableCounter &counter_;
    std::vector<int> released_;
};

// Branching statistics of a variable in the internal branch and bound: the
// score is max(-a/c, -b/d) over the non-zero divisors.
struct BranchStats {
    unsigned a = 0, b = 0, c = 0, d = 0;
};

class Solver {
public:
    enum Result { UNSAT = 0, SAT = 1, UNDEF = 2 };

    Solver(la::Solver &simplex, la::SlackTable &slacks, bool proofs_enabled, uint64_t random_seed = 0);
    ~Solver();
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;

    void set_integer_var(int var);
    bool is_integer_var(int var) const { return integer_vars_.count(var) != 0; }
    void set_termination_test(TerminationTest *t);
    // Constraint indices from this one up are free for the solver's own
    // branch constraints.
    void set_first_internal_index(int index) { next_index_ = index; }
    void set_equality_elimination(bool on) { equality_elimination_ = on; }
    // Nodes of the branch and bound on the simplex deeper than this give no
    // decision (the search is undecided, never a stack overflow on problems
    // where branching does not converge; 1000 unless set).
    void set_max_branch_depth(int depth) { max_branch_depth_ = depth; }
    // A run of the branch and bound on the simplex that pivots more than
    // this gives no decision (0, the default: no such budget).
    void set_max_branch_pivots(long pivots) { max_branch_pivots_ = pivots; }
    // Cuts from proofs (terms from refutations of the defining constraints,
    // never with proofs on): 0 never, 1 in the lemmas and in the internal
    // branch and bound, 2 in the lemmas only (the default).
    void set_cuts_from_proofs_mode(int mode) { cuts_mode_ = mode; }
    // With an owner whose search takes branch lemmas, and cuts mode not 0:
    // a bounded row split (find_bounded_row_split) ends check() with UNDEF
    // before the branch and bound on the simplex, and check_integrality
    // makes its lemma first (counted with the lemmas from cuts).
    void set_bounded_row_lemmas(bool on) { bounded_row_lemmas_ = on; }
    // The splits of find_projected_row_split, on the combinations that
    // `admissible` (when given) accepts: an interpolating
    // owner takes only those whose symbols one interpolation group (or one
    // atom) holds, so that the split's atoms belong to a side of every
    // partition.
    void set_projected_row_splits(bool on, std::function<bool(const la::LinearCombination &)> admissible = {})
    {
        projected_row_splits_ = on;
        split_admissible_ = std::move(admissible);
    }
    long num_cuts() const { return num_cuts_; }

    // Every integer variable has an integral value in the current assignment.
    bool is_integral();
    // A split that turns a bounded row into an equality: a constraint's
    // integer row t (coprime integer coefficients over integer variables)
    // that its bounds hold within a few values and that holds a variable off
    // the integers; the lemma t <= k or t >= k + 1 peels off its bound value
    // nearest to t's value. Once the row is fixed, the equality elimination
    // solves it exactly, whatever the size of its coefficients, where
    // branching on single variables would step through the thin strip the
    // row leaves them one value at a time. False when there is none.
    bool find_bounded_row_split(BranchLemma &lemma);
    // With proofs, where no rational variable counts as an integer: a
    // bounded row with rational variables and a value off the integers,
    // and asserted equality constraints (with literals) of which multiples
    // take every rational variable out of the row, one after the other (an
    // equality may bring in a rational variable that a later one takes out,
    // such as a variable fixed by a constant), and leave it integral
    // (scaled); the lemma names those equalities as its premises, and
    // splits the row at its value. False when there is none.
    bool find_tied_row_split(BranchLemma &lemma);
    // An integer combination t that the bounds hold within
    // less than two values once the rational variables are taken out (by
    // the equalities that name them, then one pair of rows bounding the
    // last one the opposite ways) and whose value is off the integers; the
    // lemma splits t at its value, without premises. Over unbounded
    // integers the branch and bound on single variables walks along such a
    // strip one value at a time, a rational variable absorbing each step.
    // False when there is none.
    bool find_projected_row_split(BranchLemma &lemma);
    // With proofs, after the proof-producing steps left the check open: the
    // equality elimination, the substitution and the internal branch and
    // bound as they run without proofs (rational variables that equalities
    // tie to integer combinations taken for integers, rows freed of their
    // rationals through the rational equalities), for a model only. Their
    // refutations name no proof steps and are dropped; a model is checked
    // against every asserted constraint before it counts. True with a model
    // (status 3).
    bool find_model_without_proofs();
    // Integer solvability of the asserted equalities; false with conflict().
    bool eliminate_equalities();
    // True when the assignment is integral; otherwise fills the lemma (on a
    // cut term when the cuts mode allows and one exists). After a check
    // whose branch and bound on the simplex gave up, the lemma is the one
    // read at the vertex before it (once).
    bool check_integrality(BranchLemma &lemma);
    // Depth-first branch and bound on the simplex; limit 0 is unlimited
    // (branches still end at a fixed depth with UNDEF).
    Result check_with_branch_and_bound(long limit);
    // The whole integer check: simplex, integrality, equalities, the
    // substitution with the internal branch and bound, and the branch and
    // bound on the simplex itself (limit as above). Without branch_here a
    // variable off the integers ends the check with UNDEF before any
    // branching, for the caller's branch-and-bound lemma.
    Result check(long limit, bool branch_here = true);

    // After eliminate_equalities: the asserted integer constraints rewritten
    // through the solved equalities, tightened and checked on the simplex
    // (pushed and popped again within the call); when consistent and allowed,
    // the internal branch and bound on a private simplex. SAT: an integral
    // model is known; UNSAT: conflict(); UNDEF: no decision. Constraints whose
    // literal is in `ignored` are left alone (lookup set with set_literal_of).
    // With proofs, the derivations of the rewritten constraints make the
    // conflict's proof, and the internal branch and bound only gives models
    // (a refutation of its own is UNDEF).
    Result check_with_substitution(const std::unordered_set<std::uintptr_t> &ignored, bool allow_internal_bb);
    // Bounded branch and bound on a private simplex rebuilt from the asserted
    // constraints: 1 integral model, 0 gave up, -1 conflict (in conflict()).
    int internal_bb(const std::unordered_set<std::uintptr_t> &ignored, long limit);
    void set_internal_branch_and_bound(bool on, long limit_option)
    {
        internal_bb_enabled_ = on;
        internal_bb_limit_option_ = limit_option;
    }
    void set_literal_of(std::function<std::uintptr_t(int)> f) { literal_of_ = std::move(f); }
    // A new bound was pushed: the integrality status no longer holds.
    void invalidate()
    {
        status_ = 0;
        vertex_lemma_.reset();
    }
    void on_pop(int index);
    // The owner forgets a constraint: everything derived from the constraints
    // (rewritten constraints with their slacks, the solved equalities and
    // their fresh variables) goes, to be derived again by the next check.
    void forget_constraint(int index);
    // The variables numbered count and up are gone: none of them is an
    // integer variable any more.
    void truncate_vars(int count);
    // 0 unknown, 1 integral simplex assignment, 2 integral with fresh
    // variables of the solved equalities, 3 model of the internal search,
    // 4 model recorded by the branch and bound on the simplex.
    int status() const { return status_; }
    const DiophantineTableau &eq_tableau() const { return eq_tableau_; }

    const std::vector<int> &conflict() const { return conflict_; }
    // The proof of the last conflict (one reference for the caller), or null.
    la::LaProof *take_conflict_proof();
    // Model queries after a successful integer check (refused before one).
    bool get_model_value(int var, Number &out) const;
    bool value_of(int var, la::BoundValue &out) const;
    bool values_equal(int first, int second) const;
    // The variables theory combination compares get different values where
    // the problem allows (substituted ones through the variables of their
    // definitions).
    void build_abstract_model(const std::vector<int> &vars);
    void get_statistics(std::vector<std::pair<std::string, std::string>> &out) const;
    long num_branches() const { return num_branches_; }
    // Branches and pivots of the internal search, over the solver's life.
    long num_internal_branches() const { return num_ibb_branches_; }
    long num_internal_pivots() const { return num_ibb_pivots_; }
    long num_branch_and_bound_runs() const { return num_bb_runs_; }

private:
    int pick_violated();
    // What a lemma read at an assignment is; counted (and a pin recorded)
    // when it is handed to the owner.
    enum class LemmaKind { None, Normal, Extended, Cut, Pin };
    // The lemma at the current assignment, without the premises of pinned
    // variables (None when the assignment is integral).
    LemmaKind read_lemma(BranchLemma &lemma);
    // The split of an integer-only combination at a value off the integers
    // (false when g * value is an integer for the g that clears part's
    // denominators).
    bool split_integer_part(const la::LinearCombination &part, const Number &value, BranchLemma &lemma) const;
    // g * part for the least g that makes every coefficient an integer (the
    // variables of part are integer variables).
    la::LinearCombination integer_multiple(const la::LinearCombination &part, Number &g) const;
    // Calls visit(v, ratio) for every variable of the constraint stack, plain
    // or slack, whose definition is ratio times t (t not empty).
    void for_each_multiple(const la::LinearCombination &t, const std::function<void(int, const Number &)> &visit) const;
    // For an integer-only combination with an integral value that a fixed
    // row and its tie give it: the split at that value on the side not yet
    // asserted (false when both are, or when that split was handed out
    // before); sets split_pins_.
    bool pin_integer_part(const la::LinearCombination &part, const Number &value, BranchLemma &lemma);
    // For an integer-only combination that a bounded row and its ties keep
    // within the row's bounds less tied_value: the split at the nearest
    // such bound of g * part not yet asserted (false when both are, or when
    // that split was handed out before); sets split_pins_.
    bool bound_integer_part(const la::LinearCombination &part, const la::BoundValue &lo, const la::BoundValue &hi,
                            const Number &tied_value, BranchLemma &lemma);
    bool row_splits() const { return bounded_row_lemmas_ && cuts_mode_ != 0; }
    // The steps must give proofs: proofs are on and no model-only pass runs.
    bool exact_steps() const { return proofs_enabled_ && !model_only_; }
    // Everything derived from the constraints (rewritten constraints with
    // their slacks, the solved equalities and their fresh variables) goes.
    void forget_derivations();
    // The bounds of the variables that asserted constraints derived by
    // theory propagation hold: the simplex keeps such a constraint off its
    // variable's bounds (the rows imply it already), so a row it fixes shows
    // its wider bounds, and a split of that row would hand out a lemma the
    // search holds already, again and again.
    using HeldBounds = std::unordered_map<int, std::pair<la::BoundValue, la::BoundValue>>;
    HeldBounds implied_bounds() const;
    // The simplex's bounds of v tightened by `implied`.
    void held_bounds(const HeldBounds &implied, int v, la::BoundValue &lo, la::BoundValue &hi) const;
    // One node of the branch and bound on the simplex; nodes deeper than
    // max_branch_depth_ give no decision.
    Result bb_node(long limit, int depth, std::vector<int> &conflict, la::LaProof *&proof);
    void set_conflict(const std::vector<int> &c, la::LaProof *proof);
    // The refutation of the equalities of the last failed elimination, or
    // null when the tableau's multipliers do not make one.
    la::LaProof *equality_conflict_proof() const;
    // The equality constraint(s) behind the tableau's input `tag` with the
    // multiplier of their lhs - rhs for `mult` times the input; false when
    // they cannot be named.
    bool equation_of_tag(int tag, const Number &mult, LaZEqSubProof::Equation &out) const;
    struct Tightening;
    // How the substitution derived a constraint from `source` (its integer
    // row, rewritten with the tableau's inputs `tags` times `multipliers`,
    // divided by g); false when the derivation cannot be stated over the
    // problem's variables.
    bool make_tightening(int source, la::ConstraintKind kind, const la::LinearCombination &row,
                         const std::vector<int> &tags, const std::vector<Number> &multipliers, const Number &g,
                         Tightening &out) const;
    // The proof of derived constraint `index` (null without one).
    la::LaProof *tightening_proof(int index) const;
    // A copy of a simplex proof whose hypotheses on derived constraints are
    // their derivations (a new reference).
    la::LaProof *translate_proof(la::LaProof *p) const;
    // The simplex's conflict proof with a reference for the caller (null
    // without proofs).
    la::LaProof *simplex_proof() const;
    void record_model();
    bool has_integer_definition(const la::SlackTable &slacks, int var) const;
    // The next split: a non-integral integer variable, or an integer
    // disequality on its forbidden value; false when there is none.
    bool find_branch(int &x, int &diseq, Number &low, Number &high);
    // A term with integer coefficients whose value at the current vertex is
    // not an integer, from the refutation of the constraints tight there.
    bool find_cut(const la::Solver &simplex, const la::SlackTable &slacks, la::LinearCombination &term, Number &value);
    uint32_t random();

    // The constraint behind an index: one the solver made, or the simplex's
    // bound read back through the slack definitions.
    la::Constraint constraint(int index) const;
    // The integer normal form of an all-integer LE/GE/EQ constraint as
    // lhs + z (meaning lhs + z REL 0); false for any other constraint.
    bool integer_row(int index, la::LinearCombination &row, la::ConstraintKind &kind) const;
    bool all_integer(const la::Constraint &c) const;
    bool counts_as_integer(int var) const
    {
        return is_integer_var(var) || eq_tableau_.is_fresh(var) || pinned_reals_.count(var) != 0;
    }
    // An asserted equality: def = value.
    struct EqualityRow {
        la::LinearCombination def;
        Number value;
        std::vector<int> sources;
    };
    // Rational variables that asserted equalities tie to integer
    // combinations count as integers for the rest of the check (not with
    // proofs, whose steps name no such premise); their equalities join
    // every conflict of the check.
    void pin_integral_reals(const std::vector<EqualityRow> &rows);
    // The equalities of the asserted bounds (equal lower and upper bounds).
    std::vector<EqualityRow> asserted_equalities() const;
    // Multiples of ties that take every rational variable out of def, the
    // first one through ties[first] (which must name def's rational
    // variable r): each entry is (tie, multiple), and rest is def less the
    // multiples, over integer variables only. False when some rational
    // variable stays.
    bool eliminate_rationals(const la::LinearCombination &def, int r, const std::vector<EqualityRow> &ties,
                             std::size_t first, std::vector<std::pair<std::size_t, Number>> &used,
                             la::LinearCombination &rest) const;
    // Equalities over variables that count as integers (integer
    // coefficients) that the asserted constraints imply, appended to out
    // with the constraints they rest on: those the rational equalities
    // leave once each rational variable is taken out of the later ones
    // through the first that names it, and rows bounded on both sides that,
    // with their rational variables taken out the same way, hold one
    // integer value only. Integer solutions exist for these only where the
    // constraints have them, which a branch and bound over unbounded
    // integers need never find out where a rational sits in every row.
    void implied_integer_equalities(const std::vector<EqualityRow> &rational, std::vector<la::LinearCombination> &out,
                                    std::vector<std::vector<int>> &sources) const;
    // The rational variable r of a r + sum b_j x_j = c over variables that
    // count as integers, with every b_j / a and c / a an integer: r takes
    // integer values only. 0 when the row is not of that form.
    int integral_tie(const EqualityRow &row) const;
    // The constraint `index` with its rational variables taken out by
    // multiples of the rational equalities, as an integer row (as
    // integer_row); `used` gets the equalities' constraint indices. False
    // when some rational variable stays.
    bool rational_free_row(int index, la::LinearCombination &row, la::ConstraintKind &kind,
                           std::vector<int> &used) const;
    Result check_steps(long limit, bool branch_here);
    // The asserted constraint indices in trail order, each once.
    std::vector<int> outer_list() const;
    bool is_ignored(const std::unordered_set<std::uintptr_t> &ignored, int index) const;
    void translate_conflict_one_level();
    bool internal_bb_setup(const std::unordered_set<std::uintptr_t> &ignored);
    bool push_bb_frame(bool branch_on_proofs);
    int choose_branch_var();
    bool collect_internal_violations();
    void discard_internal_constraints();
    bool bb_push_and_check(int index);
    // Values of the internal search's model, with the variables it set aside.
    void build_internal_model();
    bool internal_model_satisfies_outer();
    bool outer_constraints_hold() const;
    Number definition_value(int var) const;
    // A substituted variable's definition over the free and fresh
    // variables; `tags` gets the equations it rests on.
    la::LinearCombination definition_of(int var, std::vector<int> *tags) const;
    int new_index() { return next_index_++; }

    la::Solver &simplex_;
    la::SlackTable &slacks_;
    bool proofs_enabled_;
    // A model-only pass runs (find_model_without_proofs), or left
    // derivations without proof steps behind.
    bool model_only_ = false;
    bool unproven_derivations_ = false;
    std::unordered_set<int> integer_vars_;
    std::unordered_set<int> pinned_reals_;
    std::vector<int> pin_sources_;
    // The asserted equalities over rational variables (def with the value
    // moved in: def = 0), without proofs.
    std::vector<EqualityRow> rational_eqs_;
    std::vector<int> integer_list_;
    std::vector<int> violated_vars_;
    CounterFreshVarProvider fresh_vars_;
    DiophantineTableau cut_tableau_;
    CounterBackedFreshVarProvider eq_fresh_vars_;
    DiophantineTableau eq_tableau_;
    std::vector<la::LinearCombination> eq_inputs_; // equations of the last elimination
    std::vector<std::vector<int>> eq_sources_;     // tableau tag -> constraint indices
    bool eq_solved_ = false;
    TerminationTest *termination_test_ = nullptr;
    std::function<std::uintptr_t(int)> literal_of_;
    int status_ = 0;

    // Substitution.
    std::unordered_map<int, int> subst_cache_;
    std::vector<int> subst_positions_; // the outer list as last processed
    std::unordered_map<int, std::vector<int>> derived_from_;
    struct Tightening {
        int source = 0;
        Number source_factor;
        std::vector<LaZEqSubProof::Equation> equations;
        Number factor;
    };
    std::unordered_map<int, Tightening> tightenings_; // with proofs, by derived index
    std::unordered_map<int, la::Constraint> constraints_;

    // Internal branch and bound.
    struct BBFrame {
        int var;
        int left;
        int right;
        std::unordered_set<int> deps;
    };
    bool internal_bb_enabled_ = true;
    long internal_bb_limit_option_ = 1;
    std::unique_ptr<la::Solver> bb_solver_;
    std::unique_ptr<la::SimpleVariableCounter> bb_counter_;
    std::unique_ptr<la::SlackTable> bb_slacks_;
    std::vector<std::pair<int, std::vector<int>>> bb_redundant_;
    std::vector<int> bb_asserted_;
    std::vector<int> bb_vars_; // the problem variables of the private simplex
    std::vector<int> bb_branch_indices_;
    std::vector<BBFrame> bb_frames_;
    std::unordered_map<int, BranchStats> bb_scores_;
    struct LcHash {
        std::size_t operator()(const la::LinearCombination &lc) const { return lc.hash(); }
    };
    struct LcEq {
        bool operator()(const la::LinearCombination &a, const la::LinearCombination &b) const { return a.equals(b); }
    };
    // Cut terms met during one internal run; one met twice is branched on.
    std::unordered_set<la::LinearCombination, LcHash, LcEq> bb_unsat_proofs_;
    std::unordered_map<int, Number> bb_values_;
    // The pins handed out (term and split value), until the constraints
    // change.
    std::vector<std::pair<la::LinearCombination, Number>> pin_splits_;
    long num_subst_conflicts_ = 0;
    long num_ibb_calls_ = 0;
    long num_ibb_conflicts_ = 0;
    long num_ibb_timeouts_ = 0;
    long num_ibb_branches_ = 0;
    long num_ibb_pivots_ = 0;
    bool equality_elimination_ = true;
    int max_branch_depth_ = 1000;
    long max_branch_pivots_ = 0;
    long first_branch_pivot_ = 0; // the simplex's pivot count as the run began
    int cuts_mode_ = 2;
    bool bounded_row_lemmas_ = false;
    bool projected_row_splits_ = false;
    std::function<bool(const la::LinearCombination &)> split_admissible_;
    // Rows whose bounds leave more values than this are not split.
    static constexpr long max_row_split_range = 16;
    long num_cuts_ = 0;
    std::vector<int> conflict_;
    la::LaProof *conflict_proof_ = nullptr;
    // The lemma read at the vertex before the last branch and bound on the
    // simplex, while its UNDEF stands.
    struct VertexLemma {
        BranchLemma lemma;
        LemmaKind kind;
    };
    std::optional<VertexLemma> vertex_lemma_;
    // The tied split being read is a pin (pin_integer_part).
    bool split_pins_ = false;
    std::unordered_map<int, Number> model_;
    int next_index_ = 1 << 28;
    uint64_t random_state_;
    long num_branches_ = 0;
    long num_bb_runs_ = 0;
    long num_eq_conflicts_ = 0;
    long num_normal_lemmas_ = 0, num_extended_lemmas_ = 0;
};

// Integer normal form of a constraint over integer variables: coefficients
// made coprime integers and the right side rounded (a < b becomes a <= b - 1,
// a > b becomes a >= b + 1). Returns false when the constraint is an
// equality or disequality whose right side is not an integer after scaling
// (then it is unchanged: trivially false, respectively true, over Z).
bool tighten_integer_constraint(la::Constraint &c);

} // namespace qsol::laz
