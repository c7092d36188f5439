/*
 * Eliminates variables from a formula by collecting cubes, one per model, until the solver finds
 * no further model outside them. For each model the variables go one after another: the atoms are
 * read as bounds on the variable, the model picks one bound or an infinity, and the atoms are
 * rewritten with that choice in place of the variable. The model stays fixed during a projection,
 * since bounds on one variable may mention others whose values are still needed. A plain
 * conjunction of literals takes a shorter path than a formula with inner Boolean structure.
 */
#include "smt/existelim/LinCombProjector.h"
#include "smt/env/Environment.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>

namespace qsol::existelim {

namespace {

// Rebuilds a formula bottom-up: image_of gives the new term of a sub-term
// it handles (and the walk does not enter it) or null; other terms are made
// again from their arguments' images when one changed, with the term
// manager's simplifying hook off.
template <class F> Term *rebuild(TermManager &tm, Term *root, F &&image_of)
{
    const bool hook = tm.get_hook_enabled();
    tm.set_hook_enabled(false);
    // Restores the caller's setting on every way out, including an exception.
    ScopeExit restore([&tm, hook] { tm.set_hook_enabled(hook); });
    return rebuild_term(root, image_of, [&](Term *t, TermList &args) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] != t->get_arg(static_cast<unsigned>(i))) {
                return tm.make_term(t->decl, args);
            }
        }
        // Arguments that did not change give back the very same term, so untouched parts stay
        // shared and are not built again.
        return t;
    });
}

} // namespace

LinCombProjector::LinCombProjector(Environment &env, LogStream &log, Term *formula,
                                   const std::vector<Term *> &variables, BoolSimplifier *simplifier)
    : env_(env), tm_(env.get_term_manager()), log_(log), simplifier_(simplifier), formula_(formula),
      variables_(variables), mapper_(tm_)
{
}

LinCombProjector::~LinCombProjector() = default;

Term *LinCombProjector::run()
{
    Configuration config;
    env_.get_config().copy_to(config);
    // The caller's settings are kept, but models are switched on because the projection is driven
    // by them.
    config.model_generation = true;
    Environment solver(config, &tm_);
    // Stays false when the formula has no model, which is then the projection.
    Term *result = tm_.make_false();
    solver.assert_formula(formula_);
    ModelMap model;
    while (solver.solve() == 1) {
        model.clear();
        for (auto it = solver.model_begin(); it != solver.model_end(); ++it) {
            model[it->first] = it->second;
        }
        Term *cube = project_model(model);
        result = tm_.make_or(result, cube);
        // Blocks every point of the cube and not just this model, so the next model must come from
        // a region not covered yet.
        solver.assert_formula(tm_.make_not(cube));
    }
    return result;
}

bool LinCombProjector::contains_var(Term *atom, int x)
{
    la::Constraint c = mapper_.to_constraint(atom, false);
    return c.lhs.contains(x);
}

bool LinCombProjector::value_of(const la::LinearCombination &lin, const Number &constant, const ModelMap &model,
                                Number &out)
{
    // On a false return this holds a partial sum and must not be read. That happens when the model
    // lacks a variable or gives it something other than a number.
    out = constant;
    for (const auto &e : lin.entries()) {
        auto it = model.find(mapper_.term_of_var(e.var));
        Number v;
        if (it == model.end() || !tm_.term_is_number(it->second->decl, &v)) {
            return false;
        }
        out += la::mul(e.coeff, v);
    }
    return true;
}

void LinCombProjector::add_bound(BoundSet &set, Term *atom, bool negated, int x)
{
    la::Constraint c = mapper_.to_constraint(atom, negated);
    const Number cx = c.lhs.coeff(x);
    if (cx.is_zero()) {
        return;
    }
    // Scaled by -1/c, x gets coefficient -1: "t REL x" with
    // t = bound/c - sum(c_v/c * v).
    Number m(-1L);
    // For 2x + 3y <= 6 the factor is -1/2. It is negative, so the relation turns round, and the
    // result is t >= x with t = 3 - 3/2 y, an upper bound. For -x <= -4 the factor is 1 and t = 4
    // is a lower bound.
    m /= cx;
    la::ConstraintKind kind = m.sign() < 0 ? la::mirror_kind(c.kind) : c.kind;
    Bound b{kind, nullptr, {}, la::negate(la::mul(c.rhs, m))};
    Term *t = tm_.make_number(b.constant);
    for (const auto &e : c.lhs.entries()) {
        if (e.var == x) {
            continue;
        }
        const Number k = la::mul(e.coeff, m);
        b.lin.add(k, e.var);
        t = tm_.make_plus(t, tm_.make_times(tm_.make_number(k), mapper_.term_of_var(e.var)));
    }
    b.term = t;
    switch (kind) {
    case la::LT:
        set.lower.push_back(b);
        break;
    case la::LE:
        // A non-strict bound is also a value x may take exactly, so it is listed as a candidate
        // for equality as well as for its side.
        set.equal.push_back(b);
        set.lower.push_back(b);
        break;
    case la::EQ:
        set.equal.push_back(b);
        break;
    case la::NEQ:
        // x may lie on either side of t but not on it, so the bound goes to both sides and not to
        // the equal list.
        set.upper.push_back(b);
        set.lower.push_back(b);
        break;
    case la::GE:
        set.equal.push_back(b);
        set.upper.push_back(b);
        break;
    case la::GT:
        set.upper.push_back(b);
        break;
    }
}

LinCombProjector::BoundChoice LinCombProjector::choose_bound(const BoundSet &set, bool lower_side, Term *x,
                                                             const ModelMap &model)
{
    Number v;
    auto xv = model.find(x);
    const bool has_value = xv != model.end() && tm_.term_is_number(xv->second->decl, &v);
    Number tv;
    if (has_value) {
        // An exact hit wins over either side: x can then be replaced by the bound term itself,
        // with no step above or below it.
        for (const Bound &b : set.equal) {
            if (value_of(b.lin, b.constant, model, tv) && tv == v) {
                return {EQUAL_TO, b.term};
            }
        }
    }
    const std::vector<Bound> &list = lower_side ? set.lower : set.upper;
    const BoundChoice infinite{lower_side ? MINUS_INFINITY : PLUS_INFINITY, nullptr};
    // Without a bound on this side, or without a number for x in the model, x is sent to infinity.
    if (list.empty() || !has_value) {
        return infinite;
    }
    // The tightest bound on the chosen side of the model value.
    auto on_side = [&](const Bound &b, Number &value) {
        // The comparison with v is needed because a list can hold bounds on the wrong side: a
        // disequality is in both lists, and in a general formula an atom need not hold in the
        // model.
        return value_of(b.lin, b.constant, model, value) && (lower_side ? value < v : v < value);
    };
    for (const Bound &t : list) {
        Number tval;
        if (!on_side(t, tval)) {
            continue;
        }
        bool tightest = true;
        for (const Bound &s : list) {
            Number sval;
            // With x = 5 and lower bounds 2 and 4, the bound 2 loses to 4 and the answer is just
            // above 4. Bounds of equal value do not beat each other, so the first one is taken.
            if (&s != &t && on_side(s, sval) && (lower_side ? tval < sval : sval < tval)) {
                tightest = false;
                break;
            }
        }
        if (tightest) {
            return {lower_side ? ABOVE : BELOW, t.term};
        }
    }
    return infinite;
}

Term *LinCombProjector::rewrite_atom(Term *atom, int x, const BoundChoice &choice)
{
    la::Constraint c = mapper_.to_constraint(atom, false);
    const Number cx = c.lhs.coeff(x);
    if (cx.is_zero()) {
        return atom;
    }
    const bool pos = cx.sign() > 0;
    la::ConstraintKind kind = c.kind;
    auto constant = [&](bool value) { return value ? tm_.make_true() : tm_.make_false(); };
    switch (choice.kind) {
    case EQUAL_TO:
        break;
    case PLUS_INFINITY:
    case MINUS_INFINITY: {
        // Every case here returns, so the null term of an infinite choice is never used below.
        const bool up = choice.kind == PLUS_INFINITY;
        switch (kind) {
        case la::EQ:
            return constant(false);
        case la::NEQ:
            return constant(true);
        case la::LT:
        case la::LE:
            // Towards plus infinity c * x grows without limit when c is positive, so a upper limit
            // on it fails; a negative c or the other direction makes it hold, and both together
            // make it fail again.
            return constant(up ? !pos : pos);
        default:
            return constant(up ? pos : !pos);
        }
    }
    case ABOVE:
    case BELOW: {
        const bool above = choice.kind == ABOVE;
        switch (kind) {
        case la::EQ:
            return constant(false);
        case la::NEQ:
            return constant(true);
        case la::LT:
        case la::LE:
            // x is t moved by an arbitrarily small amount. If that moves c * x upwards, c * t must
            // be strictly below R; if downwards, c * t may equal R. For 2x <= 6 with x just above
            // y this gives 2y < 6.
            kind = (above == pos) ? la::LT : la::LE;
            break;
        default:
            // The mirror case: a move upwards lets c * t equal R, a move downwards needs c * t
            // strictly above it.
            kind = (above == pos) ? la::GE : la::GT;
            break;
        }
        break;
    }
    }
    // R = K - sum of the other terms; L = c * t.
    Term *r = tm_.make_number(c.rhs);
    for (const auto &e : c.lhs.entries()) {
        if (e.var != x) {
            r = tm_.make_plus(r, tm_.make_times(tm_.make_number(la::negate(e.coeff)), mapper_.term_of_var(e.var)));
        }
    }
    Term *l = tm_.make_times(tm_.make_number(cx), choice.term);
    switch (kind) {
    case la::LT:
        // Strict relations are written as a negated <= with the sides swapped, so the result may
        // be a negation that callers have to strip.
        return tm_.make_not(tm_.make_leq(r, l));
    case la::LE:
        return tm_.make_leq(l, r);
    case la::EQ:
        return tm_.make_equal(l, r);
    case la::NEQ:
        return tm_.make_not(tm_.make_equal(l, r));
    case la::GE:
        return tm_.make_leq(r, l);
    default:
        return tm_.make_not(tm_.make_leq(l, r));
    }
}

Term *LinCombProjector::substitute_bound(Term *g, int x, const BoundChoice &choice)
{
    return rebuild(tm_, g, [&](Term *t) -> Term * {
        if (!is_arith_atom(tm_, t) || t->get_type() != tm_.get_bool_type() ||
            t->get_arg(0)->get_type() == tm_.get_bool_type()) {
            return nullptr;
        }
        return rewrite_atom(t, x, choice);
    });
}

void LinCombProjector::collect_bounds(Term *g, int x, BoundSet &set)
{
    auto arith = [&](Term *t) { return is_arith_atom(tm_, t) && t->get_arg(0)->get_type() != tm_.get_bool_type(); };
    auto visit = [&](Term *t, bool pre) {
        if (!pre) {
            return static_cast<int>(WALK_DESCEND);
        }
        // A negated atom is read as one literal and not entered, or the atom would also be added
        // with the opposite sense. The atom itself stays unmarked, so a positive occurrence
        // elsewhere is still collected.
        if (t->decl == tm_.get_not_decl() && arith(t->get_arg(0))) {
            add_bound(set, t->get_arg(0), true, x);
            return static_cast<int>(WALK_SKIP);
        }
        if (arith(t)) {
            add_bound(set, t, false, x);
            return static_cast<int>(WALK_SKIP);
        }
        return static_cast<int>(t->get_type() == tm_.get_bool_type() ? WALK_DESCEND : WALK_SKIP);
    };
    TermWalker<decltype(visit)>(visit).walk(g, false);
}

Term *LinCombProjector::replace_constant(Term *g, Term *x, Term *value)
{
    return rebuild(tm_, g, [&](Term *t) -> Term * { return t == x ? value : nullptr; });
}

std::size_t LinCombProjector::term_count(Term *g)
{
    std::size_t count = 0;
    auto visit = [&](Term *, bool pre) {
        // Counted on the first call only, so a shared sub-term adds one however often it is used.
        count += pre ? 1 : 0;
        return static_cast<int>(WALK_DESCEND);
    };
    TermWalker<decltype(visit)>(visit).walk(g, false);
    return count;
}

Term *LinCombProjector::project_model(const ModelMap &model)
{
    std::vector<Term *> vars = variables_;
    NnfConverter nnf(tm_);
    Term *f = nnf.convert(formula_);

    // The top-level conjuncts, each stripped of its negations.
    struct Literal {
        Term *atom;
        bool negated;
    };
    std::vector<Literal> literals;
    bool only_literals = true;
    {
        TermSet seen;
        std::vector<Term *> stack{f};
        while (!stack.empty()) {
            Term *t = stack.back();
            stack.pop_back();
            if (!seen.insert(t).inserted) {
                continue;
            }
            if (t->decl == tm_.get_and_decl()) {
                stack.insert(stack.end(), t->begin(), t->end());
                continue;
            }
            bool negated = false;
            // The sense is kept in a flag, so the atom tests below need not look through
            // negations.
            while (t->decl == tm_.get_not_decl()) {
                negated = !negated;
                t = t->get_arg(0);
            }
            const Decl *d = t->decl;
            // Any such conjunct sends the whole formula to the general path, and the literals
            // gathered here are then left unused.
            if (d == tm_.get_and_decl() || d == tm_.get_or_decl() || d == tm_.get_iff_decl() ||
                t == tm_.make_true() || t == tm_.make_false()) {
                only_literals = false;
            }
            literals.push_back({t, negated});
        }
    }

    if (only_literals) {
        std::sort(vars.begin(), vars.end(), [](const Term *a, const Term *b) { return a->id < b->id; });
        for (Term *x : vars) {
            if (!is_arith_var(x)) {
                // In a satisfiable conjunction a Boolean variable can be set as its own literal
                // asks, so that literal restricts nothing else and is dropped.
                literals.erase(std::remove_if(literals.begin(), literals.end(),
                                              [&](const Literal &l) { return l.atom == x; }),
                               literals.end());
                continue;
            }
            const int xv = mapper_.var_of_term(x, false);
            BoundSet set;
            std::vector<std::size_t> touched;
            for (std::size_t i = 0; i < literals.size(); ++i) {
                Term *a = literals[i].atom;
                if (is_arith_atom(tm_, a) && a->get_arg(0)->get_type() != tm_.get_bool_type() &&
                    contains_var(a, xv)) {
                    add_bound(set, a, literals[i].negated, xv);
                    touched.push_back(i);
                }
            }
            // Works from the side with fewer bounds, the lower one on a tie. With y <= x, x <= z
            // and the model y = 1, x = 2, z = 3, x goes just above y and the cube is y < z; a
            // later model with x = y gives y <= z.
            const BoundChoice choice = choose_bound(set, set.upper.size() >= set.lower.size(), x, model);
            for (std::size_t i : touched) {
                // The atom is rewritten without its negation and the flag is kept, as replacing x
                // and negating can be done in either order.
                Term *a = rewrite_atom(literals[i].atom, xv, choice);
                bool negated = literals[i].negated;
                // Brings the literal back to an atom plus flag, which the next variable's bound
                // search relies on.
                while (a->decl == tm_.get_not_decl()) {
                    negated = !negated;
                    a = a->get_arg(0);
                }
                literals[i] = {a, negated};
            }
        }
        Term *cube = tm_.make_true();
        for (const Literal &l : literals) {
            cube = tm_.make_and(cube, l.negated ? tm_.make_not(l.atom) : l.atom);
        }
        return cube;
    }

    // A general formula: the variables that occur in it first.
    TermSet occurring;
    ConstantCollector collect(tm_, occurring);
    TermWalker<ConstantCollector>(collect).walk(f, false);
    std::sort(vars.begin(), vars.end(), [&](Term *a, Term *b) {
        const bool sa = occurring.contains(a);
        const bool sb = occurring.contains(b);
        return sa != sb ? sa : a->id > b->id;
    });
    Term *g = f;
    for (Term *x : vars) {
        if (!is_arith_var(x)) {
            auto it = model.find(x);
            // A variable of another type takes its model value, or false when the model does not
            // list it.
            g = replace_constant(g, x, it != model.end() ? it->second : tm_.make_false());
            continue;
        }
        const int xv = mapper_.var_of_term(x, false);
        BoundSet set;
        // Bounds are read afresh from the current g, since replacing earlier variables changes the
        // atoms and can create new bounds on this one.
        collect_bounds(g, xv, set);
        // Both sides are tried and the smaller result is kept, the one from the lower side on a
        // tie. When x equals a bound in the model, both choices are that same bound.
        Term *g1 = substitute_bound(g, xv, choose_bound(set, true, x, model));
        Term *g0 = substitute_bound(g, xv, choose_bound(set, false, x, model));
        g = term_count(g0) < term_count(g1) ? g0 : g1;
    }
    return g;
}

} // namespace qsol::existelim
