// Representative choice in the model e-graph.
#include "smt/model/ModelRootSelector.h"

#include <algorithm>
#include <utility>

namespace qsol {

// The result is the order of the two references: on return first is the node whose term represents
// the merged class.
void ModelRootSelector::choose_root(euf::RootNode &first, euf::RootNode &second)
{
    // Ordering by stamp makes the outcome independent of the order in which distinct stamps were
    // passed; between internal classes of equal size the lower stamp stays first.
    if (second.stamp < first.stamp) {
        std::swap(first, second);
    }
    if (first.internal) {
        // the larger class keeps its representative
        if (first.class_size < second.class_size) {
            std::swap(first, second);
        }
        return;
    }
    if (prefer(second.term, first.term)) {
        std::swap(first, second);
    }
}

// A declaration without a tag of its own counts only when it is a number. ITE and the array
// operations answer false despite their tags, so prefer gives them no advantage over user symbols
// here.
bool ModelRootSelector::is_interpreted(Decl *d) const
{
    switch (term_manager->get_decl_tag(d)) {
    case UNKNOWN:
        return term_manager->term_is_number(d);
    case ITE:
    case ARRAY_READ:
    case ARRAY_WRITE:
        return false;
    default:
        return true;
    }
}

bool ModelRootSelector::prefer(Term *a, Term *b)
{
    Decl *da = a->get_decl(), *db = b->get_decl();
    // Two equalities are ranked by their first differing side: for a = c against b = c the answer
    // is that of prefer(a, b).
    if (da == db && term_manager->is_equal_decl(da)) {
        if (a->get_arg(0) != b->get_arg(0)) {
            return prefer(a->get_arg(0), b->get_arg(0));
        }
        return prefer(a->get_arg(1), b->get_arg(1));
    }
    // an array value over abstract values ("@...") is a value as well
    auto is_value = [&](Term *t) {
        return term_manager->is_model_value(t, false) ||
               (term_manager->is_array_type(t->get_type()) && term_manager->is_model_value(t, true));
    };
    bool va = is_value(a), vb = is_value(b);
    if (va != vb) {
        return va;
    }
    if (va) {
        return a->get_id() < b->get_id();
    }
    bool aa = is_abstract(a), ab = is_abstract(b);
    if (aa != ab) {
        return aa;
    }
    if (aa) {
        return da->get_id() < db->get_id();
    }
    // Up to three of the tests below ask the same occurrence question; these caches make each
    // direction search at most once per call.
    std::uint8_t a_in_b = Unknown, b_in_a = Unknown;
    bool ia = is_interpreted(da), ib = is_interpreted(db);
    if (ia != ib) {
        // Between x and y + 1 the sum wins, since it can be evaluated from y. If y's class is
        // represented by a term over x, the sum contains x and the later tests decide instead.
        if (ia && !occurs(b, a, b_in_a)) {
            return true;
        }
        if (ib && !occurs(a, b, a_in_b)) {
            return false;
        }
    }
    bool ta = term_manager->is_term_ite_decl(da), tb = term_manager->is_term_ite_decl(db);
    if (ta != tb) {
        if (!ta && !occurs(b, a, b_in_a)) {
            return true;
        }
        if (!tb && !occurs(a, b, a_in_b)) {
            return false;
        }
    }
    if (occurs(a, b, a_in_b)) {
        return true;
    }
    if (occurs(b, a, b_in_a)) {
        return false;
    }
    unsigned sa = term_size(a), sb = term_size(b);
    if (sa != sb) {
        return sa < sb;
    }
    return structural_less(a, b);
}

// Walks down both terms along their first differing arguments until the declarations differ. There
// numbers come first, then abstract values, then interpreted operators, then the lower declaration
// identifier. Terms with no differing argument are not less than each other.
bool ModelRootSelector::structural_less(Term *a, Term *b)
{
    for (;;) {
        Decl *da = a->get_decl(), *db = b->get_decl();
        if (da != db) {
            bool na = term_manager->term_is_number(da), nb = term_manager->term_is_number(db);
            if (na != nb) {
                return na;
            }
            if (!na) {
                bool aa = is_abstract(a), ab = is_abstract(b);
                if (aa != ab) {
                    return aa;
                }
                bool ia = is_interpreted(da), ib = is_interpreted(db);
                if (ia != ib) {
                    return ia;
                }
            }
            return da->get_id() < db->get_id();
        }
        unsigned i = 0, n = a->get_arity();
        while (i < n && a->get_arg(i) == b->get_arg(i)) {
            ++i;
        }
        if (i == n) {
            return false;
        }
        a = a->get_arg(i);
        b = b->get_arg(i);
    }
}

bool ModelRootSelector::occurs(Term *x, Term *y, std::uint8_t &cache)
{
    if (cache != Unknown) {
        return cache != 0;
    }
    bool found = false;
    if (x == term_manager->make_true() || x == term_manager->make_false()) {
        found = y == x;
    } else if (y->get_id() >= x->get_id()) {
        // Both buffers are members reused between searches. term_size uses work too, which is
        // sound only because neither method calls the other.
        visited.clear();
        work.clear();
        work.push_back(y);
        while (!work.empty() && !found) {
            Term *u = work.back();
            work.pop_back();
            if (u == x) {
                found = true;
                break;
            }
            // a term's sub-terms are older than the term
            if (x->get_id() >= u->get_id() || !visited.insert(u).inserted) {
                continue;
            }
            for (Term *arg : *u) {
                // Evaluation reads an argument through its class's representative, so the search
                // follows that term rather than the argument as written. y itself is not replaced,
                // because it is the candidate being judged.
                work.push_back(egraph->has_term(arg) ? egraph->find(arg) : arg);
            }
        }
    }
    cache = found ? 1 : 0;
    return found;
}

// Sizes are computed in post-order on an explicit stack, so deep terms do not recurse: a term
// stays on the stack until its arguments have sizes. f(x, x) has size 3, and g(f(x, x), f(x, x))
// has size 7. Results stay cached across calls.
unsigned ModelRootSelector::term_size(Term *t)
{
    auto hit = size_cache.find(t);
    if (hit != size_cache.end()) {
        return hit->second;
    }
    work.clear();
    work.push_back(t);
    while (!work.empty()) {
        Term *u = work.back();
        if (size_cache.contains(u)) {
            work.pop_back();
            continue;
        }
        // shared sub-terms count once per occurrence: large DAGs saturate
        std::uint64_t size = 1;
        bool ready = true;
        for (Term *arg : *u) {
            auto it = size_cache.find(arg);
            if (it == size_cache.end()) {
                work.push_back(arg);
                ready = false;
            } else if (ready) {
                size += it->second;
            }
        }
        if (ready) {
            size_cache[u] = static_cast<unsigned>(std::min<std::uint64_t>(size, UINT32_MAX));
            work.pop_back();
        }
    }
    return size_cache.find(t)->second;
}

} // namespace qsol
