/*
 * Stubs out the theory side of the solver: the overrides accept whatever they are told and answer
 * with fixed neutral values, so a test can run code that needs a theory manager without any theory
 * reasoning. The one piece of state is the public table, which a test fills directly and
 * model_value reads; no other override touches it.
 */
#pragma once
// A theory manager for tests: no atoms, no conflicts, no lemmas, and the
// values of a table (a term without an entry has none).
#include "smt/dpll/DpllClause.h"
#include "smt/dpll/TheoryManager.h"

#include <unordered_map>

namespace qsol::testing {

struct TableTheory : TheoryManager {
    std::unordered_map<Term *, Term *> values;
    void register_atom(Term *, int) override {}
    void forget_atom(Term *, int) override {}
    std::size_t num_tracked_vars() const override { return 0; }
    bool is_filtered_var(int) const override { return true; }
    void assert_literal(int, bool) override {}
    void new_level() override {}
    void cancel_until(int) override {}
    void push_backtrack_point() override {}
    void pop_backtrack_point() override {}
    void partial_check() override {}
    void complete_check() override {}
    bool has_conflict() const override { return false; }
    void get_conflict(std::vector<int> &) override {}
    proof::Proof *conflict_proof() override { return nullptr; }
    int next_implied() override { return lit_Undef; }
    bool explain(int, bool, std::vector<int> &) override { return false; }
    proof::Proof *explanation_proof(int) override { return nullptr; }
    bool has_pending_lemma() override { return false; }
    LemmaHandle get_lemma(std::vector<int> &, bool &, bool &) override { return 0; }
    proof::Proof *lemma_proof(LemmaHandle) override { return nullptr; }
    void retract_lemma(LemmaHandle) override {}
    int combine_theories() override { return -1; }
    void build_model() override {}
    Term *model_value(Term *t) override
    {
        // The lookup goes by term pointer and adds no entry on a miss. A missing term comes back
        // as itself, not as nullptr, so a caller sees the same result as for a term mapped to
        // itself.
        auto it = values.find(t);
        return it == values.end() ? t : it->second;
    }
};

} // namespace qsol::testing
