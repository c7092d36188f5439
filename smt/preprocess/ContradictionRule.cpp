/*
 * Detects conjunctions that contain a term together with its negation, and registers this check
 * with a normaliser beside the optional rewrite rules. The check keeps one set of signed term keys
 * for the whole walk, and a conjunct whose opposite key is already there settles the formula as
 * false.
 */
#include "smt/preprocess/ContradictionRule.h"

#include "smt/preprocess/ArrayRules.h"
#include "smt/preprocess/GeneratedRules.h"
#include "smt/utils/HashMap.h"

#include <cstdint>
#include <vector>

namespace qsol {

namespace {

// A conjunction is keyed by its own address, a literal by its atom's address
// with bit 0 set when negative (terms are at least 2-aligned).
std::uintptr_t key_of(const Term *atom, bool negative)
{
    return reinterpret_cast<std::uintptr_t>(atom) | (negative ? 1u : 0u);
}

} // namespace

// For (and p (and q (not p))), not p is recorded first, then q, and p then finds its opposite.
// When the result is false, out is left untouched.
bool GlobalRewriteRule_contradiction_and::apply(TermManager &tm, Term *formula, Term *&out)
{
    HashSet<std::uintptr_t> seen;
    std::vector<Term *> stack{formula};
    while (!stack.empty()) {
        Term *g = stack.back();
        stack.pop_back();
        if (g->decl == tm.get_and_decl()) {
            if (seen.insert(key_of(g, false)).inserted) {
                // The last argument is taken next.
                stack.insert(stack.end(), g->begin(), g->end());
            }
            continue;
        }
        bool negative = false;
        // Only the parity of the negations matters: not (not p) is recorded as p.
        while (g->decl == tm.get_not_decl()) {
            g = g->args[0];
            negative = !negative;
        }
        if (seen.contains(key_of(g, !negative))) {
            out = tm.make_false();
            return true;
        }
        seen.insert(key_of(g, negative));
    }
    return false;
}

void install_normalizer_rules(TermNormalizer &norm, bool bv_rules, bool array_rules, RewriteTrail *trail)
{
    if (bv_rules) {
        register_generated_rules_itelift(norm);
    }
    if (array_rules) {
        norm.add_rule(new RewriteRule_array_write_eq);
        norm.add_rule(new RewriteRule_array_write_uf);
        norm.add_rule(new RewriteRule_array_write_ite);
        norm.add_rule(new RewriteRule_array_read(trail));
    }
    norm.add_global_norm_fun(new GlobalRewriteRule_contradiction_and);
}

} // namespace qsol
