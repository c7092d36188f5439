// Canonical linear forms for arithmetic: folding of sums and products,
// equalities and inequalities as a sum of monomials (coprime integer
// coefficients, positive leading coefficient, atoms by increasing id) against
// a constant, with bound tightening over the integers; floor and congruence
// normalisation; canonical arithmetic arguments of user functions and array
// accesses; reads of constant arrays and redundant writes removed.
#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/TermSimplifiers.h"

#include <algorithm>

namespace qsol::termsimpl {

namespace {

// Rewrites arithmetic and array terms so that equivalent inputs tend to end up as the same term.
// Equalities, inequalities, congruences and function arguments go through linearize, which
// flattens a difference into atoms, coefficients and a constant, and build_linear_sum turns the
// atoms back into a term. Callers place the constant themselves, because build_linear_sum ignores
// it. Ordering by term id gives the canonical shape, and register_arith_simplifiers ties the
// simplifiers to their operators.
bool is_sum(TermManager &tm, const Term *t)
{
    return t->decl == tm.get_plus_decl(true) || t->decl == tm.get_plus_decl(false);
}

bool is_product(TermManager &tm, const Term *t)
{
    return t->decl == tm.get_times_decl(true) || t->decl == tm.get_times_decl(false);
}

bool integral(TermManager &tm, Type *a, Type *b) { return a == tm.get_int_type() && b == tm.get_int_type(); }

// The integer operator is chosen only when both sides are Int; a mixed pair gets the real one.
// plain_product follows the same rule.
Term *plain_sum(TermManager &tm, Term *a, Term *b)
{
    return tm.make_raw_term(tm.get_plus_decl(integral(tm, a->get_type(), b->get_type())), {a, b});
}

Term *plain_product(TermManager &tm, Term *a, Term *b)
{
    return tm.make_raw_term(tm.get_times_decl(integral(tm, a->get_type(), b->get_type())), {a, b});
}

} // namespace

namespace {

// The scratch of linearize (it makes no term, so it is never re-entered):
// the pending summands and the monomials in the order first met, looked up
// by a scan while they are few and through an index beyond.
struct LinearScratch {
    static constexpr std::size_t SCAN_LIMIT = 16;
    std::vector<std::pair<Term *, Number>> work;
    std::vector<std::pair<Term *, Number>> monomials;
    std::unordered_map<Term *, std::size_t> index;

    // Returns the coefficient of t, adding a zero one for a new atom. The reference holds only
    // until the next call, since a new entry can move the vector.
    Number &coefficient(Term *t)
    {
        if (monomials.size() < SCAN_LIMIT) {
            for (auto &m : monomials) {
                if (m.first == t) {
                    return m.second;
                }
            }
            monomials.emplace_back(t, Number());
            // On reaching the limit the entries so far are put into the index, because later calls
            // no longer scan. From then on a new atom is indexed under the position it is about to
            // take.
            if (monomials.size() == SCAN_LIMIT) {
                for (std::size_t i = 0; i < monomials.size(); ++i) {
                    index.emplace(monomials[i].first, i);
                }
            }
            return monomials.back().second;
        }
        auto [it, fresh] = index.try_emplace(t, monomials.size());
        if (fresh) {
            monomials.emplace_back(t, Number());
        }
        return monomials[it->second].second;
    }
};

thread_local LinearScratch linear_scratch;

} // namespace

// Writes t1 - t2, or t1 alone when t2 is null, as a constant plus coefficients times atoms. For 2
// * x + 3 and x + 5 the result is x with coefficient 1 and constant -2. The constant is added to
// what form already holds, so form must be fresh or reset, while atoms and coeffs are cleared
// here.
void linearize(TermManager &tm, Term *t1, Term *t2, bool normalise, LinearForm &form)
{
    form.all_integer = true;
    LinearScratch &scratch = linear_scratch;
    std::vector<std::pair<Term *, Number>> &work = scratch.work;
    work.clear();
    scratch.monomials.clear();
    scratch.index.clear();
    work.emplace_back(t1, Number(1L));
    if (t2) {
        work.emplace_back(t2, Number(-1L));
    }
    Type *int_type = tm.get_int_type();
    while (!work.empty()) {
        // The entry is moved out before the pop, because the pushes below can reallocate the list.
        auto [t, c] = std::move(work.back());
        work.pop_back();
        Number v, w;
        if (is_numeral(tm, t, &v)) {
            v *= c;
            form.constant += v;
            continue;
        }
        if (is_sum(tm, t)) {
            work.emplace_back(t->args[0], c);
            work.emplace_back(t->args[1], std::move(c));
            continue;
        }
        if (is_product(tm, t)) {
            bool n1 = is_numeral(tm, t->args[0], &v), n2 = is_numeral(tm, t->args[1], &w);
            if (n1 && n2) {
                v *= w;
                v *= c;
                form.constant += v;
                continue;
            }
            if (n1 || n2) {
                Number k = n1 ? v : w;
                k *= c;
                work.emplace_back(n1 ? t->args[1] : t->args[0], std::move(k));
                continue;
            }
        }
        // Whatever is neither a numeral, a sum nor a product with a numeral factor counts as an
        // atom, so x * y is one atom. A non-integer atom clears all_integer even if its
        // coefficient later cancels out.
        scratch.coefficient(t) += c;
        if (t->get_type() != int_type) {
            form.all_integer = false;
        }
    }
    std::vector<std::pair<Term *, Number>> &monomials = scratch.monomials;
    std::size_t kept = 0;
    // Drops cancelled atoms in place. The address check avoids moving an entry onto itself.
    for (auto &m : monomials) {
        if (!m.second.is_zero()) {
            if (&monomials[kept] != &m) {
                monomials[kept] = std::move(m);
            }
            ++kept;
        }
    }
    monomials.resize(kept);
    std::sort(monomials.begin(), monomials.end(), [](const auto &a, const auto &b) { return a.first->id < b.first->id; });
    form.atoms.clear();
    form.coeffs.clear();
    for (auto &m : monomials) {
        form.atoms.push_back(m.first);
        form.coeffs.push_back(std::move(m.second));
    }
    if (!normalise || form.atoms.empty()) {
        return;
    }
    // Integer coefficients need no common denominator (it would be 1), and
    // a common divisor of 1 divides nothing.
    const bool integral =
        std::all_of(form.coeffs.begin(), form.coeffs.end(), [](const Number &c) { return c.is_integer(); });
    // Multiplies by the least common denominator: x/2 + y/3 + 1 becomes 3 * x + 2 * y + 6. The
    // factor is positive, so the direction of an inequality is kept.
    if (!integral) {
        Number l(1L);
        for (const Number &c : form.coeffs) {
            l = number_lcm(l, number_denominator(c));
        }
        for (Number &c : form.coeffs) {
            c *= l;
        }
        form.constant *= l;
    }
    // The divisor comes from the coefficients alone, so the constant may turn into a fraction: 2 *
    // x + 4 * y + 3 becomes x + 2 * y + 3/2. EqLeqSimpl uses that fraction to tighten integer
    // bounds.
    Number g(0L);
    for (const Number &c : form.coeffs) {
        g = number_gcd(g, number_abs(c));
    }
    if (!g.is_zero() && !g.equals(Number(1L))) {
        for (Number &c : form.coeffs) {
            c /= g;
        }
        form.constant /= g;
    }
}

// Builds from the last atom to the first, giving a + (b + c). Returns null when there are no
// atoms, which callers have to handle.
Term *build_linear_sum(TermManager &tm, const LinearForm &form)
{
    Term *sum = nullptr;
    for (std::size_t i = form.atoms.size(); i-- > 0;) {
        const Number &c = form.coeffs[i];
        Term *m = c.equals(Number(1L)) ? form.atoms[i] : plain_product(tm, tm.make_number(c), form.atoms[i]);
        sum = sum ? plain_sum(tm, m, sum) : m;
    }
    return sum;
}

namespace {

class PlusSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *x = args[0], *y = args[1];
        Number a, b;
        bool na = is_numeral(tm, x, &a), nb = is_numeral(tm, y, &b);
        if (na && nb) {
            a += b;
            return tm.make_number(a);
        }
        if (na && a.is_zero()) {
            return y;
        }
        if (nb && b.is_zero()) {
            return x;
        }
        // Ordering by id makes x + y and y + x the same term.
        if (y->id < x->id) {
            std::swap(x, y);
        }
        return tm.make_raw_term(d, {x, y});
    }
};

class TimesSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *x = args[0], *y = args[1];
        Number a, b;
        bool na = is_numeral(tm, x, &a), nb = is_numeral(tm, y, &b);
        if (!na && nb && b.is_zero()) {
            return tm.make_int_number(0);
        }
        if (!na && nb && b.equals(Number(1L))) {
            return x;
        }
        if (na && nb) {
            a *= b;
            return tm.make_number(a);
        }
        if (na && a.is_zero()) {
            return tm.make_int_number(0);
        }
        if (na && a.equals(Number(1L))) {
            return y;
        }
        // A numeral factor moves to the front, and two other factors are ordered by id.
        if ((!na && !nb && y->id < x->id) || (nb && !na)) {
            std::swap(x, y);
        }
        return tm.make_raw_term(d, {x, y});
    }
};

class FloorSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *x = args[0];
        Number v;
        if (x->get_type() == tm.get_int_type()) {
            return x;
        }
        if (is_numeral(tm, x, &v)) {
            return tm.make_number(number_floor(v));
        }
        if (!is_sum(tm, x)) {
            return tm.make_raw_term(d, {x});
        }
        std::vector<Term *> summands, stack{x};
        while (!stack.empty()) {
            Term *t = stack.back();
            stack.pop_back();
            if (is_sum(tm, t)) {
                stack.push_back(t->args[1]);
                stack.push_back(t->args[0]);
            } else {
                summands.push_back(t);
            }
        }
        // Uses floor(i + r) = i + floor(r) for integer i by sorting the summands into an Int part
        // and a rest. With n of type Int, floor(n + 5/2) becomes n + 2. Without an Int summand the
        // term stays as it is, and without a rest the floor disappears.
        Term *int_part = nullptr, *rest = nullptr;
        for (auto it = summands.rbegin(); it != summands.rend(); ++it) {
            Term *&part = (*it)->get_type() == tm.get_int_type() ? int_part : rest;
            part = part ? tm.make_plus(part, *it) : *it;
        }
        if (!int_part) {
            return tm.make_raw_term(d, {x});
        }
        if (!rest) {
            return int_part;
        }
        Term *floor_rest = is_numeral(tm, rest, &v) ? tm.make_number(number_floor(v)) : tm.make_raw_term(d, {rest});
        return tm.make_plus(int_part, floor_rest);
    }
};

class IntModCongrSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *x = args[0], *y = args[1];
        Number m, a, b;
        tm.is_int_mod_congr_decl(d, &m);
        if (is_numeral(tm, x, &a) && is_numeral(tm, y, &b)) {
            a -= b;
            return number_divides(m, a) ? tm.make_true() : tm.make_false();
        }
        LinearForm form;
        // Runs without normalising, because dividing by a common factor would change the meaning:
        // 2 * x = 2 modulo 4 holds for x = 3, but x = 1 modulo 4 does not.
        linearize(tm, x, y, false, form);
        if (form.atoms.empty()) {
            return number_divides(m, form.constant) ? tm.make_true() : tm.make_false();
        }
        if (!form.constant.is_integer()) {
            return tm.make_raw_term(d, {x, y});
        }
        Number c;
        // Moves the constant to the right, reduced by m, and makes the leading coefficient
        // positive. With m = 5 and x before y by id, y + 7 against x gives -x + y + 7, which
        // becomes x - y against 7, reduced to 2.
        if (form.coeffs[0].sign() < 0) {
            for (Number &coeff : form.coeffs) {
                coeff *= Number(-1L);
            }
            c = form.constant;
        } else {
            c -= form.constant;
        }
        Number r = number_trunc_rem(c, m);
        return tm.make_raw_term(d, {build_linear_sum(tm, form), tm.make_number(r)});
    }
};

bool is_user_term(TermManager &tm, const Term *t) { return !tm.is_internal_decl(t->decl); }

} // namespace

Term *EqLeqSimpl::simplify(TermManager &tm, Decl *d, std::vector<Term *> &args)
{
    Term *x = args[0], *y = args[1];
    if (x == y) {
        return tm.make_true();
    }
    Type *type = x->get_type();
    if (type != real_ && type != int_) {
        return generic_.simplify(tm, d, args);
    }
    bool equality = tm.is_equal_decl(d);
    Number a, b;
    bool na = is_numeral(tm, x, &a), nb = is_numeral(tm, y, &b);
    if (na && nb) {
        if (a < b) {
            return equality ? tm.make_false() : tm.make_true();
        }
        return a.equals(b) ? tm.make_true() : tm.make_false();
    }
    bool ux = is_user_term(tm, x), uy = is_user_term(tm, y);
    // A shortcut for equalities between user terms and numerals, which are already in linear form.
    // It must keep the shape of the general path: terms by id, a numeral on the right.
    if (equality && (ux || na) && (uy || nb)) {
        if (ux && uy) {
            if (y->id < x->id) {
                std::swap(x, y);
            }
            return tm.make_raw_term(d, {x, y});
        }
        if (na) {
            std::swap(x, y);
            std::swap(a, b);
        }
        if (x->get_type() == int_ && !b.is_integer()) {
            return tm.make_false();
        }
        return tm.make_raw_term(d, {x, y});
    }
    LinearForm &form = form_;
    form.reset();
    // The relation is now sum + k = 0 or sum + k <= 0, so the bound on the sum is -k.
    linearize(tm, x, y, true, form);
    Number k = form.constant;
    if (form.atoms.empty()) {
        Number dv;
        dv -= k;
        if (equality) {
            return dv.is_zero() ? tm.make_true() : tm.make_false();
        }
        return dv.sign() >= 0 ? tm.make_true() : tm.make_false();
    }
    bool flipped = false;
    Number dv;
    // Negating a sum with a negative leading coefficient turns its upper bound -k into a lower
    // bound k, which flipped records.
    if (form.coeffs[0].sign() < 0) {
        for (Number &coeff : form.coeffs) {
            coeff *= Number(-1L);
        }
        dv = k;
        flipped = true;
    } else {
        dv -= k;
    }
    // An integer sum cannot equal a fraction, and a fractional bound moves to the nearest integer
    // inside. So 2 * x <= 5 goes through x <= 5/2 to x <= 2, while a lower bound of 5/2 becomes 2
    // + 1 = 3.
    if (form.all_integer && !dv.is_integer()) {
        if (equality) {
            return tm.make_false();
        }
        dv = number_floor(dv);
        if (flipped) {
            dv += 1L;
        }
    }
    bool leq_flipped = flipped && !equality;
    // The first coefficient is positive by now, so x - y <= 0 is written as x <= y, and in the
    // flipped case as y <= x.
    if (form.atoms.size() == 2 && dv.is_zero()) {
        const Number &c1 = form.coeffs[0], &c2 = form.coeffs[1];
        if (number_abs(c1).equals(number_abs(c2)) && c2.sign() < 0) {
            Term *a1 = form.atoms[0], *a2 = form.atoms[1];
            return leq_flipped ? tm.make_raw_term(d, {a2, a1}) : tm.make_raw_term(d, {a1, a2});
        }
    }
    Term *lhs;
    if (form.atoms.size() == 1) {
        dv /= form.coeffs[0];
        lhs = form.atoms[0];
    } else {
        lhs = build_linear_sum(tm, form);
    }
    Term *rhs = tm.make_number(dv);
    // A lower bound is written as constant <= sum, keeping <= as the operator.
    return leq_flipped ? tm.make_raw_term(d, {rhs, lhs}) : tm.make_raw_term(d, {lhs, rhs});
}

Term *UfArgArithSimpl::simplify(TermManager &tm, Decl *d, std::vector<Term *> &args)
{
    std::vector<Term *> out(args.begin(), args.end());
    for (Term *&arg : out) {
        Type *type = arg->get_type();
        if (type != real_ && type != int_) {
            continue;
        }
        form_.reset();
        // Not normalised, since scaling would change the value passed to the function. Ordering
        // alone lets f(x + y) and f(y + x) become the same term; a constant goes last, and a null
        // sum means the argument was just a constant.
        linearize(tm, arg, nullptr, false, form_);
        Term *e = build_linear_sum(tm, form_);
        if (!e) {
            e = tm.make_number(form_.constant);
        } else if (!form_.constant.is_zero()) {
            pair_.assign({e, tm.make_number(form_.constant)});
            e = tm.make_raw_term(tm.get_plus_decl(type == int_), pair_);
        }
        arg = e;
    }
    return tm.make_raw_term(d, out);
}

Term *ArrayReadSimpl::simplify(TermManager &tm, Decl *d, std::vector<Term *> &args)
{
    Term *a = args[0], *i = args[1];
    if (tm.is_array_const_decl(a->decl)) {
        return a->args[0];
    }
    // A read of a write at the very same index is the written element.
    if (tm.is_array_write_decl(a->decl) && a->args[1] == i) {
        return a->args[2];
    }
    return uf_.simplify(tm, d, args);
}

Term *ArrayWriteSimpl::simplify(TermManager &tm, Decl *d, std::vector<Term *> &args)
{
    // Each pass either returns or continues on a strictly smaller array term.
    std::vector<Term *> cur(args.begin(), args.end());
    for (;;) {
        Term *a = cur[0], *i = cur[1], *v = cur[2];
        Term *candidate = nullptr;
        // A second write to the same index hides the first, so writing 1 and then 2 at i keeps
        // just the 2. Writing an element that is already there, whether written before, held by a
        // constant array or read from the same place, leaves the array unchanged.
        if (a->decl == d && a->args[1] == i) {
            if (a->args[2] == v) {
                candidate = a;
            } else {
                cur[0] = a->args[0];
                candidate = uf_.simplify(tm, d, cur);
            }
        } else if (a->decl != d && tm.is_array_const_decl(a->decl) && a->args[0] == v) {
            candidate = a;
        } else if (tm.is_array_read_decl(v->decl) && v->args[0] == a && v->args[1] == i) {
            candidate = a;
        } else {
            return uf_.simplify(tm, d, cur);
        }
        if (candidate->decl != d) {
            return candidate;
        }
        // A result that is itself a write is examined again. Writing read(a, i) over a write of 1
        // to a at i first drops the 1, and the next pass then sees a write-back and returns a.
        cur.assign({candidate->args[0], candidate->args[1], candidate->args[2]});
    }
}

// EQ and LEQ get separate objects of one class, which tells them apart by the declaration passed
// to simplify.
void register_arith_simplifiers(TermManager &tm, StdTermSimplifier &simp)
{
    simp.register_simpl_fun(EQ, new EqLeqSimpl(tm));
    simp.register_simpl_fun(PLUS, new PlusSimpl);
    simp.register_simpl_fun(TIMES, new TimesSimpl);
    simp.register_simpl_fun(FLOOR, new FloorSimpl);
    simp.register_simpl_fun(LEQ, new EqLeqSimpl(tm));
    simp.register_simpl_fun(INT_MOD_CONGR, new IntModCongrSimpl);
    simp.register_simpl_fun(ARRAY_WRITE, new ArrayWriteSimpl(tm));
    simp.register_simpl_fun(UNKNOWN, new UfArgArithSimpl(tm));
    simp.register_simpl_fun(ARRAY_READ, new ArrayReadSimpl(tm));
}

} // namespace qsol::termsimpl
