// Unsat cores: from the clause hypotheses of the engine's refutation, or
// through an outside Boolean core extractor over the numbered clauses.
#include "smt/env/UnsatCoreStore.h"
#include "smt/dpll/DpllProof.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <unordered_map>

namespace qsol {

BooleanUnsatCoreExtractor::~BooleanUnsatCoreExtractor() = default;
UnsatCoreStore::error::~error() = default;

// ---- the clause hypotheses of a proof

ClauseHypCollector::ClauseHypCollector(proof::Proof *root) : root_(root)
{
    // A null root is accepted here; collect() skips it and the collector stays empty.
    if (root_) {
        root_->ref();
    }
}

ClauseHypCollector::~ClauseHypCollector()
{
    for (DpllClause *c : clauses_) {
        release_clause(c);
    }
    proof::release(root_);
}

void ClauseHypCollector::collect()
{
    // Set before the walk, so a proof without clause hypotheses is not walked again by each later
    // begin() and end().
    collected_ = true;
    std::unordered_set<proof::Proof *> visited;
    std::vector<proof::Proof *> stack{root_};
    while (!stack.empty()) {
        proof::Proof *p = stack.back();
        stack.pop_back();
        // A subproof shared by several chains is expanded once, and null entries are dropped. A
        // node that is neither a resolution chain nor a clause hypothesis ends the walk on its
        // branch.
        if (!p || !visited.insert(p).second) {
            continue;
        }
        if (auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p)) {
            stack.push_back(chain->get_first());
            for (const auto &step : chain->get_steps()) {
                stack.push_back(step.second);
            }
        } else if (auto *hyp = dynamic_cast<dpll::proof::ClauseHyp *>(p)) {
            if (DpllClause *c = hyp->get_clause()) {
                // One reference per entry: a clause reached through two hypothesis nodes is listed
                // twice and released twice by the destructor.
                c->ref();
                clauses_.push_back(c);
            }
        }
    }
}

std::vector<DpllClause *>::const_iterator ClauseHypCollector::begin()
{
    if (!collected_) {
        collect();
    }
    return clauses_.begin();
}

std::vector<DpllClause *>::const_iterator ClauseHypCollector::end()
{
    if (!collected_) {
        collect();
    }
    return clauses_.end();
}

// ---- the store

UnsatCoreStore::~UnsatCoreStore()
{
    formula_clauses_.clear();
    for (const auto &kv : clause_owner_) {
        release_clause(kv.first);
    }
}

void UnsatCoreStore::clear_core()
{
    core_.clear();
    in_core_.clear();
}

void UnsatCoreStore::add_to_core(Term *f)
{
    if (f && in_core_.insert(f).second) {
        core_.push_back(f);
    }
}

void UnsatCoreStore::add_formula(Term *f)
{
    // f must not be null, as null marks a backtrack point. It is pushed before the test so that
    // set_false_core(), scanning from the top, meets it first.
    stack_.push_back(f);
    if (!computed_ && f->get_decl() == dpll_->get_term_manager()->get_false_decl()) {
        set_false_core();
    }
}

void UnsatCoreStore::set_false_core()
{
    if (false_index_ >= 0) {
        return;
    }
    // Finds the topmost formula under any markers: with the stack [a, null] the scan passes index
    // 1 and takes a at index 0.
    for (std::size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i]) {
            false_index_ = static_cast<int>(i);
            clear_core();
            add_to_core(stack_[i]);
            computed_ = true;
            return;
        }
    }
}

void UnsatCoreStore::push_backtrack_point() { stack_.push_back(nullptr); }

void UnsatCoreStore::pop_backtrack_point()
{
    if (false_index_ < 0) {
        // a core computed from clauses may lose formulas
        computed_ = false;
        clear_core();
    }
    // Pops down to the nearest marker, which the last step removes: [a, null, b, c] becomes [a].
    // Without a marker the whole stack goes.
    while (!stack_.empty() && stack_.back()) {
        auto it = formula_clauses_.find(stack_.size() - 1);
        if (it != formula_clauses_.end()) {
            for (DpllClause *c : it->second) {
                // The entry goes together with its reference; left in the map, the clause would be
                // released again by the destructor.
                clause_owner_.erase(c);
                release_clause(c);
            }
            formula_clauses_.erase(it);
        }
        if (static_cast<int>(stack_.size()) - 1 == false_index_) {
            computed_ = false;
            false_index_ = -1;
            clear_core();
        }
        stack_.pop_back();
    }
    if (!stack_.empty()) {
        stack_.pop_back();
    }
}

void UnsatCoreStore::register_clause(DpllClause *c)
{
    if (!c || clause_owner_.count(c)) {
        return;
    }
    c->ref();
    // The owner is also null when the stack is empty or a marker is on top. Such clauses get no
    // entry in formula_clauses_, so no pop releases them and they stay until the store is
    // destroyed.
    Term *owner = ownerless_ ? nullptr : top_formula();
    clause_owner_.emplace(c, owner);
    if (owner) {
        formula_clauses_[stack_.size() - 1].push_back(c);
    }
}

void UnsatCoreStore::new_search()
{
    if (false_index_ < 0) {
        computed_ = false;
        clear_core();
    }
}

UnsatCoreStore::iterator UnsatCoreStore::begin()
{
    // Whichever of begin() and end() is called first computes, so both iterators refer to the same
    // core. A pop or new search that clears the core invalidates them.
    ensure_computed();
    return core_.begin();
}

UnsatCoreStore::iterator UnsatCoreStore::end()
{
    ensure_computed();
    return core_.end();
}

void UnsatCoreStore::ensure_computed()
{
    if (computed_) {
        return;
    }
    // Either route may throw midway; the guard then leaves an empty, uncomputed core, and the next
    // request starts over.
    ScopeExit clear_on_error([this] {
        clear_core();
        computed_ = false;
    });
    extractor_ ? compute_with_extractor() : compute_from_proof();
    clear_on_error.dismiss();
}

void UnsatCoreStore::compute_from_proof()
{
    proof::Proof *root = dpll_->get_proof();
    if (!root) {
        throw error("no unsatisfiability proof, impossible to compute unsat core");
    }
    clear_core();
    ClauseHypCollector hyps(root);
    for (DpllClause *c : hyps) {
        auto it = clause_owner_.find(c);
        if (it != clause_owner_.end()) {
            add_to_core(it->second);
        }
    }
    computed_ = true;
}

std::vector<int> UnsatCoreStore::to_dimacs(const DpllClause *c) const
{
    std::vector<int> out;
    for (int l : *c) {
        if (!dpll_->is_btpoint_var(lit_var(l))) {
            // The shift by one lets variable 0 carry a sign: variable 4 becomes 5, or -5 when
            // negated.
            out.push_back(lit_sign(l) ? -(lit_var(l) + 1) : lit_var(l) + 1);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool UnsatCoreStore::clause_less(const DpllClause *a, const DpllClause *b)
{
    const int ia = a->id(), ib = b->id();
    if (ia != 0 && ib != 0) {
        return ia < ib;
    }
    if (ia != ib) {
        return ia == 0;
    }
    if (a->size() != b->size()) {
        return a->size() < b->size();
    }
    return std::lexicographical_compare(a->begin(), a->end(), b->begin(), b->end());
}

void UnsatCoreStore::compute_with_extractor()
{
    std::vector<DpllClause *> sorted;
    sorted.reserve(clause_owner_.size());
    for (const auto &kv : clause_owner_) {
        sorted.push_back(kv.first);
    }
    // The map's iteration order follows pointer hashes; sorting ties the clause order, and the
    // group numbers drawn from it, to clause numbers and contents.
    std::sort(sorted.begin(), sorted.end(), clause_less);

    // group numbers from 1 in the order owners are met; 0 stands for no formula
    std::vector<Term *> formula_of_group{nullptr};
    std::unordered_map<Term *, int> group_of;
    std::vector<std::vector<int>> clauses;
    std::vector<int> groups;
    for (DpllClause *c : sorted) {
        Term *owner = clause_owner_.at(c);
        // The table size becomes the number only for an owner not met before: owners A, null, A, B
        // get 1, 2, 1, 3. A null owner has a group too, which add_to_core() drops from the answer.
        auto ins = group_of.emplace(owner, static_cast<int>(formula_of_group.size()));
        if (ins.second) {
            formula_of_group.push_back(owner);
        }
        clauses.push_back(to_dimacs(c));
        groups.push_back(ins.first->second);
    }
    // The extractor sees only Boolean structure, so the stored theory lemmas a refutation may rest
    // on are passed along, under group 0.
    for (const DpllClause *c : dpll_->stored_tlemmas()) {
        clauses.push_back(to_dimacs(c));
        groups.push_back(0);
    }
    std::vector<int> answer;
    if (!extractor_->extract(clauses, groups, answer)) {
        throw error("failure in computing unsat core with external extractor");
    }
    clear_core();
    for (int g : answer) {
        if (g > 0 && static_cast<std::size_t>(g) < formula_of_group.size()) {
            add_to_core(formula_of_group[static_cast<std::size_t>(g)]);
        }
    }
    computed_ = true;
}

} // namespace qsol
