// The substitution checkers of top-level propagation.
#include "smt/preprocess/SubstitutionCheckers.h"
#include "smt/utils/ScopeExit.h"

namespace qsol {

namespace tpsubst {

namespace {

// Turns asserted terms into eliminations: each checker matches one shape of t and, on success,
// hands back the term x to eliminate and its replacement r, which stay unwritten on failure. The
// checkers for plain equalities and equivalences share choose_side, which picks the variable and
// refuses cyclic replacements; the bit-vector ones demand a numeral on the other side and so need
// no such test. A frozen term is never chosen. register_default_checkers files checkers under the
// root operator of the terms they match.
bool is_var(TermManager &tm, Term *t) { return tm.is_constant_decl(t->decl); }

bool usable(ToplevelPropagator &tp, TermManager &tm, Term *t) { return is_var(tm, t) && !tp.is_frozen(t); }

Term *rewritten(ToplevelPropagator &tp, Term *t) { return tp.apply_substitution(t, tp.get_iteration_substitution()); }

// The side of (a op b) to eliminate: a when it is a variable (with b as the
// fallback), otherwise b. no_fallback drops the fallback.
bool choose_side(ToplevelPropagator &tp, TermManager &tm, Term *a, Term *b, Term *&cand, Term *&other,
                 bool int_real_swap)
{
    bool fallback = is_var(tm, a);
    cand = fallback ? a : b;
    other = fallback ? b : a;
    // An Int candidate facing a Real side gives way to that side. If a was the variable, the
    // swapped pair is already the fallback pair, so trying it again would be pointless.
    if (int_real_swap && cand->get_type() == tm.get_int_type() && other->get_type() == tm.get_real_type()) {
        std::swap(cand, other);
        fallback = false;
    }
    // The occurs test keeps the substitution free of cycles: x = x + 1 must not replace x by a
    // term that holds x.
    if (usable(tp, tm, cand) && !tp.occurs_in(cand, other)) {
        return true;
    }
    // Reached when a is a variable that failed: for x = y with x frozen, y is replaced by x.
    if (fallback && usable(tp, tm, b) && !tp.occurs_in(b, a)) {
        cand = b;
        other = a;
        return true;
    }
    return false;
}

// The width of the bit-vector equality t, or 0 when t is not one.
unsigned bv_equality_width(TermManager &tm, Term *t)
{
    Type *arg = nullptr;
    if (t->get_arity() != 2 || !tm.is_equal_decl(t->decl, &arg)) {
        return 0;
    }
    unsigned w = 0;
    return tm.is_bv_type(arg, &w) ? w : 0;
}

bool is_numeral(TermManager &tm, Term *t, Number *v = nullptr) { return tm.term_is_number(t->decl, v); }

// Shared by the zero- and sign-extension checkers.
bool extension_eq(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r, SymbolTag tag)
{
    if (bv_equality_width(tm, t) == 0) {
        return false;
    }
    Term *a = t->get_arg(0), *b = t->get_arg(1);
    Term *ext = nullptr, *other = nullptr;
    if (tm.is_bv_amount_decl(tag, b->decl, nullptr, nullptr)) {
        ext = b;
        other = a;
    } else if (tm.is_bv_amount_decl(tag, a->decl, nullptr, nullptr)) {
        ext = a;
        other = b;
    } else {
        return false;
    }
    Term *y = ext->get_arg(0);
    if (!usable(tp, tm, y) || !is_numeral(tm, other)) {
        return false;
    }
    unsigned w = 0;
    if (!tm.is_bv_type(y->get_type(), &w)) {
        w = bv_equality_width(tm, t);
    }
    x = y;
    r = tm.make_bv_extract(w - 1, 0, other);
    return true;
}

// The constant of the fresh part ".ruw<id>_<hi>_<lo>" of width hi - lo + 1.
Term *extract_part(ToplevelPropagator &tp, TermManager &tm, Term *e, unsigned hi, unsigned lo)
{
    // The name is built from the extract's id and the bit range, so asking again for the same part
    // finds the symbol made before: id 7 with bits 7 to 6 gives .ruw7_7_6, of width 2.
    std::string name = ".ruw" + std::to_string(e->id) + "_" + std::to_string(hi) + "_" + std::to_string(lo);
    Type *type = tm.get_bv_type(hi - lo + 1);
    Decl *d = tm.get_signature().find_symbol(name.c_str());
    if (!d || decl_result_type(d) != type) {
        // A symbol of that name with another sort cannot be reused.
        d = d ? tm.make_fresh_symbol(name, type) : tm.make_symbol(name, type);
    }
    Term *c = tm.make_constant(d);
    tp.note_variable(c);
    return c;
}

} // namespace

// Takes an equality with a usable variable on either side. The replacement goes through the
// current iteration's substitution, so eliminations already in it are applied to r.
bool EqSubst::check_keep(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r, bool &keep)
{
    keep = false;
    if (t->get_arity() != 2) {
        return false;
    }
    Term *cand, *other;
    if (!choose_side(tp, tm, t->get_arg(0), t->get_arg(1), cand, other, true)) {
        return false;
    }
    x = cand;
    r = rewritten(tp, other);
    return true;
}

bool IffSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    Term *cand, *other;
    if (t->get_arity() != 2 || !choose_side(tp, tm, t->get_arg(0), t->get_arg(1), cand, other, false)) {
        return false;
    }
    x = cand;
    r = rewritten(tp, other);
    return true;
}

// Two Booleans differ exactly when one equals the negation of the other, so the negation moves
// into the replacement: not (p iff q) gives p := not q.
bool NotIffSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    if (t->get_arity() != 1 || t->get_arg(0)->decl != tm.get_iff_decl()) {
        return false;
    }
    Term *e = t->get_arg(0);
    Term *cand, *other;
    if (!choose_side(tp, tm, e->get_arg(0), e->get_arg(1), cand, other, false)) {
        return false;
    }
    x = cand;
    r = tm.make_not(rewritten(tp, other));
    return true;
}

// An asserted Boolean variable must be true. The type test is needed because usable accepts
// constants of other sorts as well.
bool BoolConstSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    if (!usable(tp, tm, t) || t->get_type() != tm.get_bool_type()) {
        return false;
    }
    x = t;
    r = tm.make_true();
    return true;
}

bool NegBoolConstSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    if (t->decl != tm.get_not_decl() || !usable(tp, tm, t->get_arg(0))) {
        return false;
    }
    x = t->get_arg(0);
    r = tm.make_false();
    return true;
}

bool BVZextEqSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    return extension_eq(tp, tm, t, x, r, BV_ZEXT);
}

bool BVSextEqSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    return extension_eq(tp, tm, t, x, r, BV_SEXT);
}

bool BVSelectEqSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    if (bv_equality_width(tm, t) == 0) {
        return false;
    }
    // The extract is looked for on the right first; after the swap, the second test both rejects a
    // t without one and fetches the bit positions.
    Term *e = t->get_arg(1), *v = t->get_arg(0);
    if (!tm.is_bv_extract_decl(e->decl)) {
        std::swap(e, v);
    }
    unsigned msb = 0, lsb = 0, width = 0;
    if (!tm.is_bv_extract_decl(e->decl, &msb, &lsb, &width)) {
        return false;
    }
    Term *y = e->get_arg(0);
    if (!usable(tp, tm, y) || !is_numeral(tm, v)) {
        return false;
    }
    Term *res = v;
    // Bits outside the extract stay open and become constants of their own: for an 8-bit y whose
    // bits 5 to 2 equal 1001, r is a 2-bit part, then 1001, then another 2-bit part. The two tests
    // skip a part that would be empty, where lsb - 1 would also wrap around.
    if (msb + 1 < width) {
        res = tm.make_bv_concat(extract_part(tp, tm, e, width - 1, msb + 1), res);
    }
    if (lsb > 0) {
        res = tm.make_bv_concat(res, extract_part(tp, tm, e, lsb - 1, 0));
    }
    x = y;
    r = res;
    return true;
}

bool BVDiseqOneSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    if (t->decl != tm.get_not_decl()) {
        return false;
    }
    Term *e = t->get_arg(0);
    // Only at width 1 does a disequality leave a single value: not (y = 0) forces y to 1, and not
    // (y = 1) forces it to 0.
    if (bv_equality_width(tm, e) != 1) {
        return false;
    }
    Number c;
    Term *side;
    if (is_numeral(tm, e->get_arg(0), &c)) {
        side = e->get_arg(1);
    } else if (is_numeral(tm, e->get_arg(1), &c)) {
        side = e->get_arg(0);
    } else {
        return false;
    }
    if (!usable(tp, tm, side)) {
        return false;
    }
    x = side;
    r = tm.make_bv_number(Number(c.is_zero() ? 1L : 0L), 1);
    return true;
}

// Solves an equation for a variable of its left side whose factor is 1 or -1, so no division
// arises. In x + y + -1*z = 5, choosing z gives x + y + -1*5, and choosing x gives 5 plus the
// other summands, each multiplied by -1.
bool RatPolyEqSubst::check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r)
{
    if (t->get_arity() != 2) {
        return false;
    }
    Term *a = t->get_arg(0), *b = t->get_arg(1);
    Type *ty = a->get_type();
    if (ty != tm.get_real_type() && ty != tm.get_int_type()) {
        return false;
    }
    // The sums are built with the hook off; the scope guard puts back the setting found here on
    // every return path, even if that was already off.
    const bool hook_was_on = tm.get_hook_enabled();
    tm.set_hook_enabled(false);
    ScopeExit hook_back([&tm, hook_was_on] { tm.set_hook_enabled(hook_was_on); });
    auto is_plus = [&](Term *g) { return g->decl == tm.get_plus_decl(true) || g->decl == tm.get_plus_decl(false); };
    auto is_times = [&](Term *g) { return g->decl == tm.get_times_decl(true) || g->decl == tm.get_times_decl(false); };

    // The candidates in scan order: a variable of the sum, or one under a
    // factor -1. An integer variable cannot stand for a sum with a real
    // part, so each candidate is tried in turn.
    struct Candidate {
        Term *var, *found;
        bool negated;
    };
    std::vector<Candidate> candidates;
    // The stack is last in, first out, so a sum's last argument is tried first. Nested sums are
    // opened; other terms that are not usable yield no candidate.
    stack_.assign(1, a);
    while (!stack_.empty()) {
        Term *g = stack_.back();
        stack_.pop_back();
        Number k;
        if (is_times(g) && g->get_arity() == 2 && is_numeral(tm, g->get_arg(0), &k) && k == Number(-1L) &&
            usable(tp, tm, g->get_arg(1))) {
            candidates.push_back({g->get_arg(1), g, true});
            continue;
        }
        if (usable(tp, tm, g)) {
            candidates.push_back({g, g, false});
            continue;
        }
        if (is_plus(g)) {
            for (Term *arg : *g) {
                stack_.push_back(arg);
            }
        }
    }
    Term *m = tm.make_number(Number(-1L));
    for (const Candidate &cand : candidates) {
        Term *sum = nullptr;
        bool skipped = false;
        stack_.assign(1, a);
        while (!stack_.empty()) {
            Term *g = stack_.back();
            stack_.pop_back();
            if (is_plus(g)) {
                for (Term *arg : *g) {
                    stack_.push_back(arg);
                }
                continue;
            }
            // Only one occurrence is taken out: in x + x = b the second x stays in the sum, and
            // the occurs test below then refuses the candidate.
            if (g == cand.found && !skipped) {
                skipped = true;
                continue;
            }
            Term *c = cand.negated ? g : tm.make_times(m, g);
            sum = sum ? tm.make_plus(c, sum) : c;
        }
        stack_.clear();
        Term *right = cand.negated ? tm.make_times(m, b) : b;
        // No sum means that the left side was the candidate alone.
        Term *res = sum ? tm.make_plus(sum, right) : right;
        if (tp.occurs_in(cand.var, res) ||
            (cand.var->get_type() == tm.get_int_type() && res->get_type() == tm.get_real_type())) {
            continue;
        }
        x = cand.var;
        r = res;
        return true;
    }
    return false;
}

// Eliminates a whole array read at a numeral index instead of a variable. keep is set before the
// tests, so it is true on failure too.
bool ArrayReadEqSubst::check_keep(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r, bool &keep)
{
    keep = true;
    if (t->get_arity() != 2) {
        return false;
    }
    Term *read = t->get_arg(1), *other = t->get_arg(0);
    if (!tm.is_array_read_decl(read->decl)) {
        std::swap(read, other);
        if (!tm.is_array_read_decl(read->decl)) {
            return false;
        }
    }
    if (!is_numeral(tm, read->get_arg(1)) || tp.is_frozen(read)) {
        return false;
    }
    // A replacement that holds a read is refused, which also rules out that x occurs in its own
    // replacement; the first read found stops the walk.
    bool has_read = false;
    TermDagVisitor v(
        [&](Term *u) {
            if (tm.is_array_read_decl(u->decl)) {
                has_read = true;
                return int(TermDagVisitor::STOP);
            }
            return int(TermDagVisitor::DESCEND);
        },
        [](Term *) { return 1; }, true);
    v.walk(other, false);
    if (has_read) {
        return false;
    }
    x = read;
    r = other;
    return true;
}

} // namespace tpsubst

// The three checkers under NOT exclude one another: they need an equivalence, a bare constant or a
// one-bit equality below the negation. BoolConstSubst sits under UNKNOWN since it matches a
// constant itself, not an operator applied to arguments. ArrayReadEqSubst is not among the
// defaults.
void register_default_checkers(ToplevelPropagator &tp)
{
    using namespace tpsubst;
    tp.register_checker(EQ, new EqSubst);
    tp.register_checker(EQ, new RatPolyEqSubst);
    tp.register_checker(IFF, new IffSubst);
    tp.register_checker(NOT, new NotIffSubst);
    tp.register_checker(UNKNOWN, new BoolConstSubst);
    tp.register_checker(NOT, new NegBoolConstSubst);
    tp.register_checker(EQ, new BVZextEqSubst);
    tp.register_checker(EQ, new BVSextEqSubst);
    tp.register_checker(EQ, new BVSelectEqSubst);
    tp.register_checker(NOT, new BVDiseqOneSubst);
}

} // namespace qsol
