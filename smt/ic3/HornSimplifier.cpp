// Simplification of constrained Horn clauses; see HornSimplifier.h.
#include "smt/ic3/HornSimplifier.h"

#include "smt/control/Configuration.h"
#include "smt/env/Environment.h"
#include "smt/preprocess/RewriteTrail.h"
#include "smt/preprocess/ToplevelPropagator.h"

#include <algorithm>
#include <map>

namespace qsol::ic3
{

// The counter advances on every try, taken or not, so one pool does not hand out a name twice. If
// ".d{1}" is already in the signature, the next try is ".d{2}". A second pool with the same prefix
// may therefore start again at its first number, as the "m" pool of merge_clause does for each
// merge.
Term *FreshVarPool::get(Type *sort)
{
    // A name already taken (by the script or an earlier pool of the same
    // prefix) is skipped: a shared name would capture another variable.
    for (;;) {
        std::string name = std::string(".").append(prefix_).append("{").append(std::to_string(counter_++)).append("}");
        if (!tm_.get_signature().find_symbol(name.c_str())) {
            return tm_.make_constant(tm_.make_symbol(name, sort));
        }
    }
}

namespace
{

Decl *relation_of(Term *atom) { return atom->get_decl(); }

// The atoms of a clause, body first, then the head.
template <class F> void for_each_atom(const HornClause &c, F f)
{
    for (Term *a : c.body) {
        f(a);
    }
    if (c.head) {
        f(c.head);
    }
}

Term *substitute(TermManager &tm, Term *t, const TermMap &map)
{
    if (map.empty()) {
        return t;
    }
    // The substitution runs on a copy so the caller's map stays intact: resolve_atom applies the
    // same map to the body atoms after the constraint.
    TermMap m = map;
    return tm.substitute(t, m, false, false);
}

// Looks up the direct arguments and does not descend into them, which is enough while arguments
// are plain variables. All are replaced at once, so with x to y and y to x the atom R(x, y)
// becomes R(y, x). The atom itself is not looked up, so a map entry for a relation without
// arguments cannot rename that relation.
Term *substitute_atom(TermManager &tm, Term *atom, const TermMap &map)
{
    if (map.empty() || atom->get_arity() == 0) {
        return atom;
    }
    TermList args;
    bool changed = false;
    for (Term *a : *atom) {
        auto it = map.find(a);
        args.push_back(it == map.end() ? a : it->second);
        changed = changed || it != map.end();
    }
    return changed ? tm.make_term(atom->get_decl(), args) : atom;
}

} // namespace

// Callers test the result for null before they build a message. Section and level are set before
// admitted() is asked, and stay set for the line that follows.
LogStream *HornSimplifier::log(int level)
{
    if (!logger_) {
        return nullptr;
    }
    logger_->set_section("IC3").set_level(level);
    return logger_->admitted() ? logger_ : nullptr;
}

// Walks the term with an explicit stack and visits shared subterms once. The set is not cleared,
// so calls accumulate; a constant already in the set from an earlier call is not appended to the
// list either. Numbers, true and false are left out because callers rename what is collected here.
void HornSimplifier::collect_constants(Term *t, TermSet &set, TermList *order)
{
    std::vector<Term *> stack{t};
    TermSet visited;
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!visited.insert(x).inserted) {
            continue;
        }
        Decl *d = x->get_decl();
        if (d->arity == 0 && tm_.is_constant_decl(d) && !tm_.term_is_number(d) && x != tm_.make_true() &&
            x != tm_.make_false()) {
            if (set.insert(x).inserted && order) {
                order->push_back(x);
            }
            continue;
        }
        // Arguments are pushed last to first so that they are popped from left to right, which
        // gives the list its order.
        for (std::size_t i = x->get_arity(); i-- > 0;) {
            stack.push_back(x->get_arg(i));
        }
    }
}

bool HornSimplifier::is_unsat(TermManager &tm, Term *t)
{
    // A new environment per call keeps assertions of one query out of the next. Only the answer 0
    // counts as unsatisfiable, so an undecided constraint leaves its clause in place.
    Configuration config;
    Environment env(config, &tm);
    env.assert_formula(t);
    return env.solve() == 0;
}

bool HornSimplifier::simplify(const HornClauses &input)
{
    clauses_ = input;
    // Hands the current clauses to a pass as input and lets it refill clauses_. The input is
    // dropped afterwards, so a pass must write its complete result even when it changed nothing
    // and returns false.
    auto run = [&](bool (HornSimplifier::*pass)(const HornClauses &, HornClauses &)) {
        HornClauses in = std::move(clauses_);
        clauses_.clear();
        return (this->*pass)(in, clauses_);
    };
    if (options_.cone) {
        run(&HornSimplifier::cone_of_influence);
    }
    if (options_.level >= 1) {
        run(&HornSimplifier::inline_locals);
        run(&HornSimplifier::remove_tautologies);
        if (options_.cone) {
            run(&HornSimplifier::cone_of_influence);
        }
        if (options_.level >= 2) {
            run(&HornSimplifier::resolve_nonrecursive);
        }
    }
    if (options_.collapse) {
        run(&HornSimplifier::collapse);
    }
    // Resolution leaves new clauses of shapes already met (a query whose
    // premises were all resolved away beside a query without premises, two
    // transitions of the relation that remains): they are merged again.
    if (options_.level >= 2 && run(&HornSimplifier::resolve_nonrecursive) && options_.collapse) {
        run(&HornSimplifier::collapse);
    }
    if (options_.binarize) {
        run(&HornSimplifier::binarize);
    }
    // The pass stands before the collapse option in the condition, so relations are combined even
    // when merging is off. Combination gives facts, transitions and queries of formerly different
    // relations the same shape, and the collapse that follows joins them into one clause per
    // shape.
    if (options_.combine && run(&HornSimplifier::combine_relations) && options_.collapse) {
        run(&HornSimplifier::collapse);
    }
    run(&HornSimplifier::remove_tautologies);
    return true;
}

// ---------------------------------------------------------------------------
// Cone of influence and tautologies

bool HornSimplifier::cone_of_influence(const HornClauses &in, HornClauses &out)
{
    // Works backwards from the queries to a fixed point: a clause is kept once its head relation
    // is in the cone, and then its body relations join the cone. With the query P(x) => false,
    // clauses with head P stay and those of a relation Q that P does not depend on go. Without a
    // query everything is removed. The output lists queries first, then clauses in the order they
    // were reached, so positions change.
    out.clear();
    HashSet<Decl *> cone;
    std::vector<bool> taken(in.size(), false);
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (!in[i].head) {
            out.push_back(in[i]);
            taken[i] = true;
            for (Term *a : in[i].body) {
                cone.insert(relation_of(a));
            }
        }
    }
    for (bool added = true; added;) {
        added = false;
        for (std::size_t i = 0; i < in.size(); ++i) {
            // The first loop has taken every clause without a head, and testing taken first keeps
            // relation_of from being called on a null head.
            if (taken[i] || !cone.contains(relation_of(in[i].head))) {
                continue;
            }
            taken[i] = true;
            added = true;
            out.push_back(in[i]);
            for (Term *a : in[i].body) {
                cone.insert(relation_of(a));
            }
        }
    }
    const std::size_t k = in.size() - out.size();
    if (k > 0) {
        if (LogStream *l = log(3)) {
            *l << "removed " << k << " / " << in.size() << " clauses not in cone";
            l->endl();
        }
    }
    return k > 0;
}

bool HornSimplifier::remove_tautologies(const HornClauses &in, HornClauses &out)
{
    out.clear();
    for (const HornClause &c : in) {
        // A false constraint makes a clause hold whatever its head is. The solver is called just
        // for queries without body atoms, where the constraint is the whole premise; other clauses
        // are dropped only if their constraint is literally the term false.
        if (c.constraint == tm_.make_false() || (!c.head && c.body.empty() && is_unsat(tm_, c.constraint))) {
            continue;
        }
        out.push_back(c);
    }
    const std::size_t k = in.size() - out.size();
    if (k > 0) {
        if (LogStream *l = log(3)) {
            *l << "removed " << k << " / " << in.size() << " tautologies";
            l->endl();
        }
    }
    return k > 0;
}

// ---------------------------------------------------------------------------
// Local variables

bool HornSimplifier::inline_clause_locals(HornClause &c)
{
    // Top-level equations are used to eliminate variables local to the clause: with arguments x
    // and y, the constraint t = x + 1 and y = t * 2 can become y = (x + 1) * 2. Trail and
    // propagator are created per clause, since a substitution found in one clause means nothing in
    // another.
    RewriteTrail trail;
    ToplevelPropagator tp(&tm_, &trail, false);
    register_default_checkers(tp);
    // The interface of the clause (the relation arguments) stays.
    for_each_atom(c, [&](Term *atom) {
        // A relation without arguments is itself a constant, so the atom is frozen in place of its
        // arguments. The atoms are not rewritten here; eliminating a variable they use would cut
        // their link to the constraint.
        if (atom->get_arity() == 0) {
            tp.freeze(atom);
        }
        for (Term *a : *atom) {
            tp.freeze(a);
        }
    });
    Term *r = tp.propagate(c.constraint, 0);
    if (r == c.constraint) {
        return false;
    }
    c.constraint = r;
    return true;
}

bool HornSimplifier::inline_locals(const HornClauses &in, HornClauses &out)
{
    out.clear();
    std::size_t k = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (inline_clause_locals(out.back())) {
            ++k;
            if (LogStream *l = log(4)) {
                *l << "[inline_locals:1083] inlined locals in clause " << i;
                l->endl();
            }
        }
    }
    if (k > 0) {
        if (LogStream *l = log(3)) {
            *l << "simplified " << k << " / " << in.size() << " clauses via inlining";
            l->endl();
        }
    }
    return k > 0;
}

// ---------------------------------------------------------------------------
// Merging clauses of one shape

void HornSimplifier::collect_conjuncts(Term *t, TermList &out)
{
    // Flattens nested conjunctions and, by De Morgan, negated disjunctions: a and not (b or c) and
    // a yields a, not b, not c. Duplicates fall away through the visited set. A term of another
    // form comes back as its own single conjunct.
    out.clear();
    TermSet visited;
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!visited.insert(x).inserted) {
            continue;
        }
        Decl *d = x->get_decl();
        if (d == tm_.get_and_decl()) {
            for (std::size_t i = x->get_arity(); i-- > 0;) {
                stack.push_back(x->get_arg(i));
            }
        } else if (d == tm_.get_not_decl() && x->get_arg(0)->get_decl() == tm_.get_or_decl()) {
            Term *o = x->get_arg(0);
            for (std::size_t i = o->get_arity(); i-- > 0;) {
                stack.push_back(tm_.make_not(o->get_arg(i)));
            }
        } else {
            out.push_back(x);
        }
    }
}

// A clause whose atoms repeat a variable gets a fresh variable and an
// equation for every repetition: merging maps arguments position by
// position, which is sound only between clauses whose arguments are
// distinct variables.
void HornSimplifier::make_arguments_distinct(HornClause &c, FreshVarPool &pool)
{
    // One set serves the whole clause, body before head, so a variable shared by body and head is
    // split too: R(x) => R(x) becomes R(x) & k = x => R(k), with k fresh. The first occurrence
    // keeps its variable.
    TermSet seen;
    auto fix = [&](Term *atom) {
        TermList args;
        bool changed = false;
        for (Term *a : *atom) {
            // The insertion comes last in the test, so only constants enter the set, and a second
            // occurrence fails it and takes the path with the fresh variable.
            if (a->get_arity() == 0 && tm_.is_constant_decl(a->get_decl()) && seen.insert(a).inserted) {
                args.push_back(a);
                continue;
            }
            Term *k = pool.get(a->get_type());
            c.constraint = tm_.make_and(c.constraint, a->get_type() == tm_.get_bool_type() ? tm_.make_iff(k, a)
                                                                                         : tm_.make_equal(k, a));
            args.push_back(k);
            changed = true;
        }
        return changed ? tm_.make_term(atom->get_decl(), args) : atom;
    };
    for (Term *&b : c.body) {
        b = fix(b);
    }
    if (c.head) {
        c.head = fix(c.head);
    }
}

// Joins s into d by disjunction, since A => H and B => H together say (A or B) => H. Both clauses
// must have the same relations in the same positions and distinct variables as arguments. For
// example, y = 1 => R(y) as d and x = 0 => R(x) as s give y = 1 or y = 0 => R(y).
void HornSimplifier::merge_clause(const HornClause &s, HornClause &d)
{
    // Arguments of s map to those of d, position by position; every other
    // variable of s that d also uses is renamed apart.
    TermMap map;
    TermSet s_args;
    auto pair_up = [&](Term *from, Term *to) {
        for (unsigned i = 0; i < from->get_arity(); ++i) {
            // Recorded even when both sides use the same variable and no map entry is made;
            // otherwise the renaming below would take it for a local and separate it from d's
            // argument.
            s_args.insert(from->get_arg(i));
            if (from->get_arg(i) != to->get_arg(i)) {
                map[from->get_arg(i)] = to->get_arg(i);
            }
        }
    };
    for (std::size_t i = 0; i < s.body.size(); ++i) {
        pair_up(s.body[i], d.body[i]);
    }
    if (s.head) {
        pair_up(s.head, d.head);
    }
    TermSet in_d, in_s;
    collect_constants(d.constraint, in_d);
    // The atoms are searched as well because an argument need not occur in the constraint.
    for_each_atom(d, [&](Term *a) { collect_constants(a, in_d); });
    TermList locals;
    collect_constants(s.constraint, in_s, &locals);
    FreshVarPool pool(tm_, "m");
    for (Term *v : locals) {
        if (!s_args.contains(v) && in_d.contains(v)) {
            // Take d as y = 0 => R(y) and s as x = y + 1 => R(x). Mapping x to y alone would turn
            // s into y = y + 1; renaming its local y first gives y = .m{1} + 1.
            map[v] = pool.get(v->get_type());
        }
    }
    Term *src = substitute(tm_, s.constraint, map);
    Term *common = tm_.make_true(), *rest_a = d.constraint, *rest_b = src;
    // Conjuncts found in both constraints are factored out of the disjunction: a & b merged with a
    // & c gives a & (b or c). If one side has nothing left, its rest is true and the result
    // amounts to the common part. At level 0 the two constraints are joined whole.
    if (options_.level >= 1) {
        TermList a, b;
        collect_conjuncts(d.constraint, a);
        collect_conjuncts(src, b);
        TermSet in_b, shared;
        for (Term *x : b) {
            in_b.insert(x);
        }
        for (Term *x : a) {
            if (in_b.contains(x)) {
                shared.insert(x);
                common = tm_.make_and(common, x);
            }
        }
        rest_a = tm_.make_true();
        rest_b = tm_.make_true();
        for (Term *x : a) {
            if (!shared.contains(x)) {
                rest_a = tm_.make_and(rest_a, x);
            }
        }
        for (Term *x : b) {
            if (!shared.contains(x)) {
                rest_b = tm_.make_and(rest_b, x);
            }
        }
    }
    // Both forms mean rest_a or rest_b; a query without body atoms gets the negated conjunction
    // instead of a disjunction.
    Term *merged = s.head || !s.body.empty() ? tm_.make_or(rest_a, rest_b)
                                             : tm_.make_not(tm_.make_and(tm_.make_not(rest_a), tm_.make_not(rest_b)));
    d.constraint = tm_.make_and(common, merged);
}

bool HornSimplifier::collapse(const HornClauses &in, HornClauses &out)
{
    out.clear();
    // Shape: the head relation (or none) and the body's relations in order.
    std::map<std::vector<std::uint32_t>, std::size_t> shapes;
    FreshVarPool pool(tm_, "d");
    bool merged = false;
    for (std::size_t j = 0; j < in.size(); ++j) {
        // The arguments are made distinct before the shape is looked up, so source and destination
        // of a merge both meet the precondition of merge_clause. Clauses that are not merged may
        // thus gain variables and equations too, although the result reports merging alone.
        HornClause c = in[j];
        make_arguments_distinct(c, pool);
        // The head id is shifted by one so that 0 can stand for no head. Body order counts: bodies
        // P, Q and Q, P are different shapes and stay apart.
        std::vector<std::uint32_t> shape{c.head ? relation_of(c.head)->id + 1 : 0};
        for (Term *a : c.body) {
            shape.push_back(relation_of(a)->id);
        }
        // The map stores an index into out, which stays valid while out grows. The first clause of
        // a shape is the destination for the later ones.
        auto [it, fresh] = shapes.emplace(shape, out.size());
        if (fresh) {
            out.push_back(c);
            continue;
        }
        if (LogStream *l = log(4)) {
            *l << "[collapse:611] merging from src " << j << " to dst " << it->second;
            l->endl();
        }
        merge_clause(c, out[it->second]);
        merged = true;
    }
    if (merged) {
        if (LogStream *l = log(3)) {
            *l << "collapsed " << in.size() << " to " << out.size() << " clauses";
            l->endl();
        }
    }
    return merged;
}

// ---------------------------------------------------------------------------
// Resolution of non-recursive relations

bool HornSimplifier::resolve_atom(HornClause &o, const HornClause &e, FreshVarPool &pool)
{
    // Replaces the atoms of o over e's head relation, one per round, by e's constraint and body.
    // The loop ends because e's body must not contain that relation, which the caller ensures by
    // leaving recursive relations out of the definitions. The arguments of e's head must be
    // distinct variables, as each is mapped to one argument of the atom.
    Decl *r = relation_of(e.head);
    bool replaced = false;
    for (;;) {
        auto at = std::find_if(o.body.begin(), o.body.end(), [&](Term *a) { return relation_of(a) == r; });
        if (at == o.body.end()) {
            return replaced;
        }
        Term *a = *at;
        TermMap sigma;
        TermSet protected_vars;
        for (unsigned i = 0; i < a->get_arity(); ++i) {
            Term *h = e.head->get_arg(i);
            protected_vars.insert(h);
            if (a->get_arg(i) != h) {
                sigma[h] = a->get_arg(i);
            }
        }
        // Renaming apart: every other variable of the definition that the
        // clause already uses (in its constraint or its atoms, as after an
        // earlier resolution with the same definition) gets a fresh name.
        TermSet in_o, in_e;
        TermList e_vars;
        // Collected while the replaced atom is still in the body, so its arguments count as used
        // even if they occur nowhere else in o.
        collect_constants(o.constraint, in_o);
        for_each_atom(o, [&](Term *x) { collect_constants(x, in_o); });
        collect_constants(e.constraint, in_e, &e_vars);
        for (Term *b : e.body) {
            collect_constants(b, in_e, &e_vars);
        }
        for (Term *v : e_vars) {
            if (!protected_vars.contains(v) && in_o.contains(v)) {
                // Take the definition x = w + 1 & Q(w) => P(x) and the query P(u) & P(v) => false.
                // The first round adds u = w + 1 and Q(w). In the second round w is in use, so it
                // becomes .z{0}, adding v = .z{0} + 1 and Q(.z{0}); sharing w would force u = v.
                sigma[v] = pool.get(v->get_type());
            }
        }
        o.constraint = tm_.make_and(o.constraint, substitute(tm_, e.constraint, sigma));
        // Erased before the new atoms are appended, since appending may invalidate the iterator.
        o.body.erase(at);
        for (Term *b : e.body) {
            o.body.push_back(substitute_atom(tm_, b, sigma));
        }
        replaced = true;
    }
}

bool HornSimplifier::resolve_with_definitions(HornClause &c, const HornClauses &defs, FreshVarPool &pool)
{
    bool any = false;
    for (const HornClause &e : defs) {
        // The call stands on the left of the disjunction so that it runs for every definition,
        // even after an earlier one has matched. One pass over the list is enough because each
        // definition was itself resolved with those before it.
        any = resolve_atom(c, e, pool) || any;
    }
    // True means that something was resolved and the constraint then got simpler. A false result
    // may still leave c changed, so it serves the log count and not as a test for resolution.
    return any && inline_clause_locals(c);
}

bool HornSimplifier::resolve_nonrecursive(const HornClauses &in, HornClauses &out)
{
    out.clear();
    // Dependency graph: head relation -> body relations.
    HashMap<Decl *, std::vector<Decl *>> edges;
    HashSet<Decl *> seen;
    std::vector<Decl *> worklist;
    for (const HornClause &c : in) {
        if (!c.head) {
            continue;
        }
        Decl *h = relation_of(c.head);
        if (seen.insert(h).inserted) {
            worklist.push_back(h);
        }
        for (Term *a : c.body) {
            edges[h].push_back(relation_of(a));
            // A relation first met in a body is not added to the worklist when its own clause
            // comes later; the search reaches it through the edge just recorded.
            seen.insert(relation_of(a));
        }
    }
    // Depth-first search: a relation reached again while on the stack lies
    // on a cycle; post-order lists every relation after its successors.
    enum State { Unvisited, OnStack, Done };
    HashMap<Decl *, State> state;
    HashSet<Decl *> recursive;
    std::vector<Decl *> post;
    struct Frame {
        Decl *rel;
        std::size_t next;
    };
    for (auto root = worklist.rbegin(); root != worklist.rend(); ++root) {
        // Relies on a missing entry reading as Unvisited, the first enumerator.
        if (state[*root] != Unvisited) {
            continue;
        }
        std::vector<Frame> stack{{*root, 0}};
        state[*root] = OnStack;
        while (!stack.empty()) {
            Frame &f = stack.back();
            const std::vector<Decl *> &succ = edges[f.rel];
            if (f.next < succ.size()) {
                Decl *s = succ[f.next++];
                State &st = state[s];
                if (st == OnStack) {
                    // Just the relation that closes the cycle is marked, not the whole cycle. If P
                    // depends on Q and Q on P, a search from P marks P; Q can still be resolved
                    // away, which leaves P depending on itself. Each cycle has at least one marked
                    // relation, so resolution cannot run in circles.
                    recursive.insert(s);
                } else if (st == Unvisited) {
                    st = OnStack;
                    // This may move the frames and invalidate f, so nothing uses f before the next
                    // round fetches it again.
                    stack.push_back({s, 0});
                }
                continue;
            }
            state[f.rel] = Done;
            post.push_back(f.rel);
            stack.pop_back();
        }
    }
    HornClauses defs;
    std::vector<bool> used(in.size(), false);
    FreshVarPool pool(tm_, "z", 0);
    std::size_t g = 0, u = 0;
    for (Decl *x : post) {
        if (recursive.contains(x)) {
            continue;
        }
        std::size_t found = in.size(), count = 0;
        for (std::size_t i = 0; i < in.size() && count < 2; ++i) {
            if (in[i].head && relation_of(in[i].head) == x) {
                found = i;
                ++count;
            }
        }
        // A relation with several clauses would need a copy of the user clause for each of them,
        // and one with no clause has nothing to insert; both stay as they are.
        if (count != 1) {
            continue;
        }
        HornClause def = in[found];
        // Post-order has put the definitions this one depends on into defs already. With x = 0 =>
        // A(x) and A(x) => B(x), A comes first and B's definition becomes x = 0 => B(x).
        g += resolve_with_definitions(def, defs, pool) ? 1 : 0;
        defs.push_back(def);
        // A definition is not written to the output. Its relation disappears with it, because the
        // loop below resolves the remaining clauses against the whole list.
        used[found] = true;
        ++u;
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (used[i]) {
            continue;
        }
        HornClause c = in[i];
        g += resolve_with_definitions(c, defs, pool) ? 1 : 0;
        out.push_back(c);
    }
    if (LogStream *l = g > 0 ? log(3) : nullptr) {
        *l << "simplified " << g << " / " << in.size() << " clauses via inlining";
        l->endl();
    }
    if (LogStream *l = u > 0 ? log(3) : nullptr) {
        *l << "removed " << u << " / " << in.size() << " clauses via resolution";
        l->endl();
    }
    return u > 0;
}

// ---------------------------------------------------------------------------
// Binarisation

TypeList HornSimplifier::argument_sorts(Decl *relation)
{
    TypeList args;
    if (relation->arity > 0) {
        // The call is made for its side effect of filling args; a relation without arguments is
        // skipped and gives an empty list.
        tm_.is_function_type(relation->type, &args);
    }
    return args;
}

Decl *HornSimplifier::pair_relation(Term *a1, Term *a2)
{
    Decl *p = relation_of(a1), *q = relation_of(a2);
    TypeList sorts = argument_sorts(p), more = argument_sorts(q);
    sorts.insert(sorts.end(), more.begin(), more.end());
    // Two relations without arguments give a plain Boolean symbol instead of a function type with
    // an empty argument list.
    Type *type = sorts.empty() ? tm_.get_bool_type() : tm_.get_function_type(sorts, tm_.get_bool_type());
    return tm_.make_fresh_symbol(std::string("..bin{").append(p->name).append(",").append(q->name).append("}"), type);
}

bool HornSimplifier::binarize(const HornClauses &in, HornClauses &out)
{
    out.clear();
    // Keyed by the ordered pair of relation ids, so clauses ending in the same two relations share
    // one auxiliary relation and one defining clause.
    std::map<std::pair<std::uint32_t, std::uint32_t>, Decl *> pairs;
    HornClauses extra;
    bool changed = false;
    for (const HornClause &c : in) {
        if (c.body.size() < 3) {
            out.push_back(c);
            continue;
        }
        changed = true;
        TermList b = c.body;
        // Each round replaces the last two atoms by one, so a body of n atoms takes n - 2 rounds.
        // A, B, C, D becomes A, B, [C D] and then A, [B [C D]], where brackets stand for auxiliary
        // atoms.
        while (b.size() >= 3) {
            Term *a1 = b[b.size() - 2], *a2 = b[b.size() - 1];
            b.resize(b.size() - 2);
            auto key = std::make_pair(relation_of(a1)->id, relation_of(a2)->id);
            auto it = pairs.find(key);
            const bool fresh = it == pairs.end();
            Decl *r = fresh ? pairs.emplace(key, pair_relation(a1, a2)).first->second : it->second;
            TermList args(a1->begin(), a1->end());
            args.insert(args.end(), a2->begin(), a2->end());
            Term *atom = args.empty() ? tm_.make_constant(r) : tm_.make_term(r, args);
            b.push_back(atom);
            if (fresh) {
                // The defining clause reuses the atoms of the first clause that needed the pair.
                // It serves later clauses as well because arguments are distinct variables; a
                // repeated one, as in P(x, x), would define the pair for equal arguments alone.
                extra.push_back({tm_.make_true(), atom, {a1, a2}});
            }
        }
        out.push_back({c.constraint, c.head, b});
    }
    out.insert(out.end(), extra.begin(), extra.end());
    if (changed) {
        if (LogStream *l = log(3)) {
            *l << "reduced " << in.size() << " general clauses to " << out.size() << " binary clauses";
            l->endl();
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Combination of all relations into one

Term *HornSimplifier::location_code(const TermList &vars, unsigned index)
{
    Term *code = tm_.make_true();
    for (std::size_t i = 0; i < vars.size(); ++i) {
        // The lowest bit belongs to the first variable: index 2 over two variables gives not
        // vars[0] and vars[1].
        code = tm_.make_and(code, (index >> i) & 1U ? vars[i] : tm_.make_not(vars[i]));
    }
    return code;
}

bool HornSimplifier::combine_relations(const HornClauses &in, HornClauses &out)
{
    out.clear();
    std::vector<Decl *> rels;
    HashSet<Decl *> seen;
    for (const HornClause &c : in) {
        for_each_atom(c, [&](Term *a) {
            if (seen.insert(relation_of(a)).inserted) {
                rels.push_back(relation_of(a));
            }
        });
    }
    if (rels.size() < 2) {
        // The input must be copied even though nothing changes, since simplify() keeps only what
        // the pass writes.
        out = in;
        return false;
    }
    // The widest relation comes first and lays out most of the signature, so narrower ones can
    // reuse its positions. Ties go by id, which makes the order definite.
    std::sort(rels.begin(), rels.end(),
              [](Decl *a, Decl *b) { return a->arity != b->arity ? a->arity > b->arity : a->id < b->id; });
    // The combined signature: each relation's arguments take the first
    // positions of their sorts from left to right, new ones at the end.
    TypeList signature;
    HashMap<Decl *, std::vector<std::size_t>> positions;
    HashMap<Decl *, unsigned> index;
    for (unsigned r = 0; r < rels.size(); ++r) {
        index[rels[r]] = r;
        std::vector<std::size_t> &pos = positions[rels[r]];
        std::size_t cursor = 0;
        for (Type *s : argument_sorts(rels[r])) {
            // The search starts behind the previous match, so a relation's positions are distinct
            // and increasing. With the signature Int, Bool, Int, a relation over (Bool, Int) gets
            // positions 1 and 2, while one over (Bool, Bool) gets 1 and a new position 3.
            std::size_t p = cursor;
            while (p < signature.size() && signature[p] != s) {
                ++p;
            }
            if (p == signature.size()) {
                signature.push_back(s);
            }
            pos.push_back(p);
            cursor = p + 1;
        }
    }
    const std::size_t data = signature.size();
    unsigned bits = 1;
    // Finds the smallest width with a code for every relation: 2 relations need 1 bit, 3 need 2
    // and 5 need 3. Codes left over belong to no relation.
    while ((std::size_t{1} << bits) < rels.size()) {
        ++bits;
    }
    signature.insert(signature.end(), bits, tm_.get_bool_type());
    Decl *combined = tm_.make_fresh_symbol(".{rel}", tm_.get_function_type(signature, tm_.get_bool_type()));
    FreshVarPool fillers(tm_, "y"), locations(tm_, "loc");
    for (const HornClause &c : in) {
        HornClause n{c.constraint, nullptr, {}};
        auto convert = [&](Term *atom) {
            Decl *r = relation_of(atom);
            TermList args(data, nullptr);
            const std::vector<std::size_t> &pos = positions[r];
            for (unsigned i = 0; i < atom->get_arity(); ++i) {
                args[pos[i]] = atom->get_arg(i);
            }
            for (std::size_t p = 0; p < data; ++p) {
                if (!args[p]) {
                    // Positions the relation does not use get fresh, unconstrained variables. As
                    // the clause is universally quantified, the combined atom holds for any value
                    // there, and clauses that fill the position differently still fit together.
                    args[p] = fillers.get(signature[p]);
                }
            }
            TermList loc;
            for (unsigned i = 0; i < bits; ++i) {
                // The code is put into fresh variables fixed by the constraint, not written as
                // true or false into the atom, so these arguments stay distinct variables. Body
                // and head get separate ones, as a transition may lead from one relation to
                // another.
                loc.push_back(locations.get(tm_.get_bool_type()));
            }
            n.constraint = tm_.make_and(n.constraint, location_code(loc, index[r]));
            args.insert(args.end(), loc.begin(), loc.end());
            return tm_.make_term(combined, args);
        };
        for (Term *a : c.body) {
            n.body.push_back(convert(a));
        }
        if (c.head) {
            n.head = convert(c.head);
        }
        out.push_back(n);
    }
    if (LogStream *l = log(3)) {
        *l << "combined " << rels.size() << " relations into a single one (with " << signature.size()
           << " arguments)";
        l->endl();
    }
    return true;
}

} // namespace qsol::ic3
