#pragma once
// The word-level circuits of the bit-blasters, written once over a gate
// policy: the clause bit-blaster's gates make Tseitin variables and clauses,
// the graph bit-blaster's gates make and-inverter nodes. A policy G offers
//   using Bit; Bit t(); Bit f(); Bit neg(Bit); Bit and_(Bit, Bit);
//   Bit or_(Bit, Bit); Bit xor_(Bit, Bit); Bit ite(Bit, Bit, Bit);
//   void fact(Bit);
// and folds constants and equal or complementary inputs itself. A fact is a
// bit that the gates already force to be true: the policy may add it as a
// clause of its own, so that a search finds at once what the circuit only
// implies through many steps, or drop it.
//
// Circuits: ripple-carry addition (subtraction adds the complement with a
// carry in), shift-and-add multiplication (a constant operand adds only the
// shifted copies its one bits select), restoring division with one
// (n+1)-bit subtraction per quotient bit (division by zero then gives the
// all-ones quotient and the dividend as remainder, as the standard defines
// them; its bounds, a remainder below a nonzero divisor and neither result
// of a nonzero divisor above the dividend, are stated as facts: a search cannot learn them from
// the subtraction chain short of trying values), signed division and
// remainder over the magnitudes, unsigned
// comparison as a borrow chain (signed comparison flips the sign bits
// first), and logarithmic barrel shifters.
//
// A policy also has a `TerminationPoll poll` that its gates tick: a wide
// divider makes millions of gates, and the search's termination test (a
// time budget) must be able to stop it.
#include "smt/control/Callbacks.h"

#include <cstddef>
#include <vector>

namespace qsol::bv {

// Calls a termination test once every few thousand steps of a long loop
// (gates made, graph nodes converted to clauses); the test may throw
// TerminationTest::terminated.
class TerminationPoll {
public:
    void set(TerminationTest *test) { test_ = test; }
    void tick()
    {
        if (test_ && (++steps_ & 4095u) == 0) {
            test_->test();
        }
    }

private:
    TerminationTest *test_ = nullptr;
    unsigned steps_ = 0;
};

template <class G> class WordCircuits {
public:
    using Bit = typename G::Bit;
    using Word = std::vector<Bit>;

    explicit WordCircuits(G &g) : g_(g) {}

    bool is_true(Bit b) const { return b == g_.t(); }
    bool is_false(Bit b) const { return b == g_.f(); }
    bool is_const(Bit b) const { return is_true(b) || is_false(b); }

    Word constant(std::size_t n, bool value) { return Word(n, value ? g_.t() : g_.f()); }

    Word bitwise_not(const Word &x)
    {
        Word r(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            r[i] = g_.neg(x[i]);
        }
        return r;
    }

    template <class Op> Word bitwise(const Word &x, const Word &y, Op op)
    {
        Word r(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            r[i] = op(x[i], y[i]);
        }
        return r;
    }
    Word bitwise_and(const Word &x, const Word &y)
    {
        return bitwise(x, y, [this](Bit a, Bit b) { return g_.and_(a, b); });
    }
    Word bitwise_or(const Word &x, const Word &y)
    {
        return bitwise(x, y, [this](Bit a, Bit b) { return g_.or_(a, b); });
    }
    Word bitwise_xor(const Word &x, const Word &y)
    {
        return bitwise(x, y, [this](Bit a, Bit b) { return g_.xor_(a, b); });
    }
    Word word_ite(Bit c, const Word &x, const Word &y)
    {
        return bitwise(x, y, [this, c](Bit a, Bit b) { return g_.ite(c, a, b); });
    }

    // x + y + carry_in over the width of x; the carry out into *carry_out.
    Word add(const Word &x, const Word &y, Bit carry_in, Bit *carry_out = nullptr)
    {
        Word r(x.size());
        Bit c = carry_in;
        for (std::size_t i = 0; i < x.size(); ++i) {
            Bit half = g_.xor_(x[i], y[i]);
            r[i] = g_.xor_(half, c);
            if (i + 1 < x.size() || carry_out) {
                c = g_.or_(g_.and_(x[i], y[i]), g_.and_(c, half));
            }
        }
        if (carry_out) {
            *carry_out = c;
        }
        return r;
    }
    Word negate(const Word &x) { return add(bitwise_not(x), constant(x.size(), false), g_.t()); }
    Word subtract(const Word &x, const Word &y) { return add(x, bitwise_not(y), g_.t()); }

    Word multiply(const Word &x0, const Word &y0)
    {
        // the operand with more constant bits selects the partial products
        const Word *x = &x0, *y = &y0;
        if (count_const(x0) > count_const(y0)) {
            std::swap(x, y);
        }
        const std::size_t n = x->size();
        Word acc = constant(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            Bit b = (*y)[i];
            if (is_false(b)) {
                continue;
            }
            Word partial = constant(n, false);
            for (std::size_t j = i; j < n; ++j) {
                partial[j] = g_.and_((*x)[j - i], b);
            }
            if (i == 0 || all_false(acc)) {
                acc = partial;
                continue;
            }
            // the low i bits of the partial product are zero: add only above
            Word hi_acc(acc.begin() + static_cast<std::ptrdiff_t>(i), acc.end());
            Word hi_part(partial.begin() + static_cast<std::ptrdiff_t>(i), partial.end());
            Word sum = add(hi_acc, hi_part, g_.f());
            std::copy(sum.begin(), sum.end(), acc.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return acc;
    }

    // Restoring division: quotient and remainder of unsigned x / y.
    void udivrem(const Word &x, const Word &y, Word &quotient, Word &remainder)
    {
        const std::size_t n = x.size();
        quotient.assign(n, g_.f());
        Word r = constant(n, false);
        Word ny = bitwise_not(y);
        ny.push_back(g_.t()); // the complement of y extended by a zero bit
        for (std::size_t k = n; k-- > 0;) {
            // rr = 2r + x[k], n + 1 bits
            Word rr(n + 1);
            rr[0] = x[k];
            for (std::size_t i = 0; i < n; ++i) {
                rr[i + 1] = r[i];
            }
            Bit no_borrow;
            Word diff = add(rr, ny, g_.t(), &no_borrow);
            quotient[k] = no_borrow;
            for (std::size_t i = 0; i < n; ++i) {
                r[i] = g_.ite(no_borrow, diff[i], rr[i]);
            }
        }
        remainder = r;
        if (n > 1) {
            Bit by_zero = equal(y, constant(n, false));
            g_.fact(g_.or_(by_zero, ult(r, y)));
            g_.fact(ule(r, x));
            g_.fact(g_.or_(by_zero, ule(quotient, x)));
        }
    }

    Word udiv(const Word &x, const Word &y)
    {
        Word q, r;
        udivrem(x, y, q, r);
        return q;
    }
    Word urem(const Word &x, const Word &y)
    {
        Word q, r;
        udivrem(x, y, q, r);
        return r;
    }
    Word abs_value(const Word &x) { return word_ite(x.back(), negate(x), x); }
    Word sdiv(const Word &x, const Word &y)
    {
        Word q = udiv(abs_value(x), abs_value(y));
        return word_ite(g_.xor_(x.back(), y.back()), negate(q), q);
    }
    Word srem(const Word &x, const Word &y)
    {
        Word r = urem(abs_value(x), abs_value(y));
        return word_ite(x.back(), negate(r), r);
    }

    // x < y, unsigned: a borrow chain from the low bit up.
    Bit ult(const Word &x, const Word &y)
    {
        Bit lt = g_.f();
        for (std::size_t i = 0; i < x.size(); ++i) {
            // below at this bit, or equal here and below under it
            lt = g_.ite(g_.xor_(x[i], y[i]), y[i], lt);
        }
        return lt;
    }
    Bit ule(const Word &x, const Word &y) { return g_.neg(ult(y, x)); }
    Bit slt(const Word &x, const Word &y) { return ult(flip_sign(x), flip_sign(y)); }
    Bit sle(const Word &x, const Word &y) { return g_.neg(slt(y, x)); }
    Bit equal(const Word &x, const Word &y)
    {
        Bit e = g_.t();
        for (std::size_t i = 0; i < x.size() && !is_false(e); ++i) {
            e = g_.and_(e, g_.neg(g_.xor_(x[i], y[i])));
        }
        return e;
    }

    // Barrel shifters: one stage per bit of the amount; a set amount bit of
    // weight n or more shifts everything out.
    Word shift_left(const Word &x, const Word &amount)
    {
        const std::size_t n = x.size();
        Word r = x;
        for (std::size_t i = 0; i < amount.size(); ++i) {
            Bit a = amount[i];
            if (is_false(a)) {
                continue;
            }
            const std::size_t s = i < 8 * sizeof(std::size_t) - 1 ? std::size_t(1) << i : n;
            Word next(n);
            for (std::size_t j = 0; j < n; ++j) {
                Bit moved = s < n && j >= s ? r[j - s] : g_.f();
                next[j] = g_.ite(a, moved, r[j]);
            }
            r = std::move(next);
        }
        return r;
    }
    Word shift_right(const Word &x, const Word &amount, bool arithmetic)
    {
        const std::size_t n = x.size();
        const Bit fill = arithmetic ? x.back() : g_.f();
        Word r = x;
        for (std::size_t i = 0; i < amount.size(); ++i) {
            Bit a = amount[i];
            if (is_false(a)) {
                continue;
            }
            const std::size_t s = i < 8 * sizeof(std::size_t) - 1 ? std::size_t(1) << i : n;
            Word next(n);
            for (std::size_t j = 0; j < n; ++j) {
                Bit moved = s < n && j + s < n ? r[j + s] : fill;
                next[j] = g_.ite(a, moved, r[j]);
            }
            r = std::move(next);
        }
        return r;
    }
    // Rotation by k (taken modulo the width, as the operator means it):
    // toward the top for left, toward bit 0 for right.
    Word rotate(const Word &x, unsigned long k, bool left)
    {
        const std::size_t n = x.size();
        Word r(n);
        if (n == 0) {
            return r;
        }
        const std::size_t s = static_cast<std::size_t>(k % n);
        for (std::size_t i = 0; i < n; ++i) {
            r[i] = left ? x[(i + n - s) % n] : x[(i + s) % n];
        }
        return r;
    }

private:
    Word flip_sign(const Word &x)
    {
        Word r = x;
        if (!r.empty()) {
            r.back() = g_.neg(r.back());
        }
        return r;
    }
    std::size_t count_const(const Word &x) const
    {
        std::size_t c = 0;
        for (Bit b : x) {
            c += is_const(b) ? 1 : 0;
        }
        return c;
    }
    bool all_false(const Word &x) const
    {
        for (Bit b : x) {
            if (!is_false(b)) {
                return false;
            }
        }
        return true;
    }

    G &g_;
};

} // namespace qsol::bv
