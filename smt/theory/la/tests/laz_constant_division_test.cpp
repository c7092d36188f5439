// Integer division, remainder, absolute value, floors and integrality tests
// by constants small and large (up to 2^40), with rationals tied to the
// integers by equalities, asserted and assumed, with and without
// interpolation. Drawn scripts whose integers range over a small box take
// their answers from enumerating the box; open ones hold at a point drawn
// first. Both are answers found without the solver.
// A search that stops on its step budget answers unknown, which fails as a
// wrong answer: the faults of this class were searches that went on
// branching without end.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "smt/tests/script_run.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/utils/Number.h"

using namespace qsol;

namespace {

constexpr long kBox = 3;
constexpr int kInts = 3, kReals = 2, kBools = 2;
const long kDivisors[] = {2, 3, 7, 10007, 1000003, 1000000000039L};

// The values of one point of the box: integers, then the rationals their
// definitions give, then the Booleans.
struct Point {
    Number ints[kInts], reals[kReals];
    bool bools[kBools] = {};
};

// A drawn term with its text and its value at a point.
struct Expr {
    enum Op {
        Int,
        Real,
        Bool,
        Num,
        Add,
        Sub,
        Scale,
        Div,
        Mod,
        Abs,
        ToInt,
        ToReal,
        RealDiv,
        Ite,
        Le,
        Lt,
        Eq,
        Distinct,
        IsInt,
        Not,
        And,
        Or,
        Implies
    } op;
    long k = 0; // the variable, numeral, factor or divisor
    std::vector<std::shared_ptr<Expr>> args;

    std::string text() const
    {
        const auto arg = [this](std::size_t i) { return args[i]->text(); };
        const auto numeral = [](long v, bool real) {
            const std::string digits = std::to_string(v < 0 ? -v : v) + (real ? ".0" : "");
            return v < 0 ? "(- " + digits + ")" : digits;
        };
        switch (op) {
        case Int:
            return "i" + std::to_string(k);
        case Real:
            return "q" + std::to_string(k);
        case Bool:
            return "p" + std::to_string(k);
        case Num:
            return numeral(k, false);
        case Add:
            return "(+ " + arg(0) + " " + arg(1) + ")";
        case Sub:
            return "(- " + arg(0) + " " + arg(1) + ")";
        case Scale:
            return "(* " + numeral(k, is_real()) + " " + arg(0) + ")";
        case Div:
            return "(div " + arg(0) + " " + std::to_string(k) + ")";
        case Mod:
            return "(mod " + arg(0) + " " + std::to_string(k) + ")";
        case Abs:
            return "(abs " + arg(0) + ")";
        case ToInt:
            return "(to_int " + arg(0) + ")";
        case ToReal:
            return "(to_real " + arg(0) + ")";
        case RealDiv:
            return "(/ " + arg(0) + " " + std::to_string(k) + ".0)";
        case Ite:
            return "(ite " + arg(0) + " " + arg(1) + " " + arg(2) + ")";
        case Le:
            return "(<= " + arg(0) + " " + arg(1) + ")";
        case Lt:
            return "(< " + arg(0) + " " + arg(1) + ")";
        case Eq:
            return "(= " + arg(0) + " " + arg(1) + ")";
        case Distinct:
            return "(distinct " + arg(0) + " " + arg(1) + ")";
        case IsInt:
            return "(is_int " + arg(0) + ")";
        case Not:
            return "(not " + arg(0) + ")";
        case And:
            return "(and " + arg(0) + " " + arg(1) + ")";
        case Or:
            return "(or " + arg(0) + " " + arg(1) + ")";
        case Implies:
            return "(=> " + arg(0) + " " + arg(1) + ")";
        }
        return "?";
    }

    bool is_real() const
    {
        switch (op) {
        case Real:
        case ToReal:
        case RealDiv:
            return true;
        case Add:
        case Sub:
        case Scale:
        case Ite:
            return args.back()->is_real();
        default:
            return false;
        }
    }

    // The value at the point (Booleans as 0 and 1), by the SMT-LIB
    // definitions: div and mod round the quotient down for a positive
    // divisor, to_int is the floor.
    Number value(const Point &p) const
    {
        const auto v = [&](std::size_t i) { return args[i]->value(p); };
        const auto truth = [](bool b) { return Number(b ? 1L : 0L); };
        switch (op) {
        case Int:
            return p.ints[k];
        case Real:
            return p.reals[k];
        case Bool:
            return truth(p.bools[k]);
        case Num:
            return Number(k);
        case Add: {
            Number s = v(0);
            s += v(1);
            return s;
        }
        case Sub: {
            Number s = v(0);
            s -= v(1);
            return s;
        }
        case Scale:
            return la::mul(Number(k), v(0));
        case Div:
            return la::floor(la::div(v(0), Number(k)));
        case Mod: {
            Number r = v(0);
            r -= la::mul(Number(k), la::floor(la::div(v(0), Number(k))));
            return r;
        }
        case Abs:
            return la::abs(v(0));
        case ToInt:
            return la::floor(v(0));
        case ToReal:
            return v(0);
        case RealDiv:
            return la::div(v(0), Number(k));
        case Ite:
            return v(0).is_zero() ? v(2) : v(1);
        case Le:
            return truth(!(v(1) < v(0)));
        case Lt:
            return truth(v(0) < v(1));
        case Eq:
            return truth(v(0).equals(v(1)));
        case Distinct:
            return truth(!v(0).equals(v(1)));
        case IsInt:
            return truth(la::is_int(v(0)));
        case Not:
            return truth(v(0).is_zero());
        case And:
            return truth(!v(0).is_zero() && !v(1).is_zero());
        case Or:
            return truth(!v(0).is_zero() || !v(1).is_zero());
        case Implies:
            return truth(v(0).is_zero() || !v(1).is_zero());
        }
        return Number(0L);
    }
};

using E = std::shared_ptr<Expr>;

E make(Expr::Op op, long k, std::vector<E> args = {})
{
    auto e = std::make_shared<Expr>();
    e->op = op;
    e->k = k;
    e->args = std::move(args);
    return e;
}

// One drawn script: the rationals' definitions (q_j over the integers and
// the rationals before it), the assertions and the assumed literals. A
// boxed script bounds its integers to the box; an open one does not, and
// every formula holds at a planted point (negated where it did not).
struct Drawn {
    std::vector<E> definitions; // one per rational: its value
    std::vector<E> assertions, assumptions;
    bool boxed = true;
};

class Drawer {
public:
    explicit Drawer(unsigned seed) : rng_(seed) {}

    Drawn draw(bool boxed)
    {
        Drawn d;
        d.boxed = boxed;
        Point planted;
        for (auto &i : planted.ints) {
            i = Number(static_cast<long>(below(2001)) - 1000);
        }
        for (bool &b : planted.bools) {
            b = below(2) != 0;
        }
        const auto hold = [&](E f) { return boxed || !f->value(planted).is_zero() ? f : make(Expr::Not, 0, {f}); };
        for (int j = 0; j < kReals; ++j) {
            // a rational tied to the integers by its one equality: a
            // quotient or a multiple by a constant, or the sum of an integer
            // and a term without rationals
            reals_ = 0;
            switch (below(3)) {
            case 0:
                d.definitions.push_back(make(Expr::RealDiv, divisor(), {make(Expr::ToReal, 0, {int_term(1)})}));
                break;
            case 1:
                d.definitions.push_back(make(Expr::Scale, divisor(), {make(Expr::ToReal, 0, {int_term(1)})}));
                break;
            default:
                d.definitions.push_back(make(Expr::Add, 0, {real_term(1), make(Expr::ToReal, 0, {int_term(1)})}));
                break;
            }
        }
        // open scripts define integers by the ones before them
        reals_ = 0;
        for (int k = 1; k < kInts && !boxed; ++k) {
            const E t = int_term(2);
            if (mentions_later(t, k)) {
                continue;
            }
            planted.ints[k] = t->value(planted);
            d.assertions.push_back(make(Expr::Eq, 0, {make(Expr::Int, k), t}));
        }
        reals_ = kReals;
        for (int j = 0; j < kReals; ++j) {
            planted.reals[j] = d.definitions[j]->value(planted);
        }
        for (int n = (boxed ? 2 : 4) + below(3); n > 0; --n) {
            d.assertions.push_back(hold(formula(2)));
        }
        for (int n = 1 + below(3); n > 0; --n) {
            d.assumptions.push_back(hold(below(3) == 0 ? make(Expr::Bool, below(kBools)) : atom(2)));
        }
        return d;
    }

private:
    // Whether t names integer k or a later one.
    static bool mentions_later(const E &t, int k)
    {
        if (t->op == Expr::Int) {
            return t->k >= k;
        }
        for (const E &a : t->args) {
            if (mentions_later(a, k)) {
                return true;
            }
        }
        return false;
    }

    int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    long divisor() { return kDivisors[below(static_cast<int>(std::size(kDivisors)))]; }
    long small() { return below(9) - 4; }

    E int_term(int depth)
    {
        if (depth == 0 || below(4) == 0) {
            return below(4) == 0 ? make(Expr::Num, small()) : make(Expr::Int, below(kInts));
        }
        switch (below(9)) {
        case 0:
            return make(Expr::Add, 0, {int_term(depth - 1), int_term(depth - 1)});
        case 1:
            return make(Expr::Sub, 0, {int_term(depth - 1), int_term(depth - 1)});
        case 2:
            return make(Expr::Scale, small() == 0 ? 6 : small(), {int_term(depth - 1)});
        case 3:
            return make(Expr::Div, divisor(), {int_term(depth - 1)});
        case 4:
            return make(Expr::Mod, divisor(), {int_term(depth - 1)});
        case 5:
            return make(Expr::Abs, 0, {int_term(depth - 1)});
        case 6:
            return reals_ > 0 ? make(Expr::ToInt, 0, {real_term(depth - 1)}) : int_term(depth - 1);
        case 7:
            return make(Expr::Ite, 0, {atom(depth - 1), int_term(depth - 1), int_term(depth - 1)});
        default:
            return make(Expr::Int, below(kInts));
        }
    }

    E real_term(int depth)
    {
        if (reals_ == 0 || depth == 0 || below(3) == 0) {
            return reals_ > 0 && below(3) != 0 ? make(Expr::Real, below(reals_))
                                               : make(Expr::ToReal, 0, {int_term(depth)});
        }
        switch (below(4)) {
        case 0:
            return make(Expr::Add, 0, {real_term(depth - 1), real_term(depth - 1)});
        case 1:
            return make(Expr::RealDiv, divisor(), {real_term(depth - 1)});
        case 2:
            return make(Expr::Scale, small() == 0 ? 2 : small(), {real_term(depth - 1)});
        default:
            return make(Expr::Sub, 0, {real_term(depth - 1), make(Expr::ToReal, 0, {int_term(depth - 1)})});
        }
    }

    E atom(int depth)
    {
        const bool real = reals_ > 0 && below(3) == 0;
        if (real && below(3) == 0) {
            return make(Expr::IsInt, 0, {real_term(depth)});
        }
        static const Expr::Op relations[] = {Expr::Le, Expr::Lt, Expr::Eq, Expr::Distinct};
        const Expr::Op r = relations[below(4)];
        return real ? make(r, 0, {real_term(depth), real_term(depth)}) : make(r, 0, {int_term(depth), int_term(depth)});
    }

    E formula(int depth)
    {
        if (depth == 0 || below(3) == 0) {
            return below(5) == 0 ? make(Expr::Bool, below(kBools)) : atom(depth);
        }
        static const Expr::Op connectives[] = {Expr::Not, Expr::And, Expr::Or, Expr::Implies};
        const Expr::Op c = connectives[below(4)];
        if (c == Expr::Not) {
            return make(c, 0, {formula(depth - 1)});
        }
        return make(c, 0, {formula(depth - 1), formula(depth - 1)});
    }

    std::mt19937 rng_;
    int reals_ = 0; // the rationals a term may name
};

std::string script_text(const Drawn &d)
{
    std::string s = "(set-logic QF_LIRA)";
    for (int i = 0; i < kInts; ++i) {
        s += "(declare-fun i" + std::to_string(i) + " () Int)";
        if (d.boxed) {
            s += "(assert (<= (- " + std::to_string(kBox) + ") i" + std::to_string(i) + " " + std::to_string(kBox) +
                 "))";
        }
    }
    for (int j = 0; j < kReals; ++j) {
        s += "(declare-fun q" + std::to_string(j) + " () Real)";
        s += "(assert (= q" + std::to_string(j) + " " + d.definitions[j]->text() + "))";
    }
    for (int b = 0; b < kBools; ++b) {
        s += "(declare-fun p" + std::to_string(b) + " () Bool)";
    }
    for (const E &a : d.assertions) {
        s += "(assert " + a->text() + ")";
    }
    s += "(check-sat-assuming (";
    for (const E &a : d.assumptions) {
        s += " " + a->text();
    }
    return s + "))(check-sat)";
}

// The answers: under the assumptions, then without them; the box's, or
// those of the planted point.
std::string expected_answers(const Drawn &d)
{
    if (!d.boxed) {
        return "sat\nsat\n";
    }
    bool assumed = false, plain = false;
    Point p;
    const long side = 2 * kBox + 1;
    long points = 1;
    for (int i = 0; i < kInts + kBools; ++i) {
        points *= i < kInts ? side : 2;
    }
    for (long n = 0; n < points && !assumed; ++n) {
        long rest = n;
        for (int i = 0; i < kInts; ++i, rest /= side) {
            p.ints[i] = Number(rest % side - kBox);
        }
        for (int b = 0; b < kBools; ++b, rest /= 2) {
            p.bools[b] = rest % 2 != 0;
        }
        for (int j = 0; j < kReals; ++j) {
            p.reals[j] = d.definitions[j]->value(p);
        }
        bool holds = true;
        for (const E &a : d.assertions) {
            holds = holds && !a->value(p).is_zero();
        }
        if (!holds) {
            continue;
        }
        plain = true;
        bool all = true;
        for (const E &a : d.assumptions) {
            all = all && !a->value(p).is_zero();
        }
        assumed = all;
    }
    return std::string(assumed ? "sat\n" : "unsat\n") + (plain ? "sat\n" : "unsat\n");
}

TEST(LaZConstantDivision, DrawnScriptsAnswerAsTheBoxOrThePlantedPointSay)
{
    const std::pair<const char *, const char *> configurations[] = {{"", ""}, {"interpolation", "true"}};
    for (unsigned seed = 1; seed <= 600; ++seed) {
        const Drawn d = Drawer(seed).draw(seed % 2 == 0);
        const std::string script = script_text(d), expected = expected_answers(d);
        for (const auto &[option, value] : configurations) {
            const std::string got = qsol::testing::run_script_with(option, value, script, 200000);
            EXPECT_EQ(got, expected) << "seed " << seed << " under " << (*option ? option : "the defaults") << "\n"
                                     << script;
        }
    }
}

// Found cases: the relaxation's vertex lies far off the integers along rows
// with large coefficients, a rational is an integer by an equality that
// shares its row with an inequality, or two integer equalities contradict
// each other only together with a tie.
TEST(LaZConstantDivision, FoundScriptsAnswerWithinTheBudget)
{
    struct Case {
        const char *name, *script, *answer;
    } cases[] = {
        // the branch and bound on the simplex gave up after a dive to its
        // depth limit, and the lemma for the search was read where the dive
        // had left the assignment, far from the vertex: a new dive on
        // every check, no end
        {"remainder by a large prime below a product",
         "(set-logic QF_LIA)(declare-fun i0 () Int)(declare-fun i1 () Int)(declare-fun i2 () Int)"
         "(declare-fun i3 () Int)(assert (= i0 (- (div (+ i2 3) 10007))))(assert (= i1 (* (- 6) (+ i3 i2))))"
         "(assert (< (mod i1 1000000000039) (- i1)))(assert (<= i0 (ite (< i2 i3) 2 3)))(check-sat)",
         "sat\n"},
        // the same under assumptions
        {"assumed bound over a quotient",
         "(set-logic QF_LIA)(declare-fun i0 () Int)(declare-fun i1 () Int)(declare-fun i2 () Int)"
         "(declare-fun i3 () Int)(declare-fun p () Bool)(assert (= i0 (- (div (+ i2 3) 10007))))"
         "(assert (= i1 (* (- 6) (+ i3 i2))))(assert (or (and (= i2 i1) p) (< (mod i1 1000000000039) (- i1))))"
         "(check-sat-assuming ((<= i0 (ite (< i2 i3) 2 3))))",
         "sat\n"},
        // q = floor(q) shares its row with floor(q) <= q: the equality
        // alone makes q an integer, so q + floor(-q) is one
        {"integrality of a rational tied by an equality",
         "(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun q () Real)"
         "(assert (or (not (= i (- 4))) (is_int (- 5.0 q))))(assert (or (= 2 i) (is_int q)))"
         "(assert (or (not (= 2 i)) (not (is_int q))))(check-sat)",
         "sat\n"},
        // with i = 2 floor(i / 2) fixed by its bounds, and q = (i - 4) / 2
        // off the integers by 1/2, i - 2 floor(q) = 5 holds: odd against
        // even, which only the elimination of the integer equalities shows;
        // branching on floor(i / 2) walked off without end under proofs
        {"parity of a halved integer",
         "(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun j () Int)(declare-fun q () Real)"
         "(declare-fun p () Bool)(assert (= q (/ (to_real (- i 4)) 2.0)))(assert (not (= (- (div i 2) 3) j)))"
         "(assert (=> p (is_int q)))(check-sat)",
         "sat\n"},
        // the split that pins an integer part to its value, on a part that is
        // one variable, made once
        {"integrality of a doubled constant beside a refuted one",
         "(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun q () Real)(declare-fun r () Real)"
         "(assert (= q (* 3.0 (to_real i))))(assert (= r 7.0))(assert (not (is_int q)))"
         "(assert (is_int (* 2.0 r)))(check-sat)",
         "unsat\n"},
        // q off the integers beside is_int(ite + q) with the if-then-else
        // fixed at 2 by a pair of bounds: the row of q's floor is an integer
        // only through two equalities at once; under interpolation the
        // branch and bound walked along floor(q) without end
        {"integrality through an equality and a fixed if-then-else",
         "(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun q () Real)(declare-fun r () Real)"
         "(declare-fun p () Bool)(assert (= (< r q) (and (is_int q) p)))"
         "(assert (is_int (+ (ite (< i 5) 2.0 r) q)))(assert p)(assert (< i 5))(check-sat)",
         "sat\n"},
    };
    for (const Case &c : cases) {
        for (const char *itp : {"false", "true"}) {
            EXPECT_EQ(qsol::testing::run_script_with("interpolation", itp, c.script, 200000), c.answer)
                << c.name << " with interpolation " << itp;
        }
    }
}

} // namespace
