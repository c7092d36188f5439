#pragma once
// The unsat-core store of one environment: the asserted formulas in order
// (with a marker per open backtrack point) and, for every clause the
// conversion to clauses made, the formula it was made for. After an
// unsatisfiable answer the core is computed once, either from the
// hypotheses of the engine's resolution proof (the formulas that own the
// input clauses the refutation uses) or by an outside Boolean core
// extractor that gets the numbered clauses, one group number per formula;
// it is served until a pop or a new search makes it stale. A formula that
// is, or preprocesses to, the constant false is a core by itself and stays
// one while that formula is on the stack.
//
// The store holds one reference on every clause it registered and gives it
// back when the clause's formula is popped or the store is destroyed.
#include "smt/dpll/DpllSolver.h"
#include "smt/utils/Exception.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol {

// An outside Boolean core extractor. Input: the clauses, each a list of
// signed literals (variable index + 1, negative when negated), and one
// group number per clause. On success it answers true and leaves in
// `answer` the group numbers of the clauses of an unsatisfiable subset
// (any order, repetitions allowed), each one of the given numbers.
class BooleanUnsatCoreExtractor {
public:
    virtual ~BooleanUnsatCoreExtractor();
    virtual bool extract(const std::vector<std::vector<int>> &clauses, const std::vector<int> &groups,
                         std::vector<int> &answer) = 0;
};

// The clauses of the clause hypotheses of a proof (assumption and all-SAT
// clauses included), gathered on the first request, one reference held on
// the root and on each clause until destruction.
class ClauseHypCollector {
public:
    explicit ClauseHypCollector(proof::Proof *root);
    ClauseHypCollector(const ClauseHypCollector &) = delete;
    ClauseHypCollector &operator=(const ClauseHypCollector &) = delete;
    ~ClauseHypCollector();
    std::vector<DpllClause *>::const_iterator begin();
    std::vector<DpllClause *>::const_iterator end();

private:
    void collect();

    proof::Proof *root_;
    std::vector<DpllClause *> clauses_;
    bool collected_ = false;
};

class UnsatCoreStore {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };
    using iterator = std::vector<Term *>::const_iterator;

    explicit UnsatCoreStore(DpllSolver *dpll) : dpll_(dpll) {}
    UnsatCoreStore(const UnsatCoreStore &) = delete;
    UnsatCoreStore &operator=(const UnsatCoreStore &) = delete;
    ~UnsatCoreStore();

    // An asserted formula, before preprocessing; the constant false makes
    // itself the core.
    void add_formula(Term *f);
    // The formula just asserted became false: it is the core (the first
    // such formula stays the core).
    void set_false_core();
    void push_backtrack_point();
    void pop_backtrack_point();
    // A clause made for the formula on top of the stack (one reference
    // taken; registering a clause again changes nothing).
    void register_clause(DpllClause *c);
    // While set, the clauses registered belong to no formula: definitions
    // of fresh symbols (the labels of assumed atoms), which every core may
    // rely on without naming them.
    void set_ownerless(bool on) { ownerless_ = on; }
    // A new search: a core computed from an earlier proof is stale (the
    // core of a false formula stays).
    void new_search();
    void set_extractor(BooleanUnsatCoreExtractor *e) { extractor_ = e; }

    // The core formulas, computed on the first request after it became stale.
    iterator begin();
    iterator end();

    // Signed literals of a clause, sorted, the literals over the engine's
    // backtrack-point selectors left out.
    std::vector<int> to_dimacs(const DpllClause *c) const;
    // The order of clauses handed to an extractor: clauses numbered 0 first
    // (by size, then by literals), then by the engine's clause number.
    static bool clause_less(const DpllClause *a, const DpllClause *b);

private:
    void ensure_computed();
    void compute_from_proof();
    void compute_with_extractor();
    void clear_core();
    void add_to_core(Term *f);
    Term *top_formula() const { return stack_.empty() ? nullptr : stack_.back(); }

    DpllSolver *dpll_;
    std::vector<Term *> core_; // in the order formulas joined it
    std::unordered_set<Term *> in_core_;
    int false_index_ = -1;
    std::vector<Term *> stack_; // null: a backtrack point
    std::unordered_map<DpllClause *, Term *> clause_owner_; // owner null: none
    // the clauses registered for each formula of the stack, by its place
    // there: a formula asserted again above a backtrack point owns its new
    // clauses only, and its pop leaves the older assertion's clauses alone
    std::unordered_map<std::size_t, std::vector<DpllClause *>> formula_clauses_;
    bool computed_ = false;
    BooleanUnsatCoreExtractor *extractor_ = nullptr;
    bool ownerless_ = false;
};

} // namespace qsol
