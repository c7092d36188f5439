// Interchangeable constants: pairwise distinct constants of one uninterpreted
// sort found by their top-level disequalities, a swap test on canonical forms
// of the conjuncts, and least-number symmetry-breaking disequalities.
#include "smt/theory/euf/Symmetry.h"

#include <algorithm>
#include <unordered_set>

namespace qsol::euf {

namespace {
// Term visits the swap tests may spend on one set of formulas.
constexpr std::size_t WORK_LIMIT = 20000000;
} // namespace

// A sort counts as uninterpreted by exclusion, so a simple sort that gains a theory of its own has
// to be excluded here too. Otherwise its constants would enter the disequality search, and the
// canonical forms compare structure alone, without any theory's meaning.
bool is_uninterpreted_sort(const TermManager &tm, Type *type)
{
    return type->is_simple() && type != tm.get_bool_type() && type != tm.get_int_type() &&
           type != tm.get_real_type() && !tm.is_bv_type(type) && !tm.is_fp_type(type) && !tm.is_array_type(type);
}

void SymmetryBreaker::conjuncts(const std::vector<Term *> &formulas, std::vector<Term *> &out) const
{
    // Pushed in reverse, as are the arguments below, so that popping gives the reading order:
    // and(p, q) followed by r comes out as p, q, r.
    std::vector<Term *> stack(formulas.rbegin(), formulas.rend());
    std::unordered_set<Term *> seen;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        // One seen set serves all the formulas, so a conjunct that several of them share is listed
        // once.
        if (!seen.insert(t).second || t == tm_.make_true()) {
            continue;
        }
        if (t->get_decl() == tm_.get_and_decl()) {
            for (unsigned i = t->get_arity(); i-- > 0;) {
                stack.push_back(t->get_arg(i));
            }
        } else {
            out.push_back(t);
        }
    }
}

// x and y may be written even when the answer is false, so a caller may read them only after true.
bool SymmetryBreaker::constant_disequality(Term *conjunct, Term *&x, Term *&y) const
{
    if (conjunct->get_decl() != tm_.get_not_decl() || !tm_.is_equal_decl(conjunct->get_arg(0)->get_decl())) {
        return false;
    }
    Term *e = conjunct->get_arg(0);
    x = e->get_arg(0);
    y = e->get_arg(1);
    auto constant = [&](Term *t) {
        return tm_.is_constant_decl(t->get_decl()) && is_uninterpreted_sort(tm_, t->get_type());
    };
    // A disequality of a term with itself is rejected here; it would make a constant its own
    // partner in distinct_constants.
    return x != y && constant(x) && constant(y) && x->get_type() == y->get_type();
}

bool SymmetryBreaker::worth_looking(const std::vector<Term *> &formulas)
{
    bool any = false;
    std::vector<Term *> conj;
    for (Term *f : formulas) {
        // The answers are keyed by the term's address and outlive the call, so they hold as long
        // as an address names the same term.
        auto [it, added] = hints_.try_emplace(f, false);
        if (added) {
            conj.clear();
            conjuncts({f}, conj);
            Term *x, *y;
            it->second = std::any_of(conj.begin(), conj.end(), [&](Term *c) { return constant_disequality(c, x, y); });
        }
        // No early exit after a hit: the loop goes on so that the remaining formulas get their
        // stored answers as well.
        any = any || it->second;
    }
    return any;
}

std::vector<std::vector<Term *>> SymmetryBreaker::distinct_constants(const std::vector<Term *> &conjuncts) const
{
    // Kept symmetric, so the size of a constant's set is its number of distinct partners, and a
    // membership test works from either side.
    std::unordered_map<Term *, std::unordered_set<Term *>> apart;
    for (Term *c : conjuncts) {
        Term *x, *y;
        if (constant_disequality(c, x, y)) {
            apart[x].insert(y);
            apart[y].insert(x);
        }
    }
    // by sort, the constants with the most partners first
    std::unordered_map<Type *, std::vector<Term *>> by_sort;
    for (auto &[t, others] : apart) {
        // A member of a group of three has at least two partners, so constants with fewer cannot
        // contribute.
        if (others.size() >= 2) {
            by_sort[t->get_type()].push_back(t);
        }
    }
    std::vector<std::vector<Term *>> out;
    for (auto &[type, list] : by_sort) {
        std::sort(list.begin(), list.end(), [&](Term *a, Term *b) {
            std::size_t da = apart[a].size(), db = apart[b].size();
            return da != db ? da > db : a->get_id() < b->get_id();
        });
        std::vector<Term *> clique;
        for (Term *t : list) {
            const auto &others = apart[t];
            // Greedy: a constant joins when it is apart from all those already chosen, and the
            // first one joins the empty group. With a-b, a-c, b-c and a-d, d has one partner and
            // was dropped above, and a, b, c remain. A larger group may be missed, but what is
            // returned is pairwise distinct.
            if (std::all_of(clique.begin(), clique.end(), [&](Term *u) { return others.count(u) != 0; })) {
                clique.push_back(t);
            }
        }
        if (clique.size() >= 3) {
            // in the order of the constants' creation, so that the answer
            // does not depend on the table's order
            std::sort(clique.begin(), clique.end(), [](Term *a, Term *b) { return a->get_id() < b->get_id(); });
            out.push_back(std::move(clique));
        }
    }
    // Largest first, because constraints() stops at the first group that yields something; ties go
    // to the lower first id, which removes the hash table's order.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return a.size() != b.size() ? a.size() > b.size() : a[0]->get_id() < b[0]->get_id();
    });
    return out;
}

std::uint32_t SymmetryBreaker::canonical(Term *t, Term *a, Term *b)
{
    auto intern = [&](std::vector<std::uint32_t> &key) {
        // The next free number is the table's size before insertion, so equal keys share a number
        // and different keys never do. The numbers are comparable across swaps as long as forms_
        // is not cleared between them.
        auto [it, added] = forms_.try_emplace(key, static_cast<std::uint32_t>(forms_.size()));
        return it->second;
    };
    auto flattened = [&](Term *u) {
        return u->get_decl() == tm_.get_and_decl() || u->get_decl() == tm_.get_or_decl();
    };
    // the arguments of u, through nested applications of u's own and/or
    auto children = [&](Term *u, std::vector<Term *> &out) {
        out.clear();
        if (!flattened(u)) {
            out.assign(u->begin(), u->end());
            return;
        }
        std::vector<Term *> stack(u->begin(), u->end());
        while (!stack.empty()) {
            Term *c = stack.back();
            stack.pop_back();
            // Nesting is opened for the same connective alone: and(p, and(q, r)) has children p,
            // q, r, while an or below an and stays one child. The order that comes out is
            // irrelevant, since the keys of and/or are sorted.
            if (c->get_decl() == u->get_decl()) {
                stack.insert(stack.end(), c->begin(), c->end());
            } else {
                out.push_back(c);
            }
        }
    };
    std::vector<std::pair<Term *, bool>> stack{{t, false}};
    std::vector<Term *> kids;
    std::vector<std::uint32_t> key;
    while (!stack.empty()) {
        auto [u, expanded] = stack.back();
        // A shared subterm can be pushed by several parents before it has a number; the later
        // entries are dropped here.
        if (memo_.count(u) != 0) {
            stack.pop_back();
            continue;
        }
        if (u->get_arity() == 0) {
            stack.pop_back();
            // The swap happens at the leaves alone; the forms of larger terms follow from their
            // children. With null a and b no leaf matches and the term keeps its own form.
            Term *v = u == a ? b : u == b ? a : u;
            key.assign({1u, static_cast<std::uint32_t>(v->get_decl()->id)});
            memo_[u] = intern(key);
            continue;
        }
        // Computed again on the second visit, because the buffer was overwritten by the terms
        // handled in between.
        children(u, kids);
        if (!expanded) {
            stack.back().second = true;
            for (Term *c : kids) {
                if (memo_.count(c) == 0) {
                    stack.emplace_back(c, false);
                }
            }
            continue;
        }
        stack.pop_back();
        key.assign({2u, static_cast<std::uint32_t>(u->get_decl()->id)});
        std::size_t first = key.size();
        for (Term *c : kids) {
            // The lookup cannot fail: children without a number were pushed above their parent and
            // so were finished first.
            key.push_back(memo_.at(c));
        }
        Decl *d = u->get_decl();
        // Sorting makes a = b and b = a the same form. Other applications keep their argument
        // order, so f(a, b) and f(b, a) differ.
        if (flattened(u) || tm_.is_equal_decl(d) || d == tm_.get_iff_decl()) {
            std::sort(key.begin() + static_cast<std::ptrdiff_t>(first), key.end());
        }
        memo_[u] = intern(key);
    }
    return memo_.at(t);
}

bool SymmetryBreaker::swap_invariant(const std::vector<Term *> &conjuncts, const std::vector<std::uint32_t> &forms,
                                     Term *a, Term *b)
{
    std::vector<std::uint32_t> after;
    // memo_ holds the forms under one particular swap, so it must be emptied before another;
    // forms_ must stay, or the numbers could not be compared with those in forms.
    memo_.clear();
    for (Term *c : conjuncts) {
        after.push_back(canonical(c, a, b));
    }
    memo_.clear();
    std::sort(after.begin(), after.end());
    // For conjuncts p(a), p(b) the swap exchanges their two numbers and the sorted lists agree.
    // With p(a) alone, p(b) gets a different number and the test fails.
    return forms == after;
}

void SymmetryBreaker::break_group(const std::vector<Term *> &group, const std::vector<Term *> &conjuncts,
                                  std::vector<Term *> &out)
{
    // Each constant of the group takes one bit of a 64-bit mask.
    const std::size_t k = std::min<std::size_t>(group.size(), 64);
    Type *sort = group[0]->get_type();
    std::unordered_map<Term *, std::uint64_t> mask; // the group's constants in a term
    for (std::size_t i = 0; i < k; ++i) {
        mask[group[i]] = std::uint64_t(1) << i;
    }
    // the applications of the group's sort, with the number of their uses
    std::unordered_map<Term *, std::size_t> uses;
    std::vector<Term *> order;
    std::vector<std::pair<Term *, bool>> stack;
    for (Term *c : conjuncts) {
        stack.emplace_back(c, false);
    }
    while (!stack.empty()) {
        auto [u, expanded] = stack.back();
        // The mask table is also the visited set; the group's constants were entered beforehand,
        // so the walk stops at them.
        if (mask.count(u) != 0) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            stack.back().second = true;
            for (Term *c : *u) {
                if (mask.count(c) == 0) {
                    stack.emplace_back(c, false);
                }
            }
            continue;
        }
        stack.pop_back();
        std::uint64_t m = 0;
        for (Term *c : *u) {
            m |= mask.at(c);
        }
        mask[u] = m;
        // Candidates are applications of uninterpreted functions that have the group's sort, as
        // those can equal one of its constants.
        if (u->get_arity() > 0 && tm_.is_uf_decl(u->get_decl()) && u->get_type() == sort) {
            uses.emplace(u, 0);
            order.push_back(u);
        }
    }
    // every term of the formulas once: its arguments are used once more
    for (auto &[t, m] : mask) {
        // Occurrences are counted, not parents: f(g(a), g(a)) adds two uses to g(a).
        for (Term *c : *t) {
            auto it = uses.find(c);
            if (it != uses.end()) {
                ++it->second;
            }
        }
    }
    std::uint64_t fixed = 0;
    std::unordered_set<Term *> taken;
    for (;;) {
        Term *best = nullptr;
        // Above any possible bit count, so the first term not yet taken is always accepted, and
        // uses[best] is not read while best is null.
        int best_new = 65;
        for (Term *t : order) {
            if (taken.count(t) != 0) {
                continue;
            }
            // The constants this term would newly fix. Fewer is better, since each fixed constant
            // is lost to the disequalities; ties go to the term used more, then to the earlier
            // one.
            int fresh = __builtin_popcountll(mask[t] & ~fixed);
            if (fresh < best_new || (fresh == best_new && uses[t] > uses[best])) {
                best = t;
                best_new = fresh;
            }
        }
        if (!best) {
            return;
        }
        taken.insert(best);
        // The term's own constants must be fixed before the unfixed ones are listed: the swap that
        // justifies a disequality has to leave the term unchanged.
        fixed |= mask[best];
        std::vector<std::size_t> unfixed;
        for (std::size_t i = 0; i < k; ++i) {
            if (!(fixed & (std::uint64_t(1) << i))) {
                unfixed.push_back(i);
            }
        }
        if (unfixed.size() < 2) {
            return;
        }
        // best = group[unfixed[0]] may be assumed; it differs from the others
        for (std::size_t j = 1; j < unfixed.size(); ++j) {
            // For a group a, b, c, d, the term f(a) fixes a and gives f(a) != c and f(a) != d,
            // after which b is fixed. Then f(b) gives f(b) != d and fixes c; with d alone left,
            // the next round returns.
            out.push_back(tm_.make_not(tm_.make_equal(best, group[unfixed[j]])));
        }
        fixed |= std::uint64_t(1) << unfixed[0];
    }
}

std::vector<Term *> SymmetryBreaker::constraints(const std::vector<Term *> &formulas)
{
    // Cleared before the early returns, so groups() is empty whenever no constraints are returned.
    groups_.clear();
    if (!worth_looking(formulas)) {
        return {};
    }
    std::vector<Term *> conj;
    conjuncts(formulas, conj);
    std::vector<Term *> out;
    std::vector<std::vector<Term *>> candidates = distinct_constants(conj);
    if (candidates.empty()) {
        return out;
    }
    // the conjuncts' canonical forms, sorted
    std::vector<std::uint32_t> forms;
    memo_.clear();
    for (Term *c : conj) {
        forms.push_back(canonical(c, nullptr, nullptr));
    }
    // Read before the first swap test, which empties memo_; it is the number of terms one walk
    // visits.
    const std::size_t size = memo_.size();
    std::sort(forms.begin(), forms.end());
    for (std::vector<Term *> &group : candidates) {
        // each swap test walks the formulas once: a bounded number of walks
        const std::size_t most = std::max<std::size_t>(3, WORK_LIMIT / std::max<std::size_t>(size, 1));
        if (group.size() > std::min<std::size_t>(most, 64)) {
            group.resize(std::min<std::size_t>(most, 64));
        }
        // adjacent swaps generate every permutation of the group
        bool symmetric = size <= WORK_LIMIT;
        // A group of 64 needs 63 tests instead of the 2016 for all pairs, and the first failure
        // ends the loop.
        for (std::size_t i = 0; symmetric && i + 1 < group.size(); ++i) {
            symmetric = swap_invariant(conj, forms, group[i], group[i + 1]);
        }
        if (symmetric) {
            // one group only: the constraints of a group may name constants
            // of another in an order of their own, and that other group's
            // swaps would no longer leave the formulas and the constraints
            // unchanged (a group without terms to constrain gives none)
            break_group(group, conj, out);
            if (!out.empty()) {
                groups_.push_back(group);
                break;
            }
        }
    }
    // The numbers are needed for the swap tests of this call alone; the stored answers of
    // worth_looking are kept.
    forms_.clear();
    return out;
}

} // namespace qsol::euf
