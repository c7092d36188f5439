// Paths between constant arrays (see WeakPaths.h).
#include "smt/theory/arr/WeakPaths.h"

#include <algorithm>
#include <deque>

namespace qsol::arr {

void search_weak_paths(TermManager &tm, const euf::Solver &g, const WritesOn &writes_on, Term *from,
                       const std::function<void(const WeakPath &)> &found)
{
    // how each term was reached: from `prev` across its class (no write),
    // or along the write `write` (down to its array or up from it)
    struct Step {
        Term *prev;
        Term *write;
    };
    HashMap<Term *, Step, TermIdHash> reached;
    reached[from] = {nullptr, nullptr};
    std::deque<Term *> queue{from};
    std::vector<Term *> members;
    auto reach = [&](Term *t, Term *prev, Term *write) {
        auto ins = reached.insert(t);
        if (ins.inserted) {
            ins.node->second = {prev, write};
            queue.push_back(t);
        }
    };
    while (!queue.empty()) {
        Term *x = queue.front();
        queue.pop_front();
        if (x != from && tm.is_array_const_decl(x->get_decl())) {
            WeakPath path;
            path.from = from;
            path.to = x;
            for (Term *t = x; t != from;) {
                const Step s = reached.find(t)->second;
                if (!s.write) {
                    path.equalities.emplace_back(s.prev, t);
                } else if (Term *i = s.write->get_arg(1);
                           std::find(path.indices.begin(), path.indices.end(), i) == path.indices.end()) {
                    path.indices.push_back(i);
                }
                t = s.prev;
            }
            std::reverse(path.equalities.begin(), path.equalities.end());
            found(path);
        }
        g.get_class_terms(x, members);
        for (Term *m : members) {
            reach(m, x, nullptr);
        }
        if (tm.is_array_write_decl(x->get_decl())) {
            reach(x->get_arg(0), x, x);
        }
        auto up = writes_on.find(x);
        if (up != writes_on.end()) {
            for (Term *w : up->second) {
                reach(w, x, w);
            }
        }
    }
}

bool default_lemma_values(TermManager &tm, Type *index, std::size_t named, std::vector<Term *> &values)
{
    values.clear();
    Number size;
    // floating-point values are finitely many too, though not counted so
    const bool finite = tm.get_type_cardinality(index, &size) || tm.is_fp_type(index);
    if (!finite || Number(static_cast<long>(named)) < size) {
        // more values than the path names: one is written by none
        return true;
    }
    unsigned width = 0;
    if (index == tm.get_bool_type()) {
        values = {tm.make_true(), tm.make_false()};
        return true;
    }
    if (tm.is_bv_type(index, &width)) {
        // at most `named` values, so the count fits
        for (long v = 0; Number(v) < size; ++v) {
            values.push_back(tm.make_bv_number(Number(v), width));
        }
        return true;
    }
    return false;
}

} // namespace qsol::arr
