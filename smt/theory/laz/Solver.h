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
#include "smt/theory/laz/DiophantineTableau.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol::laz {

// The lemma (t <= floor) or (t >= floor + 1): t is one variable (var, with
// an empty term) or, for a lemma from a cut, the term with integer
// coefficients.
struct BranchLemma {
    int var = 0;
    la::LinearCombination term;
    Number floor;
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
    // Cuts from proofs (terms from refutations of the defining constraints,
    // never with proofs on): 0 never, 1 in the lemmas and in the internal
    // branch and bound, 2 in the lemmas only (the default).
    void set_cuts_from_proofs_mode(int mode) { cuts_mode_ = mode; }
    long num_cuts() const { return num_cuts_; }

    // Every integer variable has an integral value in the current assignment.
    bool is_integral();
    // Integer solvability of the asserted equalities; false with conflict().
    bool eliminate_equalities();
    // True when the assignment is integral; otherwise fills the lemma (on a
    // cut term when the cuts mode allows and one exists).
    bool check_integrality(BranchLemma &lemma);
    // Depth-first branch and bound on the simplex; limit 0 is unlimited.
    Result check_with_branch_and_bound(long limit);
    // The whole integer check: simplex, integrality, equalities, branch and
    // bound (limit as above).
    Result check(long limit);

    const std::vector<int> &conflict() const { return conflict_; }
    // The proof of the last conflict (one reference for the caller), or null.
    la::LaProof *take_conflict_proof();
    bool get_model_value(int var, Number &out) const;
    void get_statistics(std::vector<std::pair<std::string, std::string>> &out) const;
    long num_branches() const { return num_branches_; }

private:
    int pick_violated();
    Result bb_node(long limit, std::vector<int> &conflict, la::LaProof *&proof);
    void set_conflict(const std::vector<int> &c, la::LaProof *proof);
    // The simplex's conflict proof with a reference for the caller (null
    // without proofs).
    la::LaProof *simplex_proof() const;
    void record_model();
    bool has_integer_definition(int var) const;
    // The next split: a non-integral integer variable, or an integer
    // disequality on its forbidden value; false when there is none.
    bool find_branch(int &x, int &diseq, Number &low, Number &high);
    // A term with integer coefficients whose value at the current vertex is
    // not an integer, from the refutation of the constraints tight there.
    bool find_cut(la::LinearCombination &term, Number &value);
    uint32_t random();

    la::Solver &simplex_;
    la::SlackTable &slacks_;
    bool proofs_enabled_;
    std::unordered_set<int> integer_vars_;
    std::vector<int> integer_list_;
    std::vector<int> violated_vars_;
    CounterFreshVarProvider fresh_vars_;
    DiophantineTableau def_tableau_;
    bool equality_elimination_ = true;
    int cuts_mode_ = 2;
    long num_cuts_ = 0;
    std::vector<int> conflict_;
    la::LaProof *conflict_proof_ = nullptr;
    std::unordered_map<int, Number> model_;
    int next_index_ = 1 << 28;
    uint64_t random_state_;
    long num_branches_ = 0;
    long num_bb_runs_ = 0;
    long num_eq_conflicts_ = 0;
    long num_bb_conflicts_ = 0;
};

// Integer normal form of a constraint over integer variables: coefficients
// made coprime integers and the right side rounded (a < b becomes a <= b - 1,
// a > b becomes a >= b + 1). Returns false when the constraint is an
// equality or disequality whose right side is not an integer after scaling
// (then it is unchanged: trivially false, respectively true, over Z).
bool tighten_integer_constraint(la::Constraint &c);

} // namespace qsol::laz
