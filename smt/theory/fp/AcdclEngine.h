#pragma once
// The abstract conflict-driven search over floating-point intervals, for one
// complete check: constraints (assumed literals and learnt clauses of bound
// elements) are examined when a bound of one of their terms changes, their
// consequences go onto a trail of bound elements, decisions split intervals
// when nothing is left to propagate, and a failed examination is analysed
// back to its first unique implication point: the generalised premises
// become a learnt clause, the search jumps back and asserts its negated
// premise of the conflict level. Restarts follow a geometric schedule. A
// bound that propagation keeps moving by small steps (a cycle of
// constraints creeping towards its fixpoint) is held back and its term split
// ahead of it instead.
#include "smt/theory/fp/acdcl/BoundDeducer.h"
#include "smt/theory/fp/acdcl/FpConflictGeneralizer.h"
#include "smt/theory/fp/acdcl/FpDecisionHeuristic.h"
#include "smt/theory/fp/acdcl/FpIntervalProof.h"

#include <functional>
#include <unordered_map>

namespace qsol::fp {

// The constraints that mention each term the search treats as a variable.
class ConstraintOccurrenceIndex {
public:
    ConstraintOccurrenceIndex(TermManager *tm, BoundElementManager *bounds) : terms_(tm), bounds_(bounds) {}
    void add(const FpConstraint *c);
    const std::vector<const FpConstraint *> *lookup(Term *t) const
    {
        auto it = by_term_.find(t);
        return it == by_term_.end() ? nullptr : &it->second;
    }

private:
    TermManager *terms_;
    [[maybe_unused]] BoundElementManager *bounds_;
    std::unordered_map<Term *, std::vector<const FpConstraint *>, TermIdHash> by_term_;
};

// A node of the dependency DAG of learnt constraints: a leaf names an
// assumed literal's constraint, an inner node the nodes it was derived from.
struct DependencyNode {
    int refs = 1;
    bool leaf = false;
    const FpConstraint *constraint = nullptr;
    std::vector<DependencyNode *> children;
};
void release_dependency(DependencyNode *n);

struct AcdclStats {
    unsigned long decisions = 0;
    unsigned long conflicts = 0;
    std::uint64_t propagations = 0;
    unsigned long learnts = 0;
    unsigned long restarts = 0;
    // terms evaluated by the side search for a model
    unsigned long probe_evaluations = 0;
    FpDeducerStats propagation;
    FpGeneralizerStats generalization;
};

struct AcdclEngine {
    AcdclEngine() = default;
    ~AcdclEngine();
    AcdclEngine(const AcdclEngine &) = delete;
    AcdclEngine &operator=(const AcdclEngine &) = delete;

    LogStream *logger = nullptr;
    BoundElementManager *bounds = nullptr;
    BoundDeducer *deducer = nullptr;
    FpValueDomain *domain = nullptr;
    ConstraintOccurrenceIndex *occurrences = nullptr;
    FpDecisionHeuristic *heuristic = nullptr;
    FpConflictGeneralizer *generalizer = nullptr;
    FpBoundHistoryTable *histories = nullptr;
    IntervalProofRecorder *proof_recorder = nullptr;
    std::vector<FpConstraint *> owned_constraints;
    unsigned queue_head = 0;
    const FpConstraint *conflict_constraint = nullptr;
    std::vector<const FpConstraint *> reasons;
    std::vector<unsigned> level_starts;
    std::unordered_map<const FpConstraint *, DependencyNode *> dependencies;
    DependencyNode *final_dependency = nullptr;
    bool no_analysis = false;
    std::unordered_map<unsigned, FpBoundElement *> marks;
    std::vector<FpBoundElement *> learnt_bounds;
    std::vector<FpBoundElement *> decomposed;
    std::vector<std::pair<unsigned, FpBoundElement *>> sorted_marks;
    // How often each bound (its literal: term and side) was tightened by the
    // examination of a theory literal since the last decision or backtrack,
    // and the first bound whose term was held back for it since then (0
    // for none).
    std::unordered_map<std::uintptr_t, unsigned> tightenings;
    std::uintptr_t creeping = 0;
    AcdclStats *stats = nullptr;
    std::uint64_t propagations = 0;
    // trail elements whose constraints were examined (counted while there
    // is a termination test: it is polled every 128 of them)
    std::uint64_t propagated = 0;
    unsigned long conflicts = 0;
    unsigned long decisions = 0;
    unsigned long learnts = 0;
    unsigned long restarts = 0;
    FpConstraint *final_learnt = nullptr;
    // Polled at every decision and conflict; raises to stop the search.
    TerminationTest *termination = nullptr;
    // A side search for a model, asked before a decision once the work done
    // (decisions, and propagated bounds by sixteen) reaches `next_probe`,
    // which then doubles; when it finds one the search ends satisfiable
    // with `probed` set, the model being the probe's.
    std::function<bool()> model_probe;
    unsigned long next_probe = 64;
    bool probed = false;
    // The work (projections evaluated by the deduction and by the conflict
    // generaliser's deduction) past which the search stops before its next
    // decision or after a conflict's analysis, undecided, with
    // `out_of_effort` set (search then answers false with no final
    // dependency); 0 for no bound.
    std::uint64_t effort_limit = 0;
    std::uint64_t work_at_start = 0; // the counters' sum when the search began
    bool out_of_effort = false;
};

void enqueue(AcdclEngine &e, FpBoundElement *element, const FpConstraint *reason);
bool examine(AcdclEngine &e, const FpConstraint *c);
// true: satisfiable; false: the constraints are inconsistent, or the
// search stopped at its effort limit (out_of_effort).
bool search(AcdclEngine &e);
void learn(AcdclEngine &e, FpConstraint *c, DependencyNode *dependency);
void backtrack_to_level(AcdclEngine &e, unsigned level);
void pop_trail(AcdclEngine &e);
void analyze_conflict(AcdclEngine &e);
DependencyNode *analyze_final_conflict(AcdclEngine &e);
// The order in which a check loads its literals.
bool literal_rank_less(TermManager &tm, const std::pair<TheoryLit, std::size_t> &a,
                       const std::pair<TheoryLit, std::size_t> &b);

} // namespace qsol::fp
