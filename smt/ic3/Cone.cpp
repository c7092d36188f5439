// Cone of influence of a property over the conjuncts of the system's
// formulas; see Cone.h.
#include "smt/ic3/Cone.h"

#include "smt/env/Environment.h"

#include <unordered_map>
#include <unordered_set>

namespace qsol::ic3
{

void split_conjuncts(TermManager &tm, Term *f, std::vector<Term *> &out)
{
    std::vector<Term *> stack{f};
    std::unordered_set<Term *> seen;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second || t == tm.make_true()) {
            continue;
        }
        if (t->get_decl() == tm.get_and_decl()) {
            for (std::size_t i = t->get_arity(); i-- > 0;) {
                stack.push_back(t->get_arg(i));
            }
            continue;
        }
        out.push_back(t);
    }
}

namespace
{

class ConeBuilder
{
public:
    explicit ConeBuilder(SmtModelManager &m) : m_(m), tm_(m.tm())
    {
        for (Term *s : m_.state_vars()) {
            state_of_[m_.next_var(s)] = s;
        }
    }

    // The variables of t, next-state copies read as their state variables.
    std::vector<Term *> nodes(Term *t)
    {
        TermSet vars;
        m_.collect_vars(t, vars);
        std::vector<Term *> out;
        for (auto &n : vars) {
            auto it = state_of_.find(n.first);
            out.push_back(it == state_of_.end() ? n.first : it->second);
        }
        return out;
    }

    Term *find(Term *x)
    {
        auto it = parent_.find(x);
        if (it == parent_.end()) {
            parent_[x] = x;
            return x;
        }
        Term *r = x;
        while (parent_[r] != r) {
            r = parent_[r];
        }
        while (parent_[x] != r) {
            Term *up = parent_[x];
            parent_[x] = r;
            x = up;
        }
        return r;
    }
    void unite(const std::vector<Term *> &ns)
    {
        for (std::size_t i = 1; i < ns.size(); ++i) {
            Term *a = find(ns[0]), *b = find(ns[i]);
            if (a != b) {
                parent_[a] = b;
            }
        }
    }

    // The next-state variables of t.
    std::vector<Term *> nexts(Term *t)
    {
        TermSet vars;
        m_.collect_vars(t, vars);
        std::vector<Term *> out;
        for (auto &n : vars) {
            if (state_of_.count(n.first)) {
                out.push_back(n.first);
            }
        }
        return out;
    }
    bool mentions(Term *t, Term *v)
    {
        TermSet vars;
        m_.collect_vars(t, vars);
        return vars.find(v) != vars.end();
    }

    // Whether side, a term of an equation whose other side is free of n,
    // can take any value by the choice of n: n itself, or a sum with n (or
    // a unit multiple of it; any non-zero multiple over the reals) as one
    // summand and no other occurrence of n.
    bool solvable(Term *side, Term *n)
    {
        if (side == n) {
            return true;
        }
        if (tm_.get_decl_tag(side->get_decl()) != PLUS) {
            return false;
        }
        const bool integer = n->get_type() == tm_.get_int_type();
        int found = 0;
        for (Term *a : *side) {
            if (!mentions(a, n)) {
                continue;
            }
            if (++found > 1) {
                return false;
            }
            if (a == n) {
                continue;
            }
            if (tm_.get_decl_tag(a->get_decl()) != TIMES || a->get_arity() != 2) {
                return false;
            }
            Term *k = a->get_arg(0) == n ? a->get_arg(1) : a->get_arg(1) == n ? a->get_arg(0) : nullptr;
            Number v;
            if (!k || !tm_.term_is_number(k->get_decl(), &v) || v.sign() == 0) {
                return false;
            }
            if (integer && !(v == Number(1L) || v == Number(-1L))) {
                return false;
            }
        }
        return found == 1;
    }

    // Whether t can be made true by a choice of its next-state variables,
    // whatever the current state and inputs are.
    bool total(Term *t)
    {
        if (t == tm_.make_true()) {
            return true;
        }
        Decl *d = t->get_decl();
        if (state_of_.count(t) && t->get_type() == tm_.get_bool_type()) {
            return true;
        }
        if (d == tm_.get_not_decl()) {
            Term *a = t->get_arg(0);
            return state_of_.count(a) && a->get_type() == tm_.get_bool_type();
        }
        if (d == tm_.get_or_decl()) {
            for (Term *a : *t) {
                if (total(a)) {
                    return true;
                }
            }
            return false;
        }
        if (d == tm_.get_and_decl()) {
            std::unordered_set<Term *> used;
            for (Term *a : *t) {
                if (!total(a)) {
                    return false;
                }
                for (Term *n : nexts(a)) {
                    if (!used.insert(n).second) {
                        return false;
                    }
                }
            }
            return true;
        }
        if (tm_.is_term_ite_decl(d) && t->get_type() == tm_.get_bool_type()) {
            return nexts(t->get_arg(0)).empty() && total(t->get_arg(1)) && total(t->get_arg(2));
        }
        if ((d == tm_.get_iff_decl() || tm_.is_equal_decl(d)) && t->get_arity() == 2) {
            std::vector<Term *> ns = nexts(t);
            if (ns.size() != 1) {
                return false;
            }
            Term *n = ns[0];
            for (int side = 0; side < 2; ++side) {
                Term *a = t->get_arg(side), *b = t->get_arg(1 - side);
                if (a->get_decl() == tm_.get_not_decl()) {
                    a = a->get_arg(0);
                }
                if (!mentions(b, n) && solvable(a, n)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    SmtModelManager &m_;
    TermManager &tm_;
    std::unordered_map<Term *, Term *> state_of_; // next-state variable -> state variable
    std::unordered_map<Term *, Term *> parent_;
};

Term *conjunction(TermManager &tm, const std::vector<Term *> &fs)
{
    Term *r = tm.make_true();
    for (Term *f : fs) {
        r = r == tm.make_true() ? f : tm.make_and(r, f);
    }
    return r;
}

// Whether the conjunction of a group of transition conjuncts (those that
// share next-state variables) can be made true by a choice of their
// next-state variables, whatever the current state and inputs: a single
// conjunct of the shapes ConeBuilder::total knows, or conjuncts
// "guard or step" (the guard's disjuncts read no next-state variable, the
// step is total) of which at most one is in force in any state: no two
// guards are false together. A case split over a next value comes as such
// guarded steps, one per branch.
bool total_group(ConeBuilder &b, Environment &env, TermManager &tm, const std::vector<Term *> &group)
{
    if (group.size() == 1) {
        return b.total(group[0]);
    }
    constexpr std::size_t kMaxGuarded = 32;
    if (group.size() > kMaxGuarded) {
        return false;
    }
    std::vector<Term *> unguarded; // the negation of each guard
    for (Term *c : group) {
        if (c->get_decl() != tm.get_or_decl()) {
            return false;
        }
        std::vector<Term *> guard, step;
        for (Term *a : *c) {
            (b.nexts(a).empty() ? guard : step).push_back(a);
        }
        bool moves = false;
        for (Term *a : step) {
            moves = moves || b.total(a);
        }
        if (!moves || guard.empty()) {
            return false;
        }
        Term *off = tm.make_true();
        for (Term *g : guard) {
            off = tm.make_and(off, tm.make_not(g));
        }
        unguarded.push_back(off);
    }
    for (std::size_t i = 0; i < unguarded.size(); ++i) {
        for (std::size_t j = i + 1; j < unguarded.size(); ++j) {
            env.push_backtrack_point();
            env.assert_formula(tm.make_and(unguarded[i], unguarded[j]));
            const int r = env.solve();
            env.pop_backtrack_point();
            if (r != 0) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

ConeOfInfluence cone_of_influence(SmtModelManager &m, const OptionsManager &opts, const std::vector<Term *> &roots)
{
    TermManager &tm = m.tm();
    ConeOfInfluence whole;
    for (Term *s : m.state_vars()) {
        whole.vars.emplace_back(s, m.next_var(s));
    }
    whole.init = m.init();
    whole.trans = m.trans();
    ConeBuilder b(m);
    std::vector<Term *> init_parts, trans_parts;
    split_conjuncts(tm, m.init(), init_parts);
    split_conjuncts(tm, m.trans(), trans_parts);
    // The cone is directed: a transition conjunct that fixes next values of
    // variables outside the cone may read the cone's variables without
    // bringing them in (it only says how the variables outside follow the
    // cone); every other conjunct that speaks of a variable of the cone
    // brings all its variables in. Initial conjuncts and conjuncts without
    // next-state variables (constraints on the states or the inputs) count
    // for both sides.
    struct Part {
        Term *formula;
        std::vector<Term *> nodes; // its variables, next-state ones as their states
        std::vector<Term *> nexts; // its next-state variables, as their states
        bool trans;
    };
    std::vector<Part> parts;
    for (Term *c : init_parts) {
        parts.push_back({c, b.nodes(c), {}, false});
    }
    std::unordered_map<Term *, Term *> state_of;
    for (Term *s : m.state_vars()) {
        state_of[m.next_var(s)] = s;
    }
    for (Term *c : trans_parts) {
        std::vector<Term *> nexts;
        for (Term *n : b.nexts(c)) {
            nexts.push_back(state_of[n]);
        }
        parts.push_back({c, b.nodes(c), nexts, true});
    }
    std::unordered_set<Term *> in;
    for (Term *r : roots) {
        for (Term *n : b.nodes(r)) {
            in.insert(n);
        }
    }
    std::vector<bool> taken(parts.size(), false);
    for (bool grown = true; grown;) {
        grown = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Part &p = parts[i];
            if (taken[i]) {
                continue;
            }
            // a conjunct over no variable at all (false, say) stays
            bool pulls = p.nodes.empty();
            const std::vector<Term *> &reads = p.trans && !p.nexts.empty() ? p.nexts : p.nodes;
            for (Term *n : reads) {
                pulls = pulls || in.count(n) != 0;
            }
            if (!pulls) {
                continue;
            }
            taken[i] = true;
            grown = true;
            for (Term *n : p.nodes) {
                in.insert(n);
            }
        }
    }
    ConeOfInfluence cone;
    for (Term *s : m.state_vars()) {
        if (in.count(s)) {
            cone.vars.emplace_back(s, m.next_var(s));
        }
    }
    if (cone.vars.size() == whole.vars.size()) {
        return whole;
    }
    Configuration config;
    opts.solver_config(ROLE_SOLVER, config);
    Environment env(config, &tm);
    // The transition conjuncts left outside, grouped by the next-state
    // variables they share: each group must let every state move on.
    std::vector<Term *> cone_init, cone_trans, rest_init;
    std::unordered_map<Term *, std::vector<Term *>> groups; // by a representative next-state variable
    ConeBuilder joined(m);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part &p = parts[i];
        if (taken[i]) {
            (p.trans ? cone_trans : cone_init).push_back(p.formula);
        } else if (!p.trans) {
            rest_init.push_back(p.formula);
        } else if (p.nexts.empty()) {
            return whole; // a constraint that may stop the variables outside
        } else {
            joined.unite(p.nexts);
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!taken[i] && parts[i].trans) {
            groups[joined.find(parts[i].nexts[0])].push_back(parts[i].formula);
        }
    }
    for (auto &[rep, group] : groups) {
        if (!total_group(b, env, tm, group)) {
            return whole;
        }
    }
    if (!rest_init.empty()) {
        env.push_backtrack_point();
        env.assert_formula(conjunction(tm, rest_init));
        const int r = env.solve();
        env.pop_backtrack_point();
        if (r != 1) {
            return whole;
        }
    }
    cone.init = conjunction(tm, cone_init);
    cone.trans = conjunction(tm, cone_trans);
    cone.reduced = true;
    return cone;
}

ConeOfInfluence property_cone(SmtModelManager &m, const OptionsManager &opts, int prop)
{
    std::vector<Term *> roots{m.property(prop).formula};
    if (m.kzeno_time_var()) {
        roots.push_back(m.kzeno_time_var());
        if (Term *bound = m.kzeno_bound(prop)) {
            roots.push_back(bound);
        }
    }
    return cone_of_influence(m, opts, roots);
}

} // namespace qsol::ic3
