// Division and remainder under orderings and equalities: problems drawn
// from every division operator (bvudiv, bvurem, bvsdiv, bvsrem, bvsmod),
// operand order, relation, side condition on the divisor and width (8 to 64
// bits) are answered alike by the eager solver, the lazy solver and the
// interpolating configuration, each within a small budget of steps; at 8
// bits the answer is also checked against every pair of values. Without the
// bounds the divider states as facts (a remainder below a nonzero divisor,
// neither result of a nonzero divisor above the dividend), the lazy roads enumerate values and
// spend the budget from 16 bits on.
#include <gtest/gtest.h>

#include "smt/env/ConfigurationSetter.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"

#include <cstdint>
#include <random>
#include <string>

namespace {

using namespace qsol;

const char *const kOperators[] = {"bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvsmod"};
const char *const kRelations[] = {"=",     "distinct", "bvult", "bvule", "bvugt",
                                  "bvuge", "bvslt",    "bvsle", "bvsgt", "bvsge"};
const char *const kConditions[] = {"", "(distinct x ZERO)", "(bvsgt x ZERO)", "(bvslt x ZERO)", "(bvugt y x)"};

// One drawn problem: REL(op(p, q), r) or its mirror, maybe negated, under a
// side condition; p, q are x and y in some order, r one of x, y.
struct Problem {
    unsigned op, rel, cond, width;
    bool swap_operands, mirror, negate;
    bool r_is_x;

    std::string numeral(std::uint64_t v) const
    {
        return "(_ bv" + std::to_string(v) + " " + std::to_string(width) + ")";
    }

    std::string script() const
    {
        std::string w = std::to_string(width);
        std::string s =
            "(set-logic QF_BV)(declare-fun x () (_ BitVec " + w + "))(declare-fun y () (_ BitVec " + w + "))";
        std::string c = kConditions[cond];
        if (!c.empty()) {
            std::size_t at = c.find("ZERO");
            if (at != std::string::npos) {
                c.replace(at, 4, numeral(0));
            }
            s += "(assert " + c + ")";
        }
        std::string t = std::string("(") + kOperators[op] + (swap_operands ? " x y)" : " y x)");
        std::string r = r_is_x ? "x" : "y";
        std::string atom = std::string("(") + kRelations[rel] + " " + (mirror ? r + " " + t : t + " " + r) + ")";
        s += "(assert " + (negate ? "(not " + atom + ")" : atom) + ")(check-sat)";
        return s;
    }
};

// SMT-LIB semantics of the operators and relations over words of w <= 8 bits.
struct Words {
    unsigned w;
    std::uint32_t mask() const { return (1u << w) - 1; }
    std::int32_t sgn(std::uint32_t v) const
    {
        return (v >> (w - 1)) & 1 ? static_cast<std::int32_t>(v) - (1 << w) : static_cast<std::int32_t>(v);
    }
    std::uint32_t neg(std::uint32_t v) const { return (0u - v) & mask(); }
    std::uint32_t abs(std::uint32_t v) const { return (v >> (w - 1)) & 1 ? neg(v) : v; }
    std::uint32_t udiv(std::uint32_t a, std::uint32_t b) const { return b == 0 ? mask() : a / b; }
    std::uint32_t urem(std::uint32_t a, std::uint32_t b) const { return b == 0 ? a : a % b; }
    bool negative(std::uint32_t v) const { return (v >> (w - 1)) & 1; }

    std::uint32_t apply(unsigned op, std::uint32_t a, std::uint32_t b) const
    {
        switch (op) {
        case 0:
            return udiv(a, b);
        case 1:
            return urem(a, b);
        case 2: {
            std::uint32_t q = udiv(abs(a), abs(b));
            return negative(a) != negative(b) ? neg(q) : q;
        }
        case 3: {
            std::uint32_t r = urem(abs(a), abs(b));
            return negative(a) ? neg(r) : r;
        }
        default: {
            std::uint32_t u = urem(abs(a), abs(b));
            if (u == 0) {
                return 0;
            }
            if (!negative(a) && !negative(b)) {
                return u;
            }
            if (negative(a) && !negative(b)) {
                return (neg(u) + b) & mask();
            }
            if (!negative(a) && negative(b)) {
                return (u + b) & mask();
            }
            return neg(u);
        }
        }
    }

    bool relate(unsigned rel, std::uint32_t a, std::uint32_t b) const
    {
        switch (rel) {
        case 0:
            return a == b;
        case 1:
            return a != b;
        case 2:
            return a < b;
        case 3:
            return a <= b;
        case 4:
            return a > b;
        case 5:
            return a >= b;
        case 6:
            return sgn(a) < sgn(b);
        case 7:
            return sgn(a) <= sgn(b);
        case 8:
            return sgn(a) > sgn(b);
        default:
            return sgn(a) >= sgn(b);
        }
    }

    bool condition(unsigned cond, std::uint32_t x, std::uint32_t y) const
    {
        switch (cond) {
        case 0:
            return true;
        case 1:
            return x != 0;
        case 2:
            return sgn(x) > 0;
        case 3:
            return sgn(x) < 0;
        default:
            return y > x;
        }
    }
};

std::string brute_force(const Problem &p)
{
    Words s{p.width};
    for (std::uint32_t x = 0; x <= s.mask(); ++x) {
        for (std::uint32_t y = 0; y <= s.mask(); ++y) {
            if (!s.condition(p.cond, x, y)) {
                continue;
            }
            std::uint32_t t = p.swap_operands ? s.apply(p.op, x, y) : s.apply(p.op, y, x);
            std::uint32_t r = p.r_is_x ? x : y;
            bool holds = p.mirror ? s.relate(p.rel, r, t) : s.relate(p.rel, t, r);
            if (holds != p.negate) {
                return "sat\n";
            }
        }
    }
    return "unsat\n";
}

std::string solve(const std::string &script, const char *option, const char *value, long *steps)
{
    return qsol::testing::run_script_with(option, value, script, 3000, steps);
}

TEST(BvDivisionBounds, ConfigurationsAgreeWithinABudgetAtEveryWidth)
{
    std::mt19937 rng(113);
    auto pick = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
    struct Plan {
        unsigned width, draws;
    } plans[] = {{8, 60}, {16, 8}, {32, 8}, {64, 4}};
    for (const Plan &plan : plans) {
        for (unsigned k = 0; k < plan.draws; ++k) {
            Problem p{pick(5), pick(10), pick(5), plan.width, pick(2) == 0, pick(2) == 0, pick(3) == 0, pick(2) == 0};
            std::string script = p.script();
            std::string expected = plan.width == 8 ? brute_force(p) : "";
            for (const auto &[option, value] : qsol::testing::word_configurations) {
                long steps = 0;
                std::string answer = solve(script, option, value, &steps);
                if (expected.empty()) {
                    expected = answer; // the default configuration answers first
                    EXPECT_NE(answer, "unknown\n") << script << " " << steps << " steps";
                }
                EXPECT_EQ(answer, expected) << script << " [" << option << "] " << steps << " steps";
            }
        }
    }
}

// The problem of the lazy roads: a signed modulus against its divisor.
TEST(BvDivisionBounds, SignedModulusAgainstItsDivisorAt32Bits)
{
    const std::string decls = "(set-logic QF_BV)(declare-fun x () (_ BitVec 32))(declare-fun y () (_ BitVec 32))";
    const std::pair<const char *, const char *> cases[] = {
        {"(assert (bvsge x (bvsmod y x)))", "sat\n"},
        {"(assert (bvsgt x (_ bv0 32)))(assert (bvsge (bvsmod y x) x))", "unsat\n"},
        {"(assert (distinct x (_ bv0 32)))(assert (bvuge (bvurem y x) x))", "unsat\n"},
        {"(assert (distinct x (_ bv0 32)))(assert (bvugt (bvudiv y x) y))", "unsat\n"},
    };
    for (const auto &[option, value] : qsol::testing::word_configurations) {
        for (const auto &[assertions, answer] : cases) {
            long steps = 0;
            EXPECT_EQ(solve(decls + assertions + "(check-sat)", option, value, &steps), answer)
                << assertions << " [" << option << "] " << steps << " steps";
        }
    }
}

} // namespace
