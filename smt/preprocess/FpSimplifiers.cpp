// Constant folding of the floating-point operators: applications whose value
// operands are numerals and whose rounding mode is one of the five constants
// are computed with IEEEFloat; the commutative addition, multiplication and
// equality order their value operands by increasing id. Besides, the
// identities that hold for every value of x under a constant rounding mode
// drop their neutral operand: x + -0, x - +0 and -0 - x (as -x) under every
// mode but rounding toward -infinity, x + +0, x - -0 and +0 - x (as -x) under
// that one, and x * 1, x / 1 (x * -1 and x / -1 as -x) under every mode.
#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/TermSimplifiers.h"
#include "smt/utils/IEEEFloat.h"

namespace qsol::termsimpl {

namespace {

// The format is read from f itself, so a value that has just been converted is packed in its
// target format. Widths e and s describe e + s + 1 bits in all, the extra one being the sign: e =
// 8 and s = 23 give 32.
Term *fp_term(TermManager &tm, const IEEEFloat &f)
{
    return tm.make_fp_number(f.get_bits(), f.exp_width(), f.sig_width());
}

// The rounding-mode code of a rounding-mode constant, or -1.
int rounding_code(TermManager &tm, const Term *rm) { return tm.rounding_code(rm->decl); }

} // namespace

// Computes x op y when the mode and both operands are constants. A null result means "not folded",
// either because something is symbolic or because op is none of the four operators, and the caller
// then goes on with the other rewrites.
Term *fold_fp_binary(SymbolTag op, TermManager &tm, unsigned e, unsigned s, Term *rm_term, Term *x, Term *y)
{
    int rm = rounding_code(tm, rm_term);
    Number bx, by;
    // The mode is tested first, as rounding_code gives -1 for a symbolic one. The numeral tests
    // also fill bx and by, which are read only after both have succeeded.
    if (rm < 0 || !is_numeral(tm, x, &bx) || !is_numeral(tm, y, &by)) {
        return nullptr;
    }
    IEEEFloat f = IEEEFloat::from_bits(bx, e, s), g = IEEEFloat::from_bits(by, e, s);
    // The operators below work in place: f is the left operand, carries the rounding mode and ends
    // up holding the result.
    f.set_rounding_mode(rm);
    switch (op) {
    case FP_ADD:
        f.add(g);
        break;
    case FP_SUB:
        f.sub(g);
        break;
    case FP_MUL:
        f.mul(g);
        break;
    case FP_DIV:
        f.div(g);
        break;
    default:
        return nullptr;
    }
    return fp_term(tm, f);
}

namespace {

// Simplifies the four rounded binary operators, whose arguments are the mode, x and y. Folding is
// tried first, then the neutral-operand identities, and last the ordering of the operands, so a
// reordered term is built only when nothing shorter was found.
class FpArith : public SimplFun {
public:
    FpArith(SymbolTag op, bool commutative) : op_(op), commutative_(commutative) {}
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *rm = args[0], *x = args[1], *y = args[2];
        unsigned e = 0, s = 0;
        tm.is_fp_format_decl(op_, d, &e, &s);
        if (Term *r = fold_fp_binary(op_, tm, e, s, rm, x, y)) {
            return r;
        }
        if (Term *r = identity(tm, e, s, rounding_code(tm, rm), x, y)) {
            return r;
        }
        // After this, x + y and y + x are built from the same argument list. Subtraction and
        // division are registered with commutative_ false, because swapping their operands would
        // change the value.
        if (commutative_ && y->id < x->id) {
            std::swap(x, y);
        }
        return tm.make_raw_term(d, {rm, x, y});
    }

private:
    // x op y when one operand is neutral for the mode (see the head of the file).
    Term *identity(TermManager &tm, unsigned e, unsigned s, int rm, Term *x, Term *y) const
    {
        // With a symbolic mode no zero can be dropped, since which zero is neutral depends on the
        // mode. The unit cases are skipped here as well.
        if (rm < 0) {
            return nullptr;
        }
        // the zero that leaves every addend as it is: -0, or +0 toward -infinity
        const bool neutral_negative = rm != IEEEFloat::RTN;
        // Decodes t into v when t is a numeral. On failure v keeps its default value, so it must
        // be read only together with the returned flag.
        auto constant = [&](Term *t, IEEEFloat &v) {
            Number bits;
            if (!is_numeral(tm, t, &bits)) {
                return false;
            }
            v = IEEEFloat::from_bits(bits, e, s);
            return true;
        };
        // The sign has to be compared separately because +0 and -0 are the same number, yet only
        // one of them is neutral.
        auto zero_of_sign = [](const IEEEFloat &v, bool negative) { return v.is_zero() && v.is_negative() == negative; };
        auto unit = [&](const IEEEFloat &v, long k) {
            // NaN, the infinities and zero are excluded before to_number is asked, so the exact
            // comparison with k sees only finite, non-zero values.
            return !v.is_nan() && !v.is_inf() && !v.is_zero() && v.to_number() == Number(k);
        };
        // the other operand, or its negation, of a product or quotient by
        // a constant c of value v that is 1 or -1
        auto by_unit = [&](TermManager &m, bool c, const IEEEFloat &v, Term *other) -> Term * {
            if (c && unit(v, 1)) {
                return other;
            }
            return c && unit(v, -1) ? m.make_fp_neg(other) : nullptr;
        };
        IEEEFloat vx, vy;
        // At most one of the two flags is true here: with a constant mode, two numerals were
        // already folded by fold_fp_binary.
        const bool cx = constant(x, vx), cy = constant(y, vy);
        switch (op_) {
        case FP_ADD:
            // Take x = +0. Rounding to nearest, +0 + -0 is +0, so -0 can go; toward -infinity the
            // same sum is -0, so there only +0 may be dropped.
            if (cy && zero_of_sign(vy, neutral_negative)) {
                return x;
            }
            if (cx && zero_of_sign(vx, neutral_negative)) {
                return y;
            }
            break;
        case FP_SUB:
            // x - c equals x + (-c), so the zero to look for has the opposite sign from the one in
            // an addition: +0 in every mode but RTN, and -0 in RTN.
            if (cy && zero_of_sign(vy, !neutral_negative)) {
                return x;
            }
            // A neutral zero on the left leaves 0 + (-y), hence the negation and the same sign
            // test as for addition.
            if (cx && zero_of_sign(vx, neutral_negative)) {
                return tm.make_fp_neg(y);
            }
            break;
        case FP_MUL:
            // A product may have its unit on either side; for the quotient below only the divisor
            // counts, as 1 / y is not y.
            if (Term *r = by_unit(tm, cy, vy, x)) {
                return r;
            }
            return by_unit(tm, cx, vx, y);
        case FP_DIV:
            return by_unit(tm, cy, vy, x);
        default:
            break;
        }
        return nullptr;
    }

    SymbolTag op_;
    bool commutative_;
};

// Folds or normalizes the comparisons, which take no rounding mode and give a Boolean. The format
// therefore comes from the type of x and not from the declaration.
class FpCompare : public SimplFun {
public:
    FpCompare(SymbolTag op) : op_(op) {}
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *x = args[0], *y = args[1];
        unsigned e = 0, s = 0;
        Number bx, by;
        if (tm.is_fp_type(x->get_type(), &e, &s) && is_numeral(tm, x, &bx) && is_numeral(tm, y, &by)) {
            IEEEFloat f = IEEEFloat::from_bits(bx, e, s), g = IEEEFloat::from_bits(by, e, s);
            // Whatever is neither FP_EQ nor FP_LT is evaluated as less-or-equal, so a new
            // comparison tag needs its own case here.
            bool r = op_ == FP_EQ ? f.equal(g) : (op_ == FP_LT ? f.less(g) : f.less_equal(g));
            return r ? tm.make_true() : tm.make_false();
        }
        // Equality alone is symmetric; exchanging the operands of an order comparison would
        // reverse it.
        if (op_ == FP_EQ && y->id < x->id) {
            std::swap(x, y);
        }
        return tm.make_raw_term(d, {x, y});
    }

private:
    SymbolTag op_;
};

// Unary operators of one value operand x (last argument), with an optional
// rounding mode first.
class FpUnary : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        std::vector<Term *> own(args.begin(), args.end());
        Number bits;
        // An operator without a mode argument gets 0 as a placeholder, which passes the test
        // below. A symbolic mode gives -1 and blocks the folding.
        int rm = own.size() == 2 ? rounding_code(tm, own[0]) : 0;
        if (rm >= 0 && is_numeral(tm, own.back(), &bits)) {
            if (Term *r = fold(tm, d, bits, rm)) {
                return r;
            }
        }
        return tm.make_raw_term(d, own);
    }

protected:
    // Gets the numeral's raw bits, not yet decoded, and the mode code. It may return null, in
    // which case simplify rebuilds the application.
    virtual Term *fold(TermManager &tm, Decl *d, const Number &bits, int rm) = 0;
};

// The body arrives through __VA_ARGS__ because its declarations contain commas, which the
// preprocessor would otherwise take as separators between macro arguments.
#define FP_UNARY(NAME, ...)                                                                                          \
    class NAME : public FpUnary {                                                                                      \
    protected:                                                                                                         \
        Term *fold(TermManager &tm, Decl *d, const Number &bits, [[maybe_unused]] int rm) override __VA_ARGS__             \
    };

// Each of the folds below first reads its widths from the declaration d, since the bits alone do
// not tell the format.
FP_UNARY(FpNegSimpl, {
    unsigned e = 0, s = 0;
    tm.is_fp_neg_decl(d, &e, &s);
    IEEEFloat f = IEEEFloat::from_bits(bits, e, s);
    f.negate();
    return fp_term(tm, f);
})
FP_UNARY(FpCastSimpl, {
    unsigned e1 = 0, s1 = 0, e2 = 0, s2 = 0;
    tm.is_fp_cast_decl(d, &e1, &s1, &e2, &s2);
    IEEEFloat f = IEEEFloat::from_bits(bits, e1, s1);
    f.set_rounding_mode(rm);
    f.convert(e2, s2);
    return fp_term(tm, f);
})
FP_UNARY(FpToBvSimpl, {
    unsigned e = 0, s = 0, w = 0;
    tm.is_fp_to_bv_decl(d, &e, &s, &w);
    IEEEFloat f = IEEEFloat::from_bits(bits, e, s);
    f.set_rounding_mode(rm);
    Number n = f.to_integer(w);
    return tm.make_bv_number(to_unsigned_bv_value(n, w), w);
})
FP_UNARY(FpFromSBvSimpl, {
    unsigned e = 0, s = 0, w = 0;
    tm.is_fp_from_sbv_decl(d, &w, &e, &s);
    Number n = bits;
    if (w > 0 && bits.test_bit(w - 1)) {
        // Reads the bit pattern as two's complement: for w = 8 the pattern 255 has bit 7 set and
        // becomes 255 - 256 = -1.
        n -= Number::power_of_two(w);
    }
    return fp_term(tm, IEEEFloat::from_number(n, e, s, rm));
})
FP_UNARY(FpFromUBvSimpl, {
    unsigned e = 0, s = 0, w = 0;
    tm.is_fp_from_ubv_decl(d, &w, &e, &s);
    return fp_term(tm, IEEEFloat::from_number(bits, e, s, rm));
})
FP_UNARY(FpAsIEEEBvSimpl, {
    unsigned e = 0, s = 0;
    tm.is_fp_as_ieeebv_decl(d, &e, &s);
    return tm.make_bv_number(bits, e + s + 1);
})
FP_UNARY(FpFromIEEEBvSimpl, {
    unsigned e = 0, s = 0;
    tm.is_fp_from_ieeebv_decl(d, &e, &s);
    return tm.make_fp_number(bits, e, s);
})

class FpClassify : public FpUnary {
public:
    // One class serves the four classification predicates; op_ selects the test, and any tag other
    // than the three compared in fold means "subnormal".
    FpClassify(SymbolTag op) : op_(op) {}

protected:
    Term *fold(TermManager &tm, Decl *d, const Number &bits, int) override
    {
        unsigned e = 0, s = 0;
        tm.is_fp_format_decl(op_, d, &e, &s);
        IEEEFloat f = IEEEFloat::from_bits(bits, e, s);
        bool r = op_ == FP_ISNAN ? f.is_nan()
                                 : (op_ == FP_ISINF ? f.is_inf() : (op_ == FP_ISZERO ? f.is_zero() : f.is_subnormal()));
        return r ? tm.make_true() : tm.make_false();
    }

private:
    SymbolTag op_;
};

#undef FP_UNARY

} // namespace

// The tag appears twice for the operators that share a class: as the key and as the constructor
// argument. The two must agree, because the object decodes the declaration and picks the operation
// by its own op_.
void register_fp_simplifiers(TermManager &, StdTermSimplifier &simp)
{
    simp.register_simpl_fun(FP_ADD, new FpArith(FP_ADD, true));
    simp.register_simpl_fun(FP_SUB, new FpArith(FP_SUB, false));
    simp.register_simpl_fun(FP_MUL, new FpArith(FP_MUL, true));
    simp.register_simpl_fun(FP_DIV, new FpArith(FP_DIV, false));
    simp.register_simpl_fun(FP_NEG, new FpNegSimpl);
    simp.register_simpl_fun(FP_CAST, new FpCastSimpl);
    simp.register_simpl_fun(FP_EQ, new FpCompare(FP_EQ));
    simp.register_simpl_fun(FP_LT, new FpCompare(FP_LT));
    simp.register_simpl_fun(FP_LE, new FpCompare(FP_LE));
    simp.register_simpl_fun(FP_TO_BV, new FpToBvSimpl);
    simp.register_simpl_fun(FP_FROM_SBV, new FpFromSBvSimpl);
    simp.register_simpl_fun(FP_FROM_UBV, new FpFromUBvSimpl);
    simp.register_simpl_fun(FP_AS_IEEEBV, new FpAsIEEEBvSimpl);
    simp.register_simpl_fun(FP_FROM_IEEEBV, new FpFromIEEEBvSimpl);
    simp.register_simpl_fun(FP_ISNAN, new FpClassify(FP_ISNAN));
    simp.register_simpl_fun(FP_ISINF, new FpClassify(FP_ISINF));
    simp.register_simpl_fun(FP_ISZERO, new FpClassify(FP_ISZERO));
    simp.register_simpl_fun(FP_ISSUBNORMAL, new FpClassify(FP_ISSUBNORMAL));
}

} // namespace qsol::termsimpl
