// Model values of bit-vector terms from the values of their bits.
#include "smt/theory/bv/BvValueComputer.h"

#include "smt/terms/HookScope.h"

#include <unordered_map>

namespace qsol::bv {

BitValues::~BitValues() = default;

// Bit 0 is the least significant. A bit that is LIT_NONE or not assigned 1 reads as 0, so a partly
// decided term still gets a full value: TRUE, NONE, FALSE, TRUE from bit 0 up gives 9 in width 4.
// Null means the blaster has no bits for t.
Term *BvValueComputer::from_bits(Term *t)
{
    BitVec bits;
    if (!blaster_->get_bits(t, bits)) {
        return nullptr;
    }
    Number v(0L);
    for (std::size_t i = bits.size(); i-- > 0;) {
        BitLit l = bits[i];
        bool one = l == LIT_TRUE || (l != LIT_FALSE && l != LIT_NONE && values_->literal_value(l) == 1);
        if (one) {
            v.set_bit(i, true);
        }
    }
    return tm_->make_bv_number(v, static_cast<unsigned>(bits.size()));
}

Term *BvValueComputer::compute_value(Term *t, bool evaluate_unblasted)
{
    if (!tm_->is_bv_type(t->get_type())) {
        return nullptr;
    }
    // Bits come before any evaluation, so the value follows the engine's assignment wherever the
    // term was blasted.
    if (Term *v = from_bits(t)) {
        return v;
    }
    if (evaluate_unblasted && !blaster_->is_leaf(t)) {
        return rebuild(t);
    }
    if (tm_->term_is_number(t->get_decl())) {
        return t;
    }
    if (evaluate_unblasted && tm_->is_term_ite_decl(t->get_decl())) {
        int c = truth(t->get_arg(0));
        if (c >= 0) {
            return compute_value(t->get_arg(c ? 1 : 2), true);
        }
    }
    return nullptr;
}

// Returns 1, 0, or a negative number when the truth is unknown.
int BvValueComputer::truth(Term *c)
{
    if (c == tm_->make_true()) {
        return 1;
    }
    if (c == tm_->make_false()) {
        return 0;
    }
    if (c->get_decl() == tm_->get_not_decl()) {
        int v = truth(c->get_arg(0));
        // Unknown must stay negative: 1 - (-1) would be 2, which compute_value would take as true.
        return v < 0 ? -1 : 1 - v;
    }
    BitVec bits;
    if (blaster_->get_bits(c, bits) && bits.size() == 1) {
        if (bits[0] == LIT_TRUE || bits[0] == LIT_FALSE) {
            return bits[0] == LIT_TRUE ? 1 : 0;
        }
        if (bits[0] != LIT_NONE) {
            return values_->literal_value(bits[0]);
        }
    }
    return values_->atom_value(c);
}

// Evaluates bottom up with an explicit stack, so deep terms do not exhaust the call stack, and the
// cache handles a shared subterm once. An enabled hook of the term manager is kept; otherwise
// folder_ serves while the terms are remade.
Term *BvValueComputer::rebuild(Term *root)
{
    HookScope hook(*tm_, tm_->get_hook_enabled() && tm_->get_hook() ? tm_->get_hook() : folder_);
    std::unordered_map<Term *, Term *> cache;
    std::vector<std::pair<Term *, bool>> stack{{root, false}};
    TermList args;
    while (!stack.empty()) {
        auto [s, expanded] = stack.back();
        if (cache.count(s)) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            // Passing false keeps compute_value from calling rebuild again on the same term.
            if (Term *w = compute_value(s, false)) {
                cache[s] = w;
                stack.pop_back();
                continue;
            }
            if (blaster_->is_leaf(s)) {
                Term *v = nullptr;
                if (tm_->is_term_ite_decl(s->get_decl())) {
                    // Safe from looping because s is a leaf, which compute_value does not send
                    // back here; a branch may start a rebuild with its own cache.
                    v = compute_value(s, true);
                }
                // A leaf without a value stands for itself, so the result need not be a numeral.
                cache[s] = v ? v : s;
                stack.pop_back();
                continue;
            }
            // Must precede the pushes, after which back() is an argument.
            stack.back().second = true;
            for (Term *a : *s) {
                stack.emplace_back(a, false);
            }
            continue;
        }
        stack.pop_back();
        args.clear();
        for (Term *a : *s) {
            auto it = cache.find(a);
            args.push_back(it != cache.end() ? it->second : a);
        }
        cache[s] = tm_->make_term(s->get_decl(), args);
    }
    return cache[root];
}

} // namespace qsol::bv
