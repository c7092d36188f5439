// The built-in operators of the SMT-LIB term builder: one stateless handler
// class per operator, registered by operator text in the builder's table for
// the SMT-LIB 1 or SMT-LIB 2 dialect. Several SMT-LIB operators have no term
// of their own and are built from others: comparisons from less-or-equal and
// negation, xor from equivalence, implication from disjunction, n-ary chains
// as conjunctions, the derived bit-vector operators and the Boolean
// if-then-else as a formula. Handlers never fold constants, except unary
// minus and division by a constant.
#include "smt/parser/SmtLibTermParser.h"

#include <string_view>

namespace qsol {

namespace {

using Handler = SmtLibTermParser::SymbolHandler;

// A compile-time operator text, so one template serves many operators.
template <std::size_t N> struct Text {
    // N counts the closing NUL, so "and" makes a Text<4> and value is a complete C string that
    // check_arity and the error messages can take. The constructor is implicit and constexpr
    // because the handler aliases pass bare literals as template arguments.
    constexpr Text(const char (&s)[N]) { std::copy_n(s, N, value); }
    char value[N];
};

// Sorts are compared by address, which relies on the term manager handing out one object for the
// Boolean sort.
bool is_bool(TermManager &m, Term *t) { return t->get_type() == m.get_bool_type(); }

// A base that exposes the protected checks to the helper templates below.
class Base : public Handler {
public:
    using Handler::check_arity;
    using Handler::check_index_arity;
    using Handler::get_index_value;
};

// ---- Boolean connectives ------------------------------------------------------

using BinMake = Term *(TermManager::*)(Term *, Term *);

// Left fold of a binary operation over at least `Min` arguments.
template <Text Name, BinMake Op, unsigned Min> class Fold : public Base {
public:
    // The arguments (x y z) become Op(Op(x, y), z). With Min 1 a single argument comes back
    // unchanged, with no new term, so (and x) is x itself.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        // The last argument of check_arity tells an exact count (true) from a lower bound (false).
        // The read of a[0] below relies on this check having refused an empty list.
        check_arity(Name.value, Min, a, false);
        Term *r = a[0];
        for (std::size_t i = 1; i < a.size(); ++i) {
            r = (m.*Op)(r, a[i]);
        }
        return r;
    }
};

using AndHandler = Fold<"and", &TermManager::make_and, 1>;
using OrHandler = Fold<"or", &TermManager::make_or, 1>;
using PlusHandler = Fold<"+", &TermManager::make_plus, 2>;
using TimesHandler = Fold<"*", &TermManager::make_times, 2>;
using BVAndHandler = Fold<"bvand", &TermManager::make_bv_and, 1>;
using BVOrHandler = Fold<"bvor", &TermManager::make_bv_or, 1>;

class NotHandler : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("not", 1, a, true);
        return m.make_not(a[0]);
    }
};

class ImpliesHandler : public Base {
public:
    // Implication associates to the right, so the fold starts from the last argument: (=> a b c)
    // becomes or(not a, or(not b, c)).
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("=>", 2, a, false);
        Term *r = a.back();
        // The index is unsigned and is decremented inside the test, so the body sees size - 2 down
        // to 0 and the loop ends before a wrapped index could be used.
        for (std::size_t i = a.size() - 1; i-- > 0;) {
            r = m.make_or(m.make_not(a[i]), r);
        }
        return r;
    }
};

class IffHandler : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("iff", 2, a, true);
        return m.make_iff(a[0], a[1]);
    }
};

// Builds the Boolean if-then-else as (b or e) and (not b or t). When b is true the first clause
// holds and the second reduces to t; when b is false the second holds and the first reduces to e.
// No if-then-else term is made, so the result is plain Boolean structure.
Term *bool_ite(TermManager &m, Term *b, Term *t, Term *e)
{
    Term *else_part = m.make_or(b, e);
    Term *nb = m.make_not(b);
    Term *then_part = m.make_or(nb, t);
    return m.make_and(then_part, else_part);
}

class BoolIteHandler : public Base {
public:
    // Serves the SMT-LIB 1 name for a choice between formulas; the choice between terms has a name
    // and a handler of its own in that dialect.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("if_then_else", 3, a, true);
        return bool_ite(m, a[0], a[1], a[2]);
    }
};

class TermIteHandler : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("ite", 3, a, true);
        return m.make_term_ite(a[0], a[1], a[2]);
    }
};

class IteHandler : public Base {
public:
    // SMT-LIB 2 has one ite for formulas and terms, so the sort of the then branch picks the
    // encoding. The else branch is not looked at here.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("ite", 3, a, true);
        return is_bool(m, a[1]) ? bool_ite(m, a[0], a[1], a[2]) : m.make_term_ite(a[0], a[1], a[2]);
    }
};

class XorHandler : public Base {
public:
    // Associates to the left, each step being not(iff(r, next)). The result is true when an odd
    // number of arguments are true: for three true arguments the steps give false, then true.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("xor", 2, a, false);
        Term *r = a[0];
        for (std::size_t i = 1; i < a.size(); ++i) {
            r = m.make_not(m.make_iff(r, a[i]));
        }
        return r;
    }
};

class NandHandler : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("nand", 2, a, true);
        return m.make_not(m.make_and(a[0], a[1]));
    }
};

// ---- arithmetic ---------------------------------------------------------------

class ToIntHandler : public Base {
public:
    // The conversion is the floor, not truncation toward zero: -3/2 goes to -2.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("to_int", 1, a, true);
        return m.make_floor(a[0]);
    }
};

class ToRealHandler : public Base {
public:
    // Returns the argument itself, so no term marks the conversion and the result still has the
    // argument's own sort.
    Term *apply(TermManager &, const std::string &, Type *, const TermList &a) override
    {
        check_arity("to_real", 1, a, true);
        return a[0];
    }
};

class IsIntHandler : public Base {
public:
    // A number is an integer exactly when it equals its floor: 1/2 has floor 0 and fails, 3 has
    // floor 3 and passes.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("is_int", 1, a, true);
        Term *f = m.make_floor(a[0]);
        return m.make_equal(a[0], f);
    }
};

class MinusHandler : public Base {
public:
    // There is no subtraction term here: (- a b c) becomes (a + -1*b) + -1*c. At least two
    // arguments are required, since SMT-LIB 1 writes unary minus as "~", which NegateHandler
    // serves.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("-", 2, a, false);
        Term *c = m.make_number(Number(-1L));
        Term *r = a[0];
        for (std::size_t i = 1; i < a.size(); ++i) {
            r = m.make_plus(r, m.make_times(c, a[i]));
        }
        return r;
    }
};

// A numeral is folded into the numeral of opposite sign; any other term becomes -1 * t. The fold
// matters to the handlers that insist on a constant: in (div x (- 2)) the divisor arrives as the
// number -2, where a product -1 * 2 would not be recognised by term_is_number and would be
// refused.
Term *negate(TermManager &m, Term *t)
{
    Number v;
    if (m.term_is_number(t->decl, &v)) {
        Number r(0L);
        r -= v;
        return m.make_number(r);
    }
    return m.make_times(m.make_number(Number(-1L)), t);
}

class MinusNegateHandler : public Base {
public:
    // SMT-LIB 2 uses "-" for both negation and subtraction, so the number of arguments decides.
    // One argument goes through negate and is folded when it is a numeral; more give the same
    // left-associated sum as MinusHandler.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        if (a.size() == 1) {
            return negate(m, a[0]);
        }
        Term *c = m.make_number(Number(-1L));
        Term *r = a[0];
        for (std::size_t i = 1; i < a.size(); ++i) {
            r = m.make_plus(r, m.make_times(c, a[i]));
        }
        return r;
    }
};

class NegateHandler : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("~", 1, a, true);
        return negate(m, a[0]);
    }
};

class DivideHandler : public Base {
public:
    // Division is kept linear by accepting a constant divisor only. Two constants are folded, 7 /
    // 2 to the number 7/2; otherwise x / 4 becomes 1/4 * x.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("/", 2, a, true);
        Number va;
        Number vb;
        bool ca = m.term_is_number(a[0]->decl, &va);
        // The divisor is tested before the dividend's result is used, so a constant divided by a
        // variable is refused too.
        if (!m.term_is_number(a[1]->decl, &vb)) {
            SmtLibTermParser::raise_error("division between two non-constant arguments unsupported");
        }
        // This has to come before both divisions by vb below, the fold and the reciprocal.
        if (vb.is_zero()) {
            SmtLibTermParser::raise_error("division by zero");
        }
        if (ca) {
            va /= vb;
            return m.make_number(va);
        }
        Number inv(1L);
        inv /= vb;
        return m.make_times(m.make_number(inv), a[0]);
    }
};

// Integer division and remainder by a constant n (m = n q + r with
// 0 <= r < |n|): q is the floor of m / |n|, negated when n is negative,
// and r is m - |n| floor(m / |n|). A divisor that is not a constant, or
// zero, is refused.
Term *floor_by(TermManager &m, const char *name, const TermList &a, bool remainder)
{
    // With m = -7 and n = 2, q is floor(-7/2) = -4 and r is -7 + (-2)(-4) = 1. With n = -2 the
    // same floor is negated, so q = 4 and r is still 1, and (-2)(4) + 1 gives -7 back.
    Number n;
    // term_is_number fills n, so it must be the first operand: the integer test reads what it
    // stored.
    if (!m.term_is_number(a[1]->decl, &n) || !n.is_integer()) {
        SmtLibTermParser::raise_error(std::string(name) + " by a term that is not an integer constant unsupported");
    }
    if (n.is_zero()) {
        SmtLibTermParser::raise_error(std::string(name) + " by zero");
    }
    // From here the work is done with |n|; the sign of n matters again only for the quotient at
    // the end.
    Number magnitude(n);
    if (n.sign() < 0) {
        magnitude = Number(0L);
        magnitude -= n;
    }
    Number inv(1L);
    inv /= magnitude;
    // The quotient is the floor of a product with the constant 1/|n|, which keeps the term linear
    // in a[0].
    Term *q = m.make_floor(m.make_times(m.make_number(inv), a[0]));
    // The remainder is a[0] - |n| * q with q taken for |n|, so it is the same for n and -n and
    // needs no correction by sign.
    if (remainder) {
        Number minus(0L);
        minus -= magnitude;
        return m.make_plus(a[0], m.make_times(m.make_number(minus), q));
    }
    return n.sign() < 0 ? negate(m, q) : q;
}

class IntDivHandler : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("div", 2, a, true);
        return floor_by(m, "div", a, false);
    }
};

class ModHandler : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("mod", 2, a, true);
        return floor_by(m, "mod", a, true);
    }
};

class AbsHandler : public Base {
public:
    // A numeral is folded by its sign. Any other term becomes ite(0 <= x, x, -1 * x), which names
    // the argument three times.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("abs", 1, a, true);
        Number v;
        if (m.term_is_number(a[0]->decl, &v)) {
            return v.sign() < 0 ? negate(m, a[0]) : a[0];
        }
        return m.make_term_ite(m.make_leq(m.make_number(Number(0L)), a[0]), a[0], negate(m, a[0]));
    }
};

// Chains: the relation of each consecutive pair, joined by conjunction.
enum class Rel { Lt, Leq, Gt, Geq, Eq, EqIff };

template <Text Name, Rel R> class Chain : public Base {
public:
    // (< a b c) becomes (a < b) and (b < c). The arity check guarantees at least one pair, so the
    // loop runs and r is not null at the end.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity(Name.value, 2, a, false);
        // Equality between formulas is built as an equivalence, between other terms as an
        // equality. The first argument's sort decides for the whole chain, and only for the
        // SMT-LIB 2 form of "=".
        bool iff = R == Rel::EqIff && is_bool(m, a[0]);
        Term *r = nullptr;
        for (std::size_t i = 0; i + 1 < a.size(); ++i) {
            Term *x = a[i];
            Term *y = a[i + 1];
            Term *p = nullptr;
            switch (R) {
            case Rel::Lt:
                // The strict relations are the negated converse of less-or-equal: x < y is not(y
                // <= x), and x > y below is not(x <= y).
                p = m.make_not(m.make_leq(y, x));
                break;
            case Rel::Leq:
                p = m.make_leq(x, y);
                break;
            case Rel::Gt:
                p = m.make_not(m.make_leq(x, y));
                break;
            case Rel::Geq:
                p = m.make_leq(y, x);
                break;
            case Rel::Eq:
                p = m.make_equal(x, y);
                break;
            case Rel::EqIff:
                p = iff ? m.make_iff(x, y) : m.make_equal(x, y);
                break;
            }
            // The conjunction starts from the first pair rather than from true, so with two
            // arguments the result is the bare relation.
            r = r ? m.make_and(r, p) : p;
        }
        return r;
    }
};

using LtHandler = Chain<"<", Rel::Lt>;
using LeqHandler = Chain<"<=", Rel::Leq>;
using GtHandler = Chain<">", Rel::Gt>;
using GeqHandler = Chain<">=", Rel::Geq>;
using EqualityHandler = Chain<"=", Rel::Eq>;
using EqIffHandler = Chain<"=", Rel::EqIff>;

class DistinctHandler : public Base {
public:
    // Distinctness is not transitive, so each pair of arguments needs its own disequality and not
    // just the neighbours as in Chain: a, b, a differs at each step yet repeats a. The size is
    // n(n-1)/2, so 4 arguments give 6 conjuncts.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        // As in the chained "=", the sort of the first argument chooses between equivalence and
        // equality for every pair.
        bool iff = !a.empty() && is_bool(m, a[0]);
        Term *r = nullptr;
        for (std::size_t i = 0; i < a.size(); ++i) {
            for (std::size_t j = i + 1; j < a.size(); ++j) {
                Term *d = m.make_not(iff ? m.make_iff(a[i], a[j]) : m.make_equal(a[i], a[j]));
                r = r ? m.make_and(r, d) : d;
            }
        }
        return r;
    }
};

class DivisibleHandler : public Base {
public:
    // The divisor is an index, as in ((_ divisible 3) x), and the result states that x is
    // congruent to 0 modulo it. The index is handed on as a Number, so it is not narrowed to the
    // 32-bit value that get_index_value returns.
    Term *apply_indexed(TermManager &m, const std::string &, Type *, const NumberList &idx,
                        const TermList &a) override
    {
        check_arity("divisible", 1, a, true);
        check_index_arity("divisible", 1, idx);
        Term *z = m.make_number(Number(0L));
        return m.make_int_modular_congruence(idx[0], a[0], z);
    }
};

// ---- bit-vectors ----------------------------------------------------------------

using UnMake = Term *(TermManager::*)(Term *);

template <Text Name, UnMake Op> class Unary : public Base {
public:
    // One class serves the one-argument operators that map straight to a term manager call; the
    // alias supplies the operator text and the member function.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity(Name.value, 1, a, true);
        return (m.*Op)(a[0]);
    }
};

// A binary operation; `Swap` builds it on the arguments in reverse order and
// `Negate` wraps it in a bit-vector not.
template <Text Name, BinMake Op, bool Swap = false, bool Negate = false> class Binary : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity(Name.value, 2, a, true);
        // Swap expresses the greater-than family through the less-than one: (bvugt a b) is built
        // as bvult(b, a). The last four operators of that kind, and fp.gt and fp.geq, depend on
        // it.
        Term *r = Swap ? (m.*Op)(a[1], a[0]) : (m.*Op)(a[0], a[1]);
        // Applies to words only, since it wraps the result in a bit-vector not: (bvnand a b) is
        // bvnot(bvand(a, b)).
        return Negate ? m.make_bv_not(r) : r;
    }
};

using BVConcatHandler = Fold<"concat", &TermManager::make_bv_concat, 2>; // left-associative
using BVNotHandler = Unary<"bvnot", &TermManager::make_bv_not>;
using BVNandHandler = Binary<"bvnand", &TermManager::make_bv_and, false, true>;
using BVNorHandler = Binary<"bvnor", &TermManager::make_bv_or, false, true>;
using BVXorHandler = Fold<"bvxor", &TermManager::make_bv_xor, 2>; // left-associative
using BVXnorHandler = Binary<"bvxnor", &TermManager::make_bv_xor, false, true>;
using BVNegHandler = Unary<"bvneg", &TermManager::make_bv_neg>;
using BVAddHandler = Fold<"bvadd", &TermManager::make_bv_add, 2>; // left-associative
using BVSubHandler = Binary<"bvsub", &TermManager::make_bv_sub>;
using BVMulHandler = Fold<"bvmul", &TermManager::make_bv_mul, 2>; // left-associative
using BVUdivHandler = Binary<"bvudiv", &TermManager::make_bv_udiv>;
using BVSdivHandler = Binary<"bvsdiv", &TermManager::make_bv_sdiv>;
using BVUremHandler = Binary<"bvurem", &TermManager::make_bv_urem>;
using BVSremHandler = Binary<"bvsrem", &TermManager::make_bv_srem>;
using BVLshlHandler = Binary<"bvshl", &TermManager::make_bv_lshl>;
using BVLshrHandler = Binary<"bvlshr", &TermManager::make_bv_lshr>;
using BVAshrHandler = Binary<"bvashr", &TermManager::make_bv_ashr>;
using BVUltHandler = Binary<"bvult", &TermManager::make_bv_ult>;
using BVUleHandler = Binary<"bvule", &TermManager::make_bv_ule>;
using BVSltHandler = Binary<"bvslt", &TermManager::make_bv_slt>;
using BVSleHandler = Binary<"bvsle", &TermManager::make_bv_sle>;
using BVUgtHandler = Binary<"bvugt", &TermManager::make_bv_ult, true>;
using BVUgeHandler = Binary<"bvuge", &TermManager::make_bv_ule, true>;
using BVSgtHandler = Binary<"bvsgt", &TermManager::make_bv_slt, true>;
using BVSgeHandler = Binary<"bvsge", &TermManager::make_bv_sle, true>;
using BVCompHandler = Binary<"bvcomp", &TermManager::make_bv_comp>;

// The width of a bit-vector term's sort; raises the term manager's error
// when the sort is not a bit-vector sort.
unsigned bv_width_of(TermManager &m, Term *t)
{
    unsigned w = 0;
    if (!m.is_bv_type(t->get_type(), &w)) {
        throw TermManager::error("type error. term " + term_repr_short(t) + " is not a bit-vector");
    }
    return w;
}

class BVSmodHandler : public Base {
public:
    // Signed modulo whose result takes the divisor's sign, built from the unsigned remainder u of
    // the absolute values. For -7 and 3 in 4 bits, u = 7 urem 3 = 1; the dividend is negative and
    // the divisor is not, so the result is -1 + 3 = 2. For 7 and -3 it is 1 + -3 = -2, and for -7
    // and -3 it is -1.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("bvsmod", 2, a, true);
        Term *s = a[0];
        Term *t = a[1];
        unsigned w = bv_width_of(m, s);
        // Called for its exception alone: it refuses a divisor that is not a word before any bit
        // is extracted from it.
        bv_width_of(m, t);
        Term *z1 = m.make_bv_number(Number(0L), 1);
        // ps and pt are true when the top bit is 0, that is when the operand is not negative.
        Term *ps = m.make_equal(m.make_bv_extract(w - 1, w - 1, s), z1);
        Term *pt = m.make_equal(m.make_bv_extract(w - 1, w - 1, t), z1);
        // Negating the least signed word gives the same word back, but the unsigned remainder
        // reads it as the right magnitude: in 4 bits 1000 is -8 and stays 1000, which is 8
        // unsigned.
        Term *as = m.make_term_ite(ps, s, m.make_bv_neg(s));
        Term *at = m.make_term_ite(pt, t, m.make_bv_neg(t));
        Term *u = m.make_bv_urem(as, at);
        Term *nu = m.make_bv_neg(u);
        // A zero remainder has to be caught first. For -6 and 3, u is 0, and the mixed-sign case
        // would otherwise give 0 + 3 = 3 instead of 0.
        Term *u0 = m.make_equal(u, m.make_bv_number(Number(0L), w));
        Term *c1 = m.make_and(ps, pt);
        Term *c2 = m.make_and(m.make_not(ps), pt);
        Term *c3 = m.make_and(ps, m.make_not(pt));
        // The conditions are nested from the inside out. What is left when c1, c2 and c3 all fail
        // is the case of two negative operands, whose result is the negated remainder.
        Term *r3 = m.make_term_ite(c3, m.make_bv_add(u, t), nu);
        Term *r2 = m.make_term_ite(c2, m.make_bv_add(nu, t), r3);
        return m.make_term_ite(m.make_or(u0, c1), u, r2);
    }
};

template <Text Name, bool And> class Reduce : public Base {
public:
    // Both reductions yield a one-bit word, not a formula. The and-reduction compares with the
    // word of all ones; the or-reduction compares with zero and flips the resulting bit.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity(Name.value, 1, a, true);
        unsigned w = 0;
        m.is_bv_type(a[0]->get_type(), &w);
        Term *zero = m.make_bv_number(Number(0L), w);
        if (And) {
            // All ones is built as the complement of zero, which fits whatever the width is.
            Term *ones = m.make_bv_not(zero);
            return m.make_bv_comp(a[0], ones);
        }
        return m.make_bv_not(m.make_bv_comp(a[0], zero));
    }
};

using BVRedOrHandler = Reduce<"bvredor", false>;
using BVRedAndHandler = Reduce<"bvredand", true>;

// The overflow predicates: whether the operation on the words, read
// unsigned or signed, leaves the range of their width. Each is built from
// the operation on words one bit (or, for products, twice) as wide.
enum class Overflow { Neg, UAdd, SAdd, UMul, SMul, USub, SSub, SDiv };

template <Text Name, Overflow Kind> class OverflowPredicate : public Base {
public:
    // Returns a formula, not a word. One template covers all the kinds because the checks and the
    // width are shared; the switch on Kind then picks the test.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        const bool unary = Kind == Overflow::Neg;
        check_arity(Name.value, unary ? 1 : 2, a, true);
        Term *s = a[0];
        const unsigned w = bv_width_of(m, s);
        // Only negation takes one argument, and t stays null for it. The cases below that use t
        // are those with two arguments.
        Term *t = unary ? nullptr : a[1];
        // The extracts below use positions computed from the width of s alone, so operands of two
        // widths must be stopped here.
        if (t && bv_width_of(m, t) != w) {
            throw TermManager::error("type error. " + std::string(Name.value) + " takes words of one width");
        }
        // The word with only its top bit set: for 8 bits it is 128 unsigned, which is -128 signed.
        Term *min_signed = m.make_bv_number(Number::power_of_two(w - 1), w);
        // the two top bits of a result one bit wider differ
        auto top_two_differ = [&](Term *r) {
            // r has w + 1 bits, so its top two are w and w - 1. They agree exactly when r is the
            // sign extension of its low w bits. In 8 bits, 100 + 100 = 200 is 0 1100 1000 in nine
            // bits: the top two differ, and 200 is indeed above 127.
            return m.make_not(m.make_equal(m.make_bv_extract(w, w, r), m.make_bv_extract(w - 1, w - 1, r)));
        };
        switch (Kind) {
        case Overflow::Neg:
            // The least signed word is the one value without a negation in range: 8 bits hold -128
            // but not 128.
            return m.make_equal(s, min_signed);
        case Overflow::UAdd:
            // Bit w of the widened sum is the carry: in 8 bits 200 + 100 = 300 is 1 0010 1100, so
            // the predicate holds.
            return m.make_equal(
                m.make_bv_extract(w, w, m.make_bv_add(m.make_bv_zero_extend(1, s), m.make_bv_zero_extend(1, t))),
                m.make_bv_number(Number(1L), 1));
        case Overflow::SAdd:
            return top_two_differ(m.make_bv_add(m.make_bv_sign_extend(1, s), m.make_bv_sign_extend(1, t)));
        case Overflow::USub:
            // An unsigned difference leaves the range exactly when it would be negative, so no
            // wider word is needed.
            return m.make_bv_ult(s, t);
        case Overflow::SSub:
            return top_two_differ(m.make_bv_sub(m.make_bv_sign_extend(1, s), m.make_bv_sign_extend(1, t)));
        case Overflow::UMul: {
            // A product of two w-bit words fits in 2w bits, so the doubled width loses nothing and
            // overflow shows as a nonzero upper half: 16 * 16 = 256 is 0x0100 for 8-bit operands.
            Term *p = m.make_bv_mul(m.make_bv_zero_extend(w, s), m.make_bv_zero_extend(w, t));
            return m.make_not(m.make_equal(m.make_bv_extract(2 * w - 1, w, p), m.make_bv_number(Number(0L), w)));
        }
        case Overflow::SMul: {
            // Here the upper half may be all ones for a negative product, so the test is whether
            // the low half, sign-extended, gives the product back. For 8 bits, 16 * 8 = 128 is
            // 0x0080, while its low half extends to 0xFF80: overflow.
            Term *p = m.make_bv_mul(m.make_bv_sign_extend(w, s), m.make_bv_sign_extend(w, t));
            return m.make_not(m.make_equal(p, m.make_bv_sign_extend(w, m.make_bv_extract(w - 1, 0, p))));
        }
        case Overflow::SDiv:
            // Signed division leaves the range for one pair only, the least word divided by -1
            // (all ones): -128 / -1 would be 128.
            return m.make_and(m.make_equal(s, min_signed),
                              m.make_equal(t, m.make_bv_not(m.make_bv_number(Number(0L), w))));
        }
        return nullptr;
    }
};

using BVNegoHandler = OverflowPredicate<"bvnego", Overflow::Neg>;
using BVUaddoHandler = OverflowPredicate<"bvuaddo", Overflow::UAdd>;
using BVSaddoHandler = OverflowPredicate<"bvsaddo", Overflow::SAdd>;
using BVUmuloHandler = OverflowPredicate<"bvumulo", Overflow::UMul>;
using BVSmuloHandler = OverflowPredicate<"bvsmulo", Overflow::SMul>;
using BVUsuboHandler = OverflowPredicate<"bvusubo", Overflow::USub>;
using BVSsuboHandler = OverflowPredicate<"bvssubo", Overflow::SSub>;
using BVSdivoHandler = OverflowPredicate<"bvsdivo", Overflow::SDiv>;

using AmountMake = Term *(TermManager::*)(unsigned, Term *);

template <Text Name, AmountMake Op> class Amount : public Base {
public:
    // Serves the operators with one number in front of one term, as in ((_ zero_extend 8) x). The
    // width of the result is put through word_width first where the number can make it grow.
    Term *apply_indexed(TermManager &m, const std::string &, Type *, const NumberList &idx,
                        const TermList &a) override
    {
        check_arity(Name.value, 1, a, true);
        check_index_arity(Name.value, 1, idx);
        std::int32_t n = get_index_value(Name.value, idx, 0);
        unsigned w = 0;
        // The operator text itself tells extensions apart: "extend" occurs in zero_extend and
        // sign_extend and in neither rotation. A rotation keeps the width of its argument, so it
        // has no width to check.
        const bool extension = std::string_view(Name.value).find("extend") != std::string_view::npos;
        // The sum is taken in long, before the cast to unsigned. For to_bv the number is itself
        // the result's width, so no argument width is added.
        if (extension && m.is_bv_type(a[0]->get_type(), &w)) {
            SmtLibTermParser::word_width(Name.value, static_cast<long>(w) + n); // the result's width
        } else if (std::string_view(Name.value) == "to_bv") {
            SmtLibTermParser::word_width(Name.value, n);
        }
        return (m.*Op)(static_cast<unsigned>(n), a[0]);
    }
};

using BVZeroExtendHandler = Amount<"zero_extend", &TermManager::make_bv_zero_extend>;
using BVSignExtendHandler = Amount<"sign_extend", &TermManager::make_bv_sign_extend>;
using BVRotateLeftHandler = Amount<"rotate_left", &TermManager::make_bv_rotate_left>;
using BVRotateRightHandler = Amount<"rotate_right", &TermManager::make_bv_rotate_right>;
using IntToBvHandler = Amount<"to_bv", &TermManager::make_int_to_bv>;

class BVExtractHandler : public Base {
public:
    // The first index is the high bit and the second the low one, both included: ((_ extract 7 4)
    // x) is a 4-bit word.
    Term *apply_indexed(TermManager &m, const std::string &, Type *, const NumberList &idx,
                        const TermList &a) override
    {
        check_arity("extract", 1, a, true);
        check_index_arity("extract", 2, idx);
        std::int32_t i = get_index_value("extract", idx, 0);
        std::int32_t j = get_index_value("extract", idx, 1);
        return m.make_bv_extract(static_cast<unsigned>(i), static_cast<unsigned>(j), a[0]);
    }
};

class BVRepeatHandler : public Base {
public:
    Term *apply_indexed(TermManager &m, const std::string &, Type *, const NumberList &idx,
                        const TermList &a) override
    {
        check_arity("repeat", 1, a, true);
        check_index_arity("repeat", 1, idx);
        long count = get_index_value("repeat", idx, 0);
        unsigned w = 0;
        // Has to precede the cast to unsigned, which would turn a negative count into a huge one.
        if (count < 1) {
            SmtLibTermParser::raise_error("ERROR: repeat needs a count of at least 1 (" + std::to_string(count) +
                                          " given)");
        }
        if (m.is_bv_type(a[0]->get_type(), &w)) {
            // Done before the loop, so that an excessive count is refused before any of its
            // concatenations is built.
            SmtLibTermParser::word_width("repeat", count * static_cast<long>(w)); // the result's width
        }
        auto n = static_cast<unsigned>(count);
        Term *r = a[0];
        // A count of 3 gives concat(concat(x, x), x); a count of 1 returns the argument itself.
        for (unsigned i = 1; i < n; ++i) {
            r = m.make_bv_concat(r, a[0]);
        }
        return r;
    }
};

using IntFromUBvHandler = Unary<"ubv_to_int", &TermManager::make_int_fromubv>;
using IntFromSBvHandler = Unary<"sbv_to_int", &TermManager::make_int_fromsbv>;

// ---- arrays -------------------------------------------------------------------

using ArrayReadHandler = Binary<"select", &TermManager::make_array_read>;

class ArrayWriteHandler : public Base {
public:
    // The order is array, index, new element, as in (store a i v).
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("store", 3, a, true);
        return m.make_array_write(a[0], a[1], a[2]);
    }
};

class ArrayConstHandler : public Base {
public:
    Term *apply(TermManager &m, const std::string &, Type *sort, const TermList &a) override
    {
        check_arity("const", 1, a, true);
        // The element alone does not determine the index sort, so the full array sort must come
        // from the qualifier. It is null when the script wrote none, and this test comes before
        // is_array_type gets to see it.
        if (!sort) {
            SmtLibTermParser::raise_error("unqualified const identifier, please use (as const sort)");
        }
        if (!m.is_array_type(sort)) {
            SmtLibTermParser::raise_error("qualifier for const identifier must be an Array sort");
        }
        return m.make_array_const(sort, a[0]);
    }
};

// ---- floating point -----------------------------------------------------------

using RoundedMake = Term *(TermManager::*)(Term *, Term *, Term *);

template <Text Name, RoundedMake Op> class FpRounded : public Base {
public:
    // The rounding mode is the first argument, followed by the two operands, as SMT-LIB writes
    // them.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity(Name.value, 3, a, true);
        return (m.*Op)(a[0], a[1], a[2]);
    }
};

using FpAddHandler = FpRounded<"fp.add", &TermManager::make_fp_add>;
using FpSubHandler = FpRounded<"fp.sub", &TermManager::make_fp_sub>;
using FpMulHandler = FpRounded<"fp.mul", &TermManager::make_fp_mul>;
using FpDivHandler = FpRounded<"fp.div", &TermManager::make_fp_div>;
using FpNegHandler = Unary<"fp.neg", &TermManager::make_fp_neg>;
using FpEqHandler = Binary<"fp.eq", &TermManager::make_fp_equal>;
using FpLtHandler = Binary<"fp.lt", &TermManager::make_fp_lt>;
using FpLeHandler = Binary<"fp.leq", &TermManager::make_fp_le>;
using FpGtHandler = Binary<"fp.gt", &TermManager::make_fp_lt, true>;
using FpGeHandler = Binary<"fp.geq", &TermManager::make_fp_le, true>;
using FpIsNaNHandler = Unary<"fp.isNaN", &TermManager::make_fp_isnan>;
using FpIsInfHandler = Unary<"fp.isInfinite", &TermManager::make_fp_isinf>;
using FpIsZeroHandler = Unary<"fp.isZero", &TermManager::make_fp_iszero>;
using FpIsSubnormalHandler = Unary<"fp.isSubnormal", &TermManager::make_fp_issubnormal>;

class FpIsNormalHandler : public Base {
public:
    // A float is normal when it is none of the other classes: NaN, infinite, zero or subnormal.
    // The result is the conjunction of the four negated tests.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("fp.isNormal", 1, a, true);
        Term *n = m.make_fp_isnan(a[0]);
        Term *i = m.make_fp_isinf(a[0]);
        Term *z = m.make_fp_iszero(a[0]);
        Term *s = m.make_fp_issubnormal(a[0]);
        Term *r = m.make_and(m.make_not(i), m.make_not(n));
        r = m.make_and(m.make_not(z), r);
        return m.make_and(m.make_not(s), r);
    }
};

// and(le(t, +0), not(t = +0)): t is below zero or is -0.
Term *sign_minus(TermManager &m, Term *t, Term *pzero)
{
    // The two relations treat zeros differently. The floating-point comparison counts -0 and +0 as
    // equal, so both pass it; the term equality tells them apart, so only +0 is taken out again.
    // NaN fails the comparison and so is never sign-minus.
    return m.make_and(m.make_fp_le(t, pzero), m.make_not(m.make_equal(t, pzero)));
}

// Two zeros of opposite signs compare neither less nor greater, and the
// minimum or maximum of them is left open: either zero, a choice per
// operator, format and order of the operands. This is `rest` with the two
// cases of opposite zeros in front, tested by equalities with the zero
// constants only.
Term *open_zero_or(TermManager &m, const char *op, Term *x, Term *y, Term *pz, Term *rest)
{
    Term *mz = SmtLibTermParser::make_fp_zero(m, x->get_type(), true);
    // Both cases use term equality, since a floating-point comparison could not tell which operand
    // is the negative zero. They exclude each other, so the order in which they are wrapped around
    // `rest` does not change the value.
    Term *minus_plus = m.make_and(m.make_equal(x, mz), m.make_equal(y, pz));
    Term *plus_minus = m.make_and(m.make_equal(x, pz), m.make_equal(y, mz));
    Type *f = x->get_type();
    Term *r = rest;
    // When a case comes back as the constant false, for instance because an operand is known not
    // to be that zero, its branch and its open choice are left out.
    if (plus_minus != m.make_false()) {
        // The flag passed to make_fp_open_zero is true when x is the negative zero and false when
        // y is, which gives the two operand orders separate choices.
        r = m.make_term_ite(plus_minus, m.make_term_ite(m.make_fp_open_zero(op, false, f), mz, pz), r);
    }
    if (minus_plus != m.make_false()) {
        r = m.make_term_ite(minus_plus, m.make_term_ite(m.make_fp_open_zero(op, true, f), mz, pz), r);
    }
    return r;
}

enum class Sign { Minus, Positive, Negative, Abs, Min, Max };

template <Text Name, Sign S, unsigned N> class FpSign : public Base {
public:
    // The predicates and the operators that depend on a sign share the +0 constant made below. N
    // is 1 for the tests and the absolute value and 2 for minimum and maximum, so a[1] is read
    // only in those last two cases.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity(Name.value, N, a, true);
        Term *x = a[0];
        Term *pz = SmtLibTermParser::make_fp_zero(m, x->get_type(), false);
        switch (S) {
        case Sign::Minus:
            return sign_minus(m, x, pz);
        case Sign::Positive:
            // The equality admits +0 and keeps out -0, which a comparison alone could not do. NaN
            // satisfies neither side, so it is not positive, nor negative in the case below.
            return m.make_or(m.make_equal(x, pz), m.make_fp_lt(pz, x));
        case Sign::Negative: {
            Term *mz = SmtLibTermParser::make_fp_zero(m, x->get_type(), true);
            return m.make_or(m.make_equal(x, mz), m.make_fp_lt(x, mz));
        }
        case Sign::Abs:
            // Negates -0 as well as the values below zero. NaN is not sign-minus and is returned
            // as it stands.
            return m.make_term_ite(sign_minus(m, x, pz), m.make_fp_neg(x), x);
        case Sign::Min: {
            Term *y = a[1];
            // between operands that compare neither less nor greater: x when
            // it is sign-minus or y is NaN (the minimum of a NaN and a number
            // is the number), else y
            Term *take_x = m.make_or(sign_minus(m, x, pz), m.make_fp_isnan(y));
            // For min(NaN, 2) both comparisons fail, NaN is not sign-minus and 2 is not NaN, so y
            // = 2 is taken; for min(2, NaN) the NaN test on y takes x = 2.
            Term *inner = open_zero_or(m, Name.value, x, y, pz, m.make_term_ite(take_x, x, y));
            Term *mid = m.make_term_ite(m.make_fp_lt(y, x), y, inner);
            // The comparisons stand outside the zero cases, so an ordinary pair is settled by them
            // and `inner` counts only for equal operands, zeros and NaN.
            return m.make_term_ite(m.make_fp_lt(x, y), x, mid);
        }
        case Sign::Max: {
            Term *y = a[1];
            // likewise: y when x is NaN, or sign-minus while y is a number
            Term *take_y = m.make_or(m.make_fp_isnan(x),
                                     m.make_and(sign_minus(m, x, pz), m.make_not(m.make_fp_isnan(y))));
            // The number test on y matters for max(-1, NaN): x is sign-minus, but taking y would
            // return the NaN, so x = -1 is kept. For max(NaN, 2) the first disjunct takes y = 2.
            Term *inner = open_zero_or(m, Name.value, x, y, pz, m.make_term_ite(take_y, y, x));
            Term *mid = m.make_term_ite(m.make_fp_lt(x, y), y, inner);
            return m.make_term_ite(m.make_fp_lt(y, x), x, mid);
        }
        }
        return nullptr;
    }
};

using FpIsSignMinusHandler = FpSign<"fp.isSignMinus", Sign::Minus, 1>;
using FpIsPositiveHandler = FpSign<"fp.isPositive", Sign::Positive, 1>;
using FpIsNegativeHandler = FpSign<"fp.isNegative", Sign::Negative, 1>;
using FpAbsHandler = FpSign<"fp.abs", Sign::Abs, 1>;
using FpMinHandler = FpSign<"fp.min", Sign::Min, 2>;
using FpMaxHandler = FpSign<"fp.max", Sign::Max, 2>;

enum class Special { NaN, PInf, MInf, PZero, MZero };

template <Text Name, Special K> class FpSpecial : public Base {
public:
    // These constants take no arguments; the format comes from the two indices, as in (_ NaN 8
    // 24).
    Term *apply_indexed(TermManager &m, const std::string &, Type *, const NumberList &idx,
                        const TermList &a) override
    {
        check_arity(Name.value, 0, a, true);
        check_index_arity(Name.value, 2, idx);
        // The format is checked on the signed indices, before they are cast to unsigned and one is
        // subtracted from sb.
        SmtLibTermParser::check_fp_format(Name.value, get_index_value(Name.value, idx, 0),
                                          get_index_value(Name.value, idx, 1));
        auto eb = static_cast<unsigned>(get_index_value(Name.value, idx, 0));
        auto sb = static_cast<unsigned>(get_index_value(Name.value, idx, 1));
        switch (K) {
        case Special::NaN:
            // SMT-LIB counts the hidden bit in the significand width and the term manager's calls
            // do not, hence sb - 1 here and in the conversions below: (_ NaN 8 24) is built with 8
            // and 23.
            return m.make_fp_nan(eb, sb - 1);
        case Special::PInf:
            return m.make_fp_plus_inf(eb, sb - 1);
        case Special::MInf:
            return m.make_fp_minus_inf(eb, sb - 1);
        case Special::PZero:
            return m.make_fp_number(Number(0L), eb, sb - 1);
        case Special::MZero:
            // make_fp_number takes the bit pattern. Negative zero is the sign bit alone, the top
            // one of eb + sb bits: for 8 and 24 that is 2^31.
            return m.make_fp_number(Number::power_of_two(eb + sb - 1), eb, sb - 1);
        }
        return nullptr;
    }
};

using FpNaNHandler = FpSpecial<"NaN", Special::NaN>;
using FpPInfHandler = FpSpecial<"+oo", Special::PInf>;
using FpMInfHandler = FpSpecial<"-oo", Special::MInf>;
using FpPZeroHandler = FpSpecial<"+zero", Special::PZero>;
using FpMZeroHandler = FpSpecial<"-zero", Special::MZero>;

class ToFpHandler : public Base {
public:
    // One name covers several conversions, told apart by the number and sorts of the arguments. No
    // single arity fits them, so there is no check_arity call and anything unmatched falls through
    // to the error at the end.
    Term *apply_indexed(TermManager &m, const std::string &, Type *, const NumberList &idx,
                        const TermList &a) override
    {
        check_index_arity("to_fp", 2, idx);
        SmtLibTermParser::check_fp_format("to_fp", get_index_value("to_fp", idx, 0), get_index_value("to_fp", idx, 1));
        auto eb = static_cast<unsigned>(get_index_value("to_fp", idx, 0));
        auto sb = static_cast<unsigned>(get_index_value("to_fp", idx, 1));
        // A lone word is reinterpreted bit by bit as a float; nothing is rounded, so no rounding
        // mode is given.
        if (a.size() == 1 && m.is_bv_type(a[0]->get_type())) {
            return m.make_fp_from_ieeebv(eb, sb - 1, a[0]);
        }
        if (a.size() == 2 && a[0]->get_type() == m.get_fprounding_type()) {
            Term *u = a[1];
            Type *ut = u->get_type();
            if (m.is_fp_type(ut)) {
                return m.make_fp_cast(eb, sb - 1, a[0], u);
            }
            // Reals are converted only when they are numerals, since the value must be known to be
            // rounded here. The rounding mode may be any term of its sort.
            if (m.is_subtype(ut, m.get_real_type())) {
                Number v;
                if (!m.term_is_number(u->decl, &v)) {
                    SmtLibTermParser::raise_error("ERROR: fprat argument 2 must be a positive rational literal (" +
                                                  term_repr_short(u) + " given)");
                }
                return m.make_fp_rat_number(v, eb, sb - 1, a[0]);
            }
            // A word after a rounding mode is read as a signed integer; the unsigned reading has
            // an operator of its own, to_fp_unsigned.
            if (m.is_bv_type(ut)) {
                return m.make_fp_from_sbv(eb, sb - 1, a[0], u);
            }
        }
        // Nothing is returned after this call: raise_error ends the function by throwing.
        SmtLibTermParser::raise_error("wrong arguments for to_fp");
    }
};

class ToFpUnsignedHandler : public Base {
public:
    // Takes a rounding mode and a word and reads the word as unsigned, so 8 bits of ones convert
    // to 255, where to_fp gives -1.
    Term *apply_indexed(TermManager &m, const std::string &, Type *, const NumberList &idx,
                        const TermList &a) override
    {
        check_index_arity("to_fp_unsigned", 2, idx);
        SmtLibTermParser::check_fp_format("to_fp_unsigned", get_index_value("to_fp_unsigned", idx, 0),
                                          get_index_value("to_fp_unsigned", idx, 1));
        auto eb = static_cast<unsigned>(get_index_value("to_fp_unsigned", idx, 0));
        auto sb = static_cast<unsigned>(get_index_value("to_fp_unsigned", idx, 1));
        check_arity("to_fp_unsigned", 2, a, true);
        return m.make_fp_from_ubv(eb, sb - 1, a[0], a[1]);
    }
};

// ---- conversions of floats to words ----
// The word is the rounded integer where that integer fits the word's range;
// elsewhere (NaN, infinities, integers out of range) the value is open, a
// word that a model chooses as a function of the arguments. The range test
// compares x with floats of its format next to the range's ends: the integer
// that mode rounds x to lies in [lo, hi] exactly when x lies between two
// rationals chosen by the mode, each end open or closed.

// x >= c (or x > c when strict), c a rational, x a float of format (e, s).
Term *at_least(TermManager &m, Term *x, const Number &c, bool strict, unsigned e, unsigned s)
{
    // The bound c need not be a float of the format, so it is replaced by its neighbours: `up` is
    // the least float not below c, `down` the greatest not above it. If the floats around 9 are 8
    // and 10, both x >= 9 and x > 9 mean x >= 10. Zero is made directly and shared by both, so
    // they count as one.
    Term *zero = m.make_fp_number(Number(0L), e, s);
    Term *up = c.is_zero() ? zero : m.make_fp_rat_number(c, e, s, m.make_round_toward_positive());
    Term *down = c.is_zero() ? zero : m.make_fp_rat_number(c, e, s, m.make_round_toward_negative());
    // Strictness matters only when c is itself a float, which shows as both roundings giving the
    // same term. NaN fails either comparison, so it is never in range.
    return strict && up == down ? m.make_fp_lt(up, x) : m.make_fp_le(up, x);
}

// x <= c (or x < c when strict).
Term *at_most(TermManager &m, Term *x, const Number &c, bool strict, unsigned e, unsigned s)
{
    // The mirror image of at_least, comparing with the neighbour below: with floats 8 and 10
    // around 9, both x <= 9 and x < 9 mean x <= 8.
    Term *zero = m.make_fp_number(Number(0L), e, s);
    Term *down = c.is_zero() ? zero : m.make_fp_rat_number(c, e, s, m.make_round_toward_negative());
    Term *up = c.is_zero() ? zero : m.make_fp_rat_number(c, e, s, m.make_round_toward_positive());
    return strict && up == down ? m.make_fp_lt(x, down) : m.make_fp_le(x, down);
}

// Asked about the ends of the range, which are integers; it settles ties under round-to-even.
bool is_even(const Number &n) { return !n.test_bit(0); }

// Whether the rounding mode of code `mode` takes x to an integer in [lo, hi]
// (lo <= 0 <= hi).
Term *rounds_into(TermManager &m, int mode, Term *x, const Number &lo, const Number &hi, unsigned e, unsigned s)
{
    // The half is an exact rational, so lo - 1/2 and hi + 1/2 are exact too; rounding to the float
    // format happens only in at_least and at_most.
    Number half(1L);
    half /= Number(2L);
    Number lo_half = lo, hi_half = hi;
    lo_half -= half;
    hi_half += half;
    Term *low = nullptr, *high = nullptr;
    switch (mode) {
    case 0: // nearest, ties to even: a tie at an end rounds into the range when that end is even
        // For the unsigned 8-bit range 0 to 255, -0.5 goes to 0, which is even, so the lower end
        // is closed; 255.5 goes to 256, so the upper end is open.
        low = at_least(m, x, lo_half, !is_even(lo), e, s);
        high = at_most(m, x, hi_half, !is_even(hi), e, s);
        break;
    case 1: // toward zero
        // Truncation pulls values toward the range from both sides: for 0 to 255, -0.9 gives 0 and
        // 255.9 gives 255, while -1 and 256 are out. Both ends are therefore open, one unit beyond
        // the range.
        low = at_least(m, x, lo - 1L, true, e, s);
        high = at_most(m, x, Number::add_int(hi, 1), true, e, s);
        break;
    case 2: // toward +infinity
        // Rounding up takes -0.9 to 0 but 255.1 to 256, so the lower end lies one unit out and
        // open, and the upper end is hi itself.
        low = at_least(m, x, lo - 1L, true, e, s);
        high = at_most(m, x, hi, false, e, s);
        break;
    case 3: // toward -infinity
        // Rounding down is the converse: -0.1 goes to -1 and is out, 255.9 goes to 255 and is in.
        low = at_least(m, x, lo, false, e, s);
        high = at_most(m, x, Number::add_int(hi, 1), true, e, s);
        break;
    default: // nearest, ties away from zero: a tie beyond an end leaves the range
        // For 0 to 255, -0.5 goes to -1 and 255.5 to 256, so both half-way points are excluded
        // whatever the parity of the ends.
        low = at_least(m, x, lo_half, true, e, s);
        high = at_most(m, x, hi_half, true, e, s);
        break;
    }
    return m.make_and(low, high);
}

// The range test under the rounding-mode term rm, a constant or not.
Term *rounds_into(TermManager &m, Term *rm, Term *x, const Number &lo, const Number &hi)
{
    unsigned e = 0, s = 0;
    // s comes back in the term manager's own count, without the hidden bit, and so goes to
    // make_fp_number with no subtraction.
    if (!m.is_fp_type(x->get_type(), &e, &s)) {
        return m.make_false(); // the conversion itself reports the type error
    }
    // A negative code means the rounding mode is not one of the constants, and the test must then
    // cover each mode it may take.
    const int code = m.rounding_code(rm->decl);
    if (code >= 0) {
        return rounds_into(m, code, x, lo, hi, e, s);
    }
    // The position in this array is the mode code that the switch in the other rounds_into tests,
    // so the two orders have to change together.
    Term *modes[5] = {m.make_round_nearest_even(), m.make_round_toward_zero(), m.make_round_toward_positive(),
                      m.make_round_toward_negative(), m.make_round_nearest_away()};
    Term *any = m.make_false();
    // Builds a disjunction of "rm is mode k and x fits under mode k". The modes are distinct, so
    // the disjunct of the mode rm has in a model decides alone.
    for (int k = 4; k >= 0; --k) {
        any = m.make_or(m.make_and(m.make_equal(rm, modes[k]), rounds_into(m, k, x, lo, hi, e, s)), any);
    }
    return any;
}

template <Text Name, bool Unsigned> class FpToBv : public Base {
public:
    // Builds the exact conversion, a test of whether its result fits, and an open word for when it
    // does not, joined by an if-then-else. The test is simplified away when it is constant.
    Term *apply_indexed(TermManager &m, const std::string &, Type *, const NumberList &idx,
                        const TermList &a) override
    {
        check_arity(Name.value, 2, a, true);
        check_index_arity(Name.value, 1, idx);
        unsigned w = SmtLibTermParser::word_width(Name.value, get_index_value(Name.value, idx, 0));
        Term *exact = nullptr;
        // For w = 8 the range is 0 to 255 unsigned; signed it is -128 to 127, with lo lowered in
        // the branch below.
        Number lo(0L), hi = Number::power_of_two(Unsigned ? w : w - 1);
        hi -= 1L;
        if (!Unsigned) {
            // The conversion is built before the range test, since rounds_into answers false on an
            // argument that is not a float and leaves the type error to this call.
            exact = m.make_fp_to_bv(w, a[0], a[1]);
            lo -= Number::power_of_two(w - 1);
        } else {
            // The conversion to a word is signed, so an unsigned result needs one more bit: 200
            // does not fit 8 signed bits, but in 9 it is 0 1100 1000, whose low 8 bits are the
            // answer.
            exact = m.make_bv_extract(w - 1, 0, m.make_fp_to_bv(w + 1, a[0], a[1]));
        }
        Term *fits = rounds_into(m, a[0], a[1], lo, hi);
        if (fits == m.make_true()) {
            return exact;
        }
        // The open word is made only when the test is not constantly true, and it depends on the
        // operator, the width and both arguments, so equal conversions get equal values.
        Term *open = m.make_fp_open_word(Name.value, w, a[0], a[1]);
        return fits == m.make_false() ? open : m.make_term_ite(fits, exact, open);
    }
};

using FpToSBvHandler = FpToBv<"fp.to_sbv", false>;
using FpToUBvHandler = FpToBv<"fp.to_ubv", true>;

class FpNumHandler : public Base {
public:
    // Joins a sign, an exponent and a fraction, given as bit-vector numerals, into one bit
    // pattern. For widths 1, 5 and 10 with the values 1, 15 and 512 this is 15 * 1024 + 512 =
    // 15872, plus 2^15 for the sign: 48640, which is -1.5.
    Term *apply(TermManager &m, const std::string &, Type *, const TermList &a) override
    {
        check_arity("fp", 3, a, true);
        unsigned w[3] = {0, 0, 0};
        Number v[3];
        for (unsigned p = 0; p < 3; ++p) {
            // Each field must be a word and a numeral: the widths give the format and the values
            // are added up as numbers. The argument number in the message counts from 1.
            if (!m.is_bv_type(a[p]->get_type(), &w[p]) || !m.term_is_number(a[p]->decl, &v[p])) {
                throw Exception("ERROR: fp argument " + std::to_string(p + 1) + " must be a bit-vector number (" +
                                term_repr_short(a[p]) + " given)");
            }
        }
        if (w[0] != 1) {
            SmtLibTermParser::raise_error("ERROR: fp argument 1 must have width 1");
        }
        Number bits = v[1];
        bits *= Number::power_of_two(w[2]);
        bits += v[2];
        if (!v[0].is_zero()) {
            bits += Number::power_of_two(w[1] + w[2]);
        }
        // The third field holds the fraction without the hidden bit, so its width is passed on as
        // it is, unlike the sb - 1 of the indexed operators.
        return m.make_fp_number(bits, w[1], w[2]);
    }
};

} // namespace

// Fills the operator table for one dialect. Where both dialects know a name but differ in its
// meaning or arity, as with "ite", "-" and "=", the flag picks the handler class.
void SmtLibTermParser::register_handlers(bool smtlib1)
{
    add_handler("and", new AndHandler);
    add_handler("or", new OrHandler);
    add_handler("not", new NotHandler);
    // SMT-LIB 1 keeps formulas and terms apart with two names for the choice; SMT-LIB 2 has one,
    // whose handler looks at the sort.
    if (smtlib1) {
        add_handler("implies", new ImpliesHandler);
        add_handler("iff", new IffHandler);
        add_handler("if_then_else", new BoolIteHandler);
        add_handler("ite", new TermIteHandler);
    } else {
        add_handler("=>", new ImpliesHandler);
        add_handler("ite", new IteHandler);
    }
    add_handler("+", new PlusHandler);
    add_handler("*", new TimesHandler);
    add_handler("to_int", new ToIntHandler);
    add_handler("to_real", new ToRealHandler);
    add_handler("~", new NegateHandler);
    // Only the SMT-LIB 2 handler accepts a single argument; "~" is registered for both dialects.
    if (smtlib1) {
        add_handler("-", new MinusHandler);
    } else {
        add_handler("-", new MinusNegateHandler);
    }
    add_handler("/", new DivideHandler);
    if (!smtlib1) {
        add_handler("div", new IntDivHandler);
        add_handler("mod", new ModHandler);
        add_handler("abs", new AbsHandler);
    }
    add_handler("<", new LtHandler);
    add_handler("<=", new LeqHandler);
    add_handler(">", new GtHandler);
    add_handler(">=", new GeqHandler);
    // In SMT-LIB 1 equivalence has its own name, iff, so "=" there always builds an equality.
    if (smtlib1) {
        add_handler("=", new EqualityHandler);
    } else {
        add_handler("=", new EqIffHandler);
    }
    add_handler("distinct", new DistinctHandler);
    add_handler("xor", new XorHandler);
    add_handler("nand", new NandHandler);
    add_handler("divisible", new DivisibleHandler);
    add_handler("is_int", new IsIntHandler);
    if (smtlib1) {
        add_handler("IsInt", new IsIntHandler);
    }
    add_handler("extract", new BVExtractHandler);
    add_handler("concat", new BVConcatHandler);
    add_handler("bvnot", new BVNotHandler);
    add_handler("bvand", new BVAndHandler);
    add_handler("bvor", new BVOrHandler);
    add_handler("bvnand", new BVNandHandler);
    add_handler("bvnor", new BVNorHandler);
    add_handler("bvxor", new BVXorHandler);
    add_handler("bvxnor", new BVXnorHandler);
    add_handler("bvneg", new BVNegHandler);
    add_handler("bvadd", new BVAddHandler);
    add_handler("bvsub", new BVSubHandler);
    add_handler("bvmul", new BVMulHandler);
    add_handler("bvudiv", new BVUdivHandler);
    add_handler("bvsdiv", new BVSdivHandler);
    add_handler("bvurem", new BVUremHandler);
    add_handler("bvsrem", new BVSremHandler);
    add_handler("bvsmod", new BVSmodHandler);
    add_handler("bvshl", new BVLshlHandler);
    add_handler("bvlshr", new BVLshrHandler);
    add_handler("bvashr", new BVAshrHandler);
    add_handler("bvult", new BVUltHandler);
    add_handler("bvule", new BVUleHandler);
    add_handler("bvslt", new BVSltHandler);
    add_handler("bvsle", new BVSleHandler);
    add_handler("bvugt", new BVUgtHandler);
    add_handler("bvuge", new BVUgeHandler);
    add_handler("bvsgt", new BVSgtHandler);
    add_handler("bvsge", new BVSgeHandler);
    add_handler("repeat", new BVRepeatHandler);
    add_handler("zero_extend", new BVZeroExtendHandler);
    add_handler("sign_extend", new BVSignExtendHandler);
    add_handler("rotate_left", new BVRotateLeftHandler);
    add_handler("rotate_right", new BVRotateRightHandler);
    add_handler("bvcomp", new BVCompHandler);
    add_handler("bvredor", new BVRedOrHandler);
    add_handler("bvredand", new BVRedAndHandler);
    add_handler("select", new ArrayReadHandler);
    add_handler("store", new ArrayWriteHandler);
    // Everything below is for SMT-LIB 2 alone, the floating-point operators included; an operator
    // meant for both dialects has to be added above this return.
    if (smtlib1) {
        return;
    }
    add_handler("bvnego", new BVNegoHandler);
    add_handler("bvuaddo", new BVUaddoHandler);
    add_handler("bvsaddo", new BVSaddoHandler);
    add_handler("bvumulo", new BVUmuloHandler);
    add_handler("bvsmulo", new BVSmuloHandler);
    add_handler("bvusubo", new BVUsuboHandler);
    add_handler("bvssubo", new BVSsuboHandler);
    add_handler("bvsdivo", new BVSdivoHandler);
    add_handler("const", new ArrayConstHandler);
    add_handler("fp.add", new FpAddHandler);
    add_handler("fp.sub", new FpSubHandler);
    add_handler("fp.mul", new FpMulHandler);
    add_handler("fp.div", new FpDivHandler);
    add_handler("fp.neg", new FpNegHandler);
    add_handler("fp.eq", new FpEqHandler);
    add_handler("fp.lt", new FpLtHandler);
    add_handler("fp.leq", new FpLeHandler);
    add_handler("fp.gt", new FpGtHandler);
    add_handler("fp.geq", new FpGeHandler);
    add_handler("fp", new FpNumHandler);
    add_handler("NaN", new FpNaNHandler);
    add_handler("+oo", new FpPInfHandler);
    add_handler("-oo", new FpMInfHandler);
    add_handler("+zero", new FpPZeroHandler);
    add_handler("-zero", new FpMZeroHandler);
    add_handler("to_fp", new ToFpHandler);
    add_handler("to_fp_unsigned", new ToFpUnsignedHandler);
    add_handler("fp.to_sbv", new FpToSBvHandler);
    add_handler("fp.to_ubv", new FpToUBvHandler);
    add_handler("fp.isNaN", new FpIsNaNHandler);
    add_handler("fp.isInfinite", new FpIsInfHandler);
    add_handler("fp.isZero", new FpIsZeroHandler);
    add_handler("fp.isSubnormal", new FpIsSubnormalHandler);
    add_handler("fp.isNormal", new FpIsNormalHandler);
    add_handler("fp.isSignMinus", new FpIsSignMinusHandler);
    add_handler("fp.abs", new FpAbsHandler);
    add_handler("fp.min", new FpMinHandler);
    add_handler("fp.max", new FpMaxHandler);
    add_handler("fp.isPositive", new FpIsPositiveHandler);
    add_handler("fp.isNegative", new FpIsNegativeHandler);
    add_handler("to_bv", new IntToBvHandler);
    add_handler("ubv_to_int", new IntFromUBvHandler);
    add_handler("sbv_to_int", new IntFromSBvHandler);
}

} // namespace qsol
