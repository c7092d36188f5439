// Implicants of formulas under a solver model; see ModelLiterals.h.
#include "smt/ic3/ModelLiterals.h"

#include "smt/env/Environment.h"

namespace qsol::ic3
{

namespace
{

// The first if-then-else subterm of a non-Boolean type in t, or null.
Term *find_term_ite(TermManager &tm, Term *t, TermSet &seen)
{
    // One seen set serves the whole search. A subterm met again can be skipped, because finding an
    // if-then-else in it the first time would have ended the search.
    if (!seen.insert(t).inserted) {
        return nullptr;
    }
    Type *branch = nullptr;
    // An if-then-else of Boolean type is not returned itself, but the loop below still looks
    // inside its arguments.
    if (t->get_arity() > 0 && tm.is_term_ite_decl(t->get_decl(), &branch) && branch != tm.get_bool_type()) {
        return t;
    }
    for (Term *a : *t) {
        if (Term *found = find_term_ite(tm, a, seen)) {
            return found;
        }
    }
    return nullptr;
}

bool is_bool_ite(TermManager &tm, Term *f)
{
    Type *branch = nullptr;
    return f->get_arity() == 3 && tm.is_term_ite_decl(f->get_decl(), &branch) && branch == tm.get_bool_type();
}

} // namespace

// Rebuilds the formula bottom up through connectives and Boolean if-then-elses, and splits cases
// at the atoms. For example x + ite(c, 1, 2) <= 5 becomes (c and x + 1 <= 5) or (not c and x + 2
// <= 5).
Term *lift_term_ites(TermManager &tm, Term *f, TermMap &cache)
{
    auto it = cache.find(f);
    if (it != cache.end()) {
        return it->second;
    }
    Term *r = f;
    if (f->get_arity() > 0 && (tm.is_bool_connective_decl(f->get_decl()) || is_bool_ite(tm, f))) {
        TermList args;
        bool changed = false;
        for (Term *a : *f) {
            args.push_back(lift_term_ites(tm, a, cache));
            changed = changed || args.back() != a;
        }
        // An untouched formula keeps its term, so callers can tell by pointer comparison that
        // nothing was lifted.
        if (changed) {
            r = tm.make_term(f->get_decl(), args);
        }
    } else if (f->get_type() == tm.get_bool_type()) {
        TermSet seen;
        if (Term *ite = find_term_ite(tm, f, seen)) {
            TermMap then_map, else_map;
            then_map[ite] = ite->get_arg(1);
            else_map[ite] = ite->get_arg(2);
            // The condition may hold if-then-else terms of its own, so it is lifted too.
            Term *c = lift_term_ites(tm, ite->get_arg(0), cache);
            // The substitution removes one if-then-else, wherever it occurs in the atom; the
            // recursive call deals with those that remain, such as one nested in the chosen
            // branch.
            Term *a = lift_term_ites(tm, tm.substitute(f, then_map, false, false), cache);
            Term *b = lift_term_ites(tm, tm.substitute(f, else_map, false, false), cache);
            r = tm.make_or(tm.make_and(c, a), tm.make_and(tm.make_not(c), b));
        }
    }
    cache[f] = r;
    return r;
}

ModelEvaluator::ModelEvaluator(Environment &env) : env_(env), tm_(env.get_term_manager()) {}

// Answers are kept for the life of the evaluator, so one evaluator must not be used across two
// models. A term the model gives neither true nor false throws instead of being guessed.
bool ModelEvaluator::value(Term *f)
{
    auto it = cache_.find(f);
    if (it != cache_.end()) {
        return it->second == tm_.make_true();
    }
    Term *v = env_.get_model_value(f);
    if (v != tm_.make_true() && v != tm_.make_false()) {
        throw Exception("IC3: a formula without a Boolean value in the model");
    }
    cache_[f] = v;
    return v == tm_.make_true();
}

void model_implicant(ModelEvaluator &eval, TermManager &tm, Term *f, bool want, std::vector<Term *> &out)
{
    // Depth-first over (formula, wanted value); a pair met twice adds nothing.
    std::vector<std::pair<Term *, bool>> stack{{f, want}};
    TermSet seen_true, seen_false;
    while (!stack.empty()) {
        auto [g, w] = stack.back();
        stack.pop_back();
        // The two polarities are tracked apart, since a formula wanted true in one place and false
        // in another needs a justification for each.
        if (!(w ? seen_true : seen_false).insert(g).inserted) {
            continue;
        }
        if (g == tm.make_true() || g == tm.make_false()) {
            if ((g == tm.make_true()) != w) {
                throw Exception("IC3: the model does not give the formula the wanted value");
            }
            continue;
        }
        Decl *d = g->get_decl();
        if (d == tm.get_not_decl()) {
            // Negations are pushed inwards by flipping the wanted value, so what reaches the
            // output is an atom or a single negation of one.
            stack.emplace_back(g->get_arg(0), !w);
            continue;
        }
        const bool is_and = d == tm.get_and_decl(), is_or = d == tm.get_or_decl();
        if (is_and || is_or) {
            // A conjunction made true (a disjunction made false) needs every
            // argument; otherwise one argument with the deciding value does.
            if (is_and == w) {
                for (Term *a : *g) {
                    stack.emplace_back(a, w);
                }
                continue;
            }
            // The first argument with the deciding value is taken and the others leave no literal.
            // With a false, b true and c false, (a or b) and not c gives the cube of not c and b.
            Term *chosen = nullptr;
            for (Term *a : *g) {
                if (eval.value(a) == w) {
                    chosen = a;
                    break;
                }
            }
            if (!chosen) {
                throw Exception("IC3: the model does not give the formula the wanted value");
            }
            stack.emplace_back(chosen, w);
            continue;
        }
        Type *eq_type = nullptr;
        if (d == tm.get_iff_decl() || (tm.is_equal_decl(d, &eq_type) && eq_type == tm.get_bool_type())) {
            // Both sides are pinned at their model values, because an equivalence depends on each
            // of them; neither can be left open.
            for (Term *a : *g) {
                stack.emplace_back(a, eval.value(a));
            }
            continue;
        }
        if (is_bool_ite(tm, g)) {
            bool c = eval.value(g->get_arg(0));
            // The condition is justified at its model value, which makes the branch not taken
            // irrelevant.
            stack.emplace_back(g->get_arg(0), c);
            stack.emplace_back(g->get_arg(c ? 1 : 2), w);
            continue;
        }
        // An atom.
        if (eval.value(g) != w) {
            throw Exception("IC3: the model does not give the formula the wanted value");
        }
        out.push_back(w ? g : tm.make_not(g));
    }
}

} // namespace qsol::ic3
