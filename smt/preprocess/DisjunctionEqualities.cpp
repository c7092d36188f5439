// Equalities shared by the disjuncts of top-level disjunctions.
#include "smt/preprocess/DisjunctionEqualities.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace qsol {

namespace {

// Disjunctions with more disjuncts, or disjuncts with more conjuncts, are
// left alone: the classes would rarely survive the intersection.
constexpr std::size_t MAX_DISJUNCTS = 64;
constexpr std::size_t MAX_CONJUNCTS = 256;

// The arguments of nested applications of one connective, left to right;
// false when there are more than limit of them (out is then incomplete).
bool flatten(TermManager &tm, Term *t, SymbolTag tag, std::vector<Term *> &out, std::size_t limit)
{
    // a term of another connective is its own single argument: no walk
    if (tm.get_decl_tag(t->decl) != tag) {
        if (out.size() == limit) {
            return false;
        }
        out.push_back(t);
        return true;
    }
    std::vector<Term *> stack{t};
    TermSet seen;
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        // a shared sub-term is walked once (a DAG of connectives would
        // otherwise be unfolded into its tree)
        if (!seen.insert(u).inserted) {
            continue;
        }
        if (tm.get_decl_tag(u->decl) == tag) {
            for (unsigned i = u->get_arity(); i-- > 0;) {
                stack.push_back(u->get_arg(i));
            }
        } else {
            if (out.size() == limit) {
                return false;
            }
            out.push_back(u);
        }
    }
    return true;
}

// The equality classes of one disjunct's equations.
class Classes {
public:
    Term *find(Term *t) const
    {
        auto it = parent_.find(t);
        while (it != parent_.end() && it->second != t) {
            t = it->second;
            it = parent_.find(t);
        }
        return t;
    }
    void unite(Term *a, Term *b)
    {
        parent_.emplace(a, a);
        parent_.emplace(b, b);
        Term *ra = find(a), *rb = find(b);
        if (ra != rb) {
            parent_[ra] = rb;
        }
    }
    const std::unordered_map<Term *, Term *> &members() const { return parent_; }

private:
    std::unordered_map<Term *, Term *> parent_;
};

// The shared equalities of one disjunction, appended to out.
void shared_equalities(TermManager &tm, Term *disjunction, std::vector<Term *> &out)
{
    std::vector<Term *> disjuncts;
    if (!flatten(tm, disjunction, SymbolTag::OR, disjuncts, MAX_DISJUNCTS) || disjuncts.size() < 2) {
        return;
    }
    std::vector<Classes> classes(disjuncts.size());
    for (std::size_t d = 0; d < disjuncts.size(); ++d) {
        std::vector<Term *> conjuncts;
        if (!flatten(tm, disjuncts[d], SymbolTag::AND, conjuncts, MAX_CONJUNCTS)) {
            return;
        }
        bool any = false;
        for (Term *c : conjuncts) {
            if (c->get_arity() == 2 && tm.is_equal_decl(c->decl)) {
                classes[d].unite(c->get_arg(0), c->get_arg(1));
                any = true;
            }
        }
        if (!any) {
            return;
        }
    }
    // the classes of the first disjunct, split by every other disjunct's
    std::unordered_map<Term *, std::vector<Term *>> first;
    std::vector<Term *> roots;
    for (const auto &[t, unused] : classes[0].members()) {
        (void)unused;
        Term *r = classes[0].find(t);
        auto [it, fresh] = first.try_emplace(r);
        if (fresh) {
            roots.push_back(r);
        }
        it->second.push_back(t);
    }
    std::vector<std::vector<Term *>> groups;
    for (Term *r : roots) {
        std::vector<Term *> &g = first[r];
        if (g.size() >= 2) {
            // a stable order of the members, so that the equalities made do
            // not depend on hashing
            std::sort(g.begin(), g.end(), [](const Term *a, const Term *b) { return a->id < b->id; });
            groups.push_back(std::move(g));
        }
    }
    for (std::size_t d = 1; d < disjuncts.size() && !groups.empty(); ++d) {
        std::vector<std::vector<Term *>> split;
        for (const std::vector<Term *> &g : groups) {
            std::vector<Term *> keys;
            std::unordered_map<Term *, std::vector<Term *>> parts;
            for (Term *t : g) {
                Term *r = classes[d].find(t);
                auto [it, fresh] = parts.try_emplace(r);
                if (fresh) {
                    keys.push_back(r);
                }
                it->second.push_back(t);
            }
            for (Term *k : keys) {
                if (parts[k].size() >= 2) {
                    split.push_back(std::move(parts[k]));
                }
            }
        }
        groups = std::move(split);
    }
    for (const std::vector<Term *> &g : groups) {
        for (std::size_t i = 1; i < g.size(); ++i) {
            out.push_back(tm.make_equal(g[0], g[i]));
        }
    }
}

} // namespace

Term *add_disjunction_equalities(TermManager &tm, Term *f)
{
    std::vector<Term *> conjuncts;
    flatten(tm, f, SymbolTag::AND, conjuncts, static_cast<std::size_t>(-1));
    std::vector<Term *> found;
    for (Term *c : conjuncts) {
        if (tm.get_decl_tag(c->decl) == SymbolTag::OR) {
            shared_equalities(tm, c, found);
        }
    }
    for (Term *e : found) {
        f = tm.make_and(f, e);
    }
    return f;
}

} // namespace qsol
