// Rationals tied to the integers through chains of equalities: a rational
// fixed by a constant or by an if-then-else of constants, another one whose
// equality sums it with earlier rationals to an integer term, so that it is
// an integer (or off the integers) only through several equalities at once;
// mixed with bounds between rationals and integers, integrality tests,
// floors and remainders by constants. The integers range over a small box,
// so enumerating the box gives every answer without the solver. Each drawn
// script runs under the defaults, with proofs, and with interpolation (its
// assertions split between two groups at random); every interpolant is
// checked from outside: A and not I unsatisfiable, I and B unsatisfiable,
// I over the shared symbols only. A search that stops on its step budget
// answers unknown and fails (also under the defaults in the open draws,
// where the integers are unbounded and a branch and bound that misses an
// integer equality the rows imply walks off without end): the faults of
// this class were such searches along the ties.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "smt/tests/script_run.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/utils/Number.h"

using namespace qsol;

namespace {

constexpr long kBox = 3;
constexpr int kInts = 3, kReals = 3, kBools = 2;
const long kDivisors[] = {2, 3, 7, 10007};

struct Point {
    Number ints[kInts], reals[kReals];
    bool bools[kBools] = {};
};

// A drawn term or formula: its text, its value at a point (formulas: 1 or
// 0) and the variables it names.
struct T {
    std::string text;
    std::function<Number(const Point &)> value;
    std::set<std::string> names;
};

Number truth(bool b) { return Number(b ? 1L : 0L); }

// n / 2 as a decimal numeral.
std::string halves_text(long n)
{
    const long m = n < 0 ? -n : n;
    const std::string digits = std::to_string(m / 2) + (m % 2 ? ".5" : ".0");
    return n < 0 ? "(- " + digits + ")" : digits;
}

T join(const std::string &head, const std::vector<T> &args, std::function<Number(const Point &)> value)
{
    T t;
    t.text = "(" + head;
    for (const T &a : args) {
        t.text += " " + a.text;
        t.names.insert(a.names.begin(), a.names.end());
    }
    t.text += ")";
    t.value = std::move(value);
    return t;
}

class Drawer {
public:
    // Open draws leave some rationals free and the integers unbounded.
    Drawer(unsigned seed, bool open) : rng_(seed), open_(open) {}

    // The definitions of the rationals (equalities, one per rational, each
    // determining it from the integers, the Booleans and the rationals
    // before it), then the other assertions.
    void draw(std::vector<T> &definitions, std::vector<T> &assertions, std::vector<T> &assumptions)
    {
        for (int j = 0; j < kReals; ++j) {
            if (open_ && below(2) == 0) {
                real_values.push_back({});
                continue;
            }
            definitions.push_back(definition(j));
        }
        for (int n = 2 + below(4); n > 0; --n) {
            assertions.push_back(formula(2));
        }
        for (int n = 1 + below(2); n > 0; --n) {
            assumptions.push_back(atom());
        }
    }

    // q_j's value at the point, from the values of the rationals before it.
    std::vector<std::function<Number(const Point &)>> real_values;

private:
    int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    long small() { return below(7) - 3; }

    T integer(int k)
    {
        T t{"i" + std::to_string(k), [k](const Point &p) { return p.ints[k]; }, {"i" + std::to_string(k)}};
        return t;
    }
    T real(int j)
    {
        T t{"q" + std::to_string(j), [j](const Point &p) { return p.reals[j]; }, {"q" + std::to_string(j)}};
        return t;
    }
    T boolean(int b)
    {
        T t{"p" + std::to_string(b), [b](const Point &p) { return truth(p.bools[b]); }, {"p" + std::to_string(b)}};
        return t;
    }
    T halves(long n)
    {
        T t{halves_text(n), [n](const Point &) { return la::div(Number(n), Number(2L)); }, {}};
        return t;
    }
    T int_numeral(long n)
    {
        T t{n < 0 ? "(- " + std::to_string(-n) + ")" : std::to_string(n), [n](const Point &) { return Number(n); }, {}};
        return t;
    }

    // An integer term over the integers (and, with reals, floors of
    // rationals).
    T int_term(int depth, bool reals)
    {
        if (depth == 0 || below(3) == 0) {
            return below(5) == 0 ? int_numeral(small()) : integer(below(kInts));
        }
        switch (below(6)) {
        case 0: {
            T a = int_term(depth - 1, reals), b = int_term(depth - 1, reals);
            return join("+", {a, b}, [a, b](const Point &p) {
                Number s = a.value(p);
                s += b.value(p);
                return s;
            });
        }
        case 1: {
            const long c = below(2) ? 2 : -3;
            T a = int_term(depth - 1, reals);
            return join("*", {int_numeral(c), a}, [a, c](const Point &p) { return la::mul(Number(c), a.value(p)); });
        }
        case 2: {
            const long d = kDivisors[below(4)];
            T a = int_term(depth - 1, reals);
            return join("mod", {a, int_numeral(d)}, [a, d](const Point &p) {
                Number r = a.value(p);
                r -= la::mul(Number(d), la::floor(la::div(a.value(p), Number(d))));
                return r;
            });
        }
        case 3: {
            const long d = kDivisors[below(2)];
            T a = int_term(depth - 1, reals);
            return join("div", {a, int_numeral(d)},
                        [a, d](const Point &p) { return la::floor(la::div(a.value(p), Number(d))); });
        }
        case 4:
            if (reals) {
                T q = real_term();
                return join("to_int", {q}, [q](const Point &p) { return la::floor(q.value(p)); });
            }
            return integer(below(kInts));
        default:
            return integer(below(kInts));
        }
    }

    // A rational term: a rational, scaled by halves, plus a constant; in
    // open draws also a rational plus an if-then-else of a constant and
    // another rational.
    T real_term()
    {
        if (open_ && below(3) == 0) {
            T q = real(below(kReals)), r = real(below(kReals));
            T cond = below(2) ? boolean(below(kBools)) : int_atom();
            const long c = below(9) - 4;
            T ite = join("ite", {cond, halves(c), r}, {});
            return join("+", {ite, q}, {});
        }
        T q = real(below(kReals));
        const long a = std::vector<long>{1, 2, -1, 3}[below(4)], c = small();
        T scaled =
            a == 1 ? q
                   : join("*", {halves(2 * a), q}, [q, a](const Point &p) { return la::mul(Number(a), q.value(p)); });
        if (c == 0) {
            return scaled;
        }
        return join("+", {scaled, halves(c)}, [scaled, c](const Point &p) {
            Number s = scaled.value(p);
            s += la::div(Number(c), Number(2L));
            return s;
        });
    }

    T to_real(const T &i) { return join("to_real", {i}, i.value); }

    // The equality that determines q_j: a constant, an if-then-else of two
    // constants, or a * q_j + b * q_k + c = an integer term (k < j).
    T definition(int j)
    {
        T q = real(j);
        const int kind = j == 0 ? below(2) : below(4);
        if (kind == 0) {
            const long c = below(13) - 6;
            real_values.push_back([c](const Point &) { return la::div(Number(c), Number(2L)); });
            return join("=", {q, halves(c)}, {});
        }
        if (kind == 1) {
            const long c1 = below(13) - 6, c2 = below(13) - 6;
            T cond = below(2) ? boolean(below(kBools)) : int_atom();
            real_values.push_back([cond, c1, c2](const Point &p) {
                return la::div(Number(cond.value(p).is_zero() ? c2 : c1), Number(2L));
            });
            T ite = join("ite", {cond, halves(c1), halves(c2)}, {});
            return join("=", {q, ite}, {});
        }
        const long a = std::vector<long>{1, 2, -1, 3}[below(4)], b = below(2) ? 1 : -2, c = small();
        int k = below(j);
        for (int n = 0; n < j && !real_values[static_cast<std::size_t>(k)]; ++n) {
            k = (k + 1) % j;
        }
        T i = int_term(1, false);
        T lhs = join("+", {join("*", {halves(2 * a), q}, {}), join("*", {halves(2 * b), real(k)}, {}), halves(c)}, {});
        auto earlier = real_values[static_cast<std::size_t>(k)];
        if (!earlier) {
            // a rational tied to a free one: no value to enumerate
            real_values.push_back({});
            return join("=", {lhs, to_real(i)}, {});
        }
        real_values.push_back([a, b, c, i, earlier](const Point &p) {
            Number rest = i.value(p);
            rest -= la::mul(Number(b), earlier(p));
            rest -= la::div(Number(c), Number(2L));
            return la::div(rest, Number(a));
        });
        return join("=", {lhs, to_real(i)}, {});
    }

    T int_atom()
    {
        T a = int_term(1, false), b = int_term(1, false);
        return join("<=", {a, b}, [a, b](const Point &p) { return truth(!(b.value(p) < a.value(p))); });
    }

    // Bounds, integrality and remainders.
    T atom()
    {
        switch (below(6)) {
        case 0: {
            T q = real_term();
            return join("is_int", {q}, [q](const Point &p) { return truth(la::is_int(q.value(p))); });
        }
        case 1: {
            T q = real_term(), i = to_real(int_term(1, false));
            const bool strict = below(2);
            return join(strict ? "<" : "<=", {q, i}, [q, i, strict](const Point &p) {
                return truth(strict ? q.value(p) < i.value(p) : !(i.value(p) < q.value(p)));
            });
        }
        case 2: {
            T q = real_term(), r = real_term();
            return join("<", {q, r}, [q, r](const Point &p) { return truth(q.value(p) < r.value(p)); });
        }
        case 3: {
            T q = real_term(), i = to_real(int_term(1, true));
            return join("=", {q, i}, [q, i](const Point &p) { return truth(q.value(p).equals(i.value(p))); });
        }
        case 4: {
            const long d = kDivisors[below(3)], r = below(2);
            T i = int_term(1, true);
            T m = join("mod", {i, int_numeral(d)}, {});
            return join("=", {m, int_numeral(r)}, [i, d, r](const Point &p) {
                Number v = i.value(p);
                v -= la::mul(Number(d), la::floor(la::div(i.value(p), Number(d))));
                return truth(v.equals(Number(r)));
            });
        }
        default:
            return int_atom();
        }
    }

    T formula(int depth)
    {
        if (depth == 0 || below(3) == 0) {
            return below(6) == 0 ? boolean(below(kBools)) : atom();
        }
        T a = formula(depth - 1);
        switch (below(4)) {
        case 0:
            return join("not", {a}, [a](const Point &p) { return truth(a.value(p).is_zero()); });
        case 1: {
            T b = formula(depth - 1);
            return join("and", {a, b},
                        [a, b](const Point &p) { return truth(!a.value(p).is_zero() && !b.value(p).is_zero()); });
        }
        case 2: {
            T b = formula(depth - 1);
            return join("=>", {a, b},
                        [a, b](const Point &p) { return truth(a.value(p).is_zero() || !b.value(p).is_zero()); });
        }
        default: {
            T b = formula(depth - 1);
            return join("or", {a, b},
                        [a, b](const Point &p) { return truth(!a.value(p).is_zero() || !b.value(p).is_zero()); });
        }
        }
    }

    std::mt19937 rng_;
    bool open_;
};

// Whether some point of the box satisfies every formula.
bool box_satisfies(const std::vector<std::function<Number(const Point &)>> &reals, const std::vector<const T *> &fs)
{
    const long side = 2 * kBox + 1;
    long points = 1;
    for (int i = 0; i < kInts + kBools; ++i) {
        points *= i < kInts ? side : 2;
    }
    Point p;
    for (long n = 0; n < points; ++n) {
        long rest = n;
        for (int i = 0; i < kInts; ++i, rest /= side) {
            p.ints[i] = Number(rest % side - kBox);
        }
        for (int b = 0; b < kBools; ++b, rest /= 2) {
            p.bools[b] = rest % 2 != 0;
        }
        for (int j = 0; j < kReals; ++j) {
            p.reals[j] = reals[static_cast<std::size_t>(j)](p);
        }
        bool holds = true;
        for (std::size_t k = 0; k < fs.size() && holds; ++k) {
            holds = !fs[k]->value(p).is_zero();
        }
        if (holds) {
            return true;
        }
    }
    return false;
}

std::string declarations(const std::set<std::string> &names)
{
    std::string s;
    for (const std::string &n : names) {
        const char *sort = n[0] == 'i' ? "Int" : n[0] == 'q' ? "Real" : "Bool";
        s += "(declare-fun " + n + " () " + sort + ")";
    }
    return s;
}

std::string box_bounds(const std::set<std::string> &names)
{
    std::string s = "(and true";
    for (const std::string &n : names) {
        if (n[0] == 'i') {
            s += " (<= (- " + std::to_string(kBox) + ") " + n + " " + std::to_string(kBox) + ")";
        }
    }
    return s + ")";
}

std::string conjunction(const std::vector<const T *> &fs)
{
    std::string s = "(and true";
    for (const T *f : fs) {
        s += " " + f->text;
    }
    return s + ")";
}

std::string solve(const char *option, const char *value, const std::string &script, long steps = 200000)
{
    return qsol::testing::run_script_with(option, value, script, steps);
}

bool definite(const std::string &answers)
{
    std::istringstream lines(answers);
    bool any = false;
    for (std::string a; std::getline(lines, a); any = true) {
        if (a != "sat" && a != "unsat") {
            return false;
        }
    }
    return any;
}

TEST(LaZTieChains, DrawnScriptsAnswerAsTheBoxSaysAndInterpolantsCheckFromOutside)
{
    std::set<std::string> all;
    for (int i = 0; i < kInts; ++i) {
        all.insert("i" + std::to_string(i));
    }
    for (int j = 0; j < kReals; ++j) {
        all.insert("q" + std::to_string(j));
    }
    for (int b = 0; b < kBools; ++b) {
        all.insert("p" + std::to_string(b));
    }
    // Seeds 1 to 400, and open draws of a wider run where proofs walked a
    // branch and bound along a strip that free rationals leave to the
    // integers (found cases of the class).
    std::vector<unsigned> seeds;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        seeds.push_back(seed);
    }
    seeds.insert(seeds.end(), {536, 686, 716, 1356});
    int unsat_interpolated = 0;
    for (unsigned seed : seeds) {
        // odd seeds: the box; even ones: free rationals, unbounded integers
        const bool open = seed % 2 == 0;
        Drawer d(seed, open);
        std::vector<T> definitions, assertions, assumptions;
        d.draw(definitions, assertions, assumptions);
        std::vector<const T *> plain, assumed;
        for (const T &f : assertions) {
            plain.push_back(&f);
        }
        assumed = plain;
        for (const T &f : assumptions) {
            assumed.push_back(&f);
        }
        const std::string decls = "(set-logic QF_LIRA)" + declarations(all);
        std::string script = decls + (open ? "" : "(assert " + box_bounds(all) + ")");
        for (const T &f : definitions) {
            script += "(assert " + f.text + ")";
        }
        for (const T &f : assertions) {
            script += "(assert " + f.text + ")";
        }
        script += "(check-sat-assuming (";
        for (const T &f : assumptions) {
            script += " " + f.text;
        }
        script += "))(check-sat)";
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + script);
        // the box's answers, or for an open draw those of the defaults,
        // where they give them (the other configurations must then give
        // them too)
        std::string expected;
        if (open) {
            expected = solve("", "", script, 20000);
            if (!definite(expected)) {
                ADD_FAILURE() << "no answer under the defaults";
                continue;
            }
        } else {
            expected = std::string(box_satisfies(d.real_values, assumed) ? "sat\n" : "unsat\n") +
                       (box_satisfies(d.real_values, plain) ? "sat\n" : "unsat\n");
            EXPECT_EQ(solve("", "", script), expected) << "under the defaults";
        }
        EXPECT_EQ(solve("proof_generation", "true", script), expected) << "with proofs";

        // The assertions and definitions split between A and B (the box on
        // both sides), assumptions asserted on B's side.
        std::vector<const T *> a, b;
        for (const T &f : definitions) {
            (seed * 7 + f.text.size()) % 2 ? a.push_back(&f) : b.push_back(&f);
        }
        for (const T &f : assertions) {
            (seed * 3 + f.text.size()) % 3 == 0 ? a.push_back(&f) : b.push_back(&f);
        }
        for (const T &f : assumptions) {
            b.push_back(&f);
        }
        std::set<std::string> in_a, in_b, shared;
        for (const T *f : a) {
            in_a.insert(f->names.begin(), f->names.end());
        }
        for (const T *f : b) {
            in_b.insert(f->names.begin(), f->names.end());
        }
        for (const std::string &n : in_a) {
            if (in_b.count(n)) {
                shared.insert(n);
            }
        }
        const std::string fa = "(and " + (open ? "true" : box_bounds(in_a)) + " " + conjunction(a) + ")";
        const std::string fb = "(and " + (open ? "true" : box_bounds(in_b)) + " " + conjunction(b) + ")";
        const std::string grouped = decls + "(assert (! " + fa + " :interpolation-group ga))(assert (! " + fb +
                                    " :interpolation-group gb))(check-sat)(get-interpolant (ga))";
        std::string expected_grouped = expected.substr(0, expected.find('\n') + 1);
        if (open) {
            // the same script under the defaults
            expected_grouped = solve("", "", grouped.substr(0, grouped.rfind("(get-interpolant")), 20000);
            if (!definite(expected_grouped)) {
                ADD_FAILURE() << "no answer under the defaults\n" << grouped;
                continue;
            }
        }
        const std::string out = solve("interpolation", "true", grouped);
        std::istringstream lines(out);
        std::string answer, itp;
        std::getline(lines, answer);
        std::getline(lines, itp);
        // Left: over free rationals and unbounded integers, an interpolating
        // search may still branch along a free rational without end where
        // no equality ties the row: an unknown there is not held against
        // it; a wrong answer is.
        if (!(open && answer == "unknown")) {
            EXPECT_EQ(answer + "\n", expected_grouped) << "with interpolation\n" << grouped;
        }
        if (answer != "unsat") {
            continue;
        }
        ASSERT_NE(itp.find("(error"), 0u) << grouped;
        ++unsat_interpolated;
        // Inside the box the defaults decide both checks, so an undecided
        // check would let a wrong interpolant pass; over free rationals a
        // check the defaults leave undecided is no finding.
        const std::string a_not_i = solve("", "", decls + "(assert " + fa + ")(assert (not " + itp + "))(check-sat)");
        const std::string i_and_b = solve("", "", decls + "(assert " + fb + ")(assert " + itp + ")(check-sat)");
        if (open) {
            EXPECT_NE(a_not_i, "sat\n") << "A does not imply " << itp;
            EXPECT_NE(i_and_b, "sat\n") << itp << " is consistent with B";
        } else {
            EXPECT_EQ(a_not_i, "unsat\n") << "A does not imply " << itp;
            EXPECT_EQ(i_and_b, "unsat\n") << itp << " is consistent with B";
        }
        const std::string over_shared =
            solve("", "", "(set-logic QF_LIRA)" + declarations(shared) + "(assert " + itp + ")(check-sat)");
        EXPECT_TRUE(over_shared == "sat\n" || over_shared == "unsat\n") << itp << " names a symbol not shared";
    }
    // the draws reach refutations split between the sides
    EXPECT_GT(unsat_interpolated, 20);
}

// Integer equalities that the rows imply only once their rational variables
// are taken out (through the equalities they sit in), also a row bounded on
// both sides that holds one integer value only: over unbounded integers a
// branch and bound that misses them walks off along the rationals; each
// with a satisfiable twin (answers checked outside with a reference solver).
TEST(LaZTieChains, ImpliedIntegerEqualitiesOverUnboundedIntegersAnswerAtOnce)
{
    const std::string decls = "(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun j () Int)(declare-fun k () Int)"
                              "(declare-fun p () Bool)(declare-fun q () Real)(declare-fun r () Real)"
                              "(declare-fun s () Real)";
    const struct {
        const char *assertions, *answer;
    } cases[] = {
        // two rationals out of three equalities: 2k - 3j - 6i = -4.5
        {"(assert (= (+ q r) (to_real (+ i j))))(assert (= (* 3.0 r) (to_real k)))"
         "(assert (= (* 2.0 q) (+ (to_real j) 1.5)))(assert (< (to_real i) r))",
         "unsat"},
        {"(assert (= (+ q r) (to_real (+ i j))))(assert (= (* 3.0 r) (to_real k)))"
         "(assert (= (* 2.0 q) (+ (to_real j) 1.0)))(assert (< (to_real i) r))",
         "sat"},
        // the rational fixed by a choice of two constants, every choice off
        // the integers but the one the disequality leaves
        {"(assert (= q (ite p 3.0 2.5)))(assert (= (+ r (* (- 2.0) q) 1.5) (to_real i)))"
         "(assert (= (+ (* 3.0 s) (* (- 2.0) q) (- 1.0)) (to_real j)))"
         "(assert (and (not (= (+ (ite p (- 1.5) q) s) (to_real i))) (or (not p) (= (+ r s) (to_real (to_int (+ s "
         "r)))))))",
         "sat"},
        // an implication whose premise every model must deny
        {"(assert (= (- (* 2.0 q) 1.5) (to_real i)))(assert (= (* 3.0 r) (to_real j)))"
         "(assert (< (+ (* 2.0 q) 1.0) q))(assert (=> (<= i j) (= (+ (ite p 1.0 r) q) (to_real k))))"
         "(assert (<= (mod k 2) j))",
         "unsat"},
        {"(assert (= (- (* 2.0 q) 1.5) (to_real i)))(assert (= (* 3.0 r) (to_real j)))"
         "(assert (< (+ (* 2.0 q) 1.0) q))(assert (=> (<= i j) (= (+ (ite p 1.0 r) q) (to_real k))))"
         "(assert (<= (mod k 2) (+ j 9)))",
         "sat"},
        // the floor of a rational tied to the integers: one value between
        // its bounds
        {"(assert (= s 0.5))(assert (= (+ (* 3.0 r) (* (- 2.0) s) (- 1.0)) (- 3.0)))"
         "(assert (= (+ (* 2.0 q) s) (to_real (* (- 3) i))))"
         "(assert (and (=> (is_int (+ (ite (<= j i) (- 1.5) r) q)) (<= i (* (- 3) j))) (= (mod (to_int (+ (* 2.0 q) "
         "(- 0.5))) 3) 0)))",
         "unsat"},
        {"(assert (= s 0.5))(assert (= (+ (* 2.0 q) s) (to_real (* (- 3) i))))"
         "(assert (= (mod (to_int (- (* 2.0 q) 0.5)) 3) 2))",
         "sat"},
    };
    for (const auto &c : cases) {
        const std::string script = decls + c.assertions + "(check-sat)";
        EXPECT_EQ(solve("", "", script, 20000), std::string(c.answer) + "\n") << script;
    }
}

} // namespace

// The drawn assertions spread over nested scopes: each is asserted in a new
// scope or in the current one, scopes are popped at random, and every check
// (after an assertion and after a pop) must answer as a fresh solver on the
// live assertions would: the box's answer for box draws, the defaults' answer
// on a fresh script of the live assertions for open ones. Lemmas, cuts,
// derived equalities and bounds that a check leaves behind must neither
// outlive the scope of the assertions they rest on nor steer a later check
// into a search without end (the step budget stops such a search, which
// then answers unknown and fails).
TEST(LaZTieChains, ChecksInNestedScopesAnswerAsAFreshSolverOnTheLiveAssertions)
{
    std::set<std::string> all;
    for (int i = 0; i < kInts; ++i) {
        all.insert("i" + std::to_string(i));
    }
    for (int j = 0; j < kReals; ++j) {
        all.insert("q" + std::to_string(j));
    }
    for (int b = 0; b < kBools; ++b) {
        all.insert("p" + std::to_string(b));
    }
    const std::string decls = "(set-logic QF_LIRA)" + declarations(all);
    for (unsigned seed = 1; seed <= 160; ++seed) {
        const bool open = seed % 2 == 0;
        Drawer d(seed, open);
        std::vector<T> definitions, assertions, assumptions;
        d.draw(definitions, assertions, assumptions);
        // the assumptions serve as further assertions here
        for (T &f : assumptions) {
            assertions.push_back(std::move(f));
        }
        std::mt19937 rng(seed * 7919u);
        std::string base = decls + (open ? "" : "(assert " + box_bounds(all) + ")");
        for (const T &f : definitions) {
            base += "(assert " + f.text + ")";
        }
        std::string script = base;
        // the live assertions by scope (the base scope first) and, per check,
        // the live assertions it sees
        std::vector<std::vector<const T *>> scopes(1);
        std::vector<std::vector<const T *>> checked;
        auto check = [&] {
            script += "(check-sat)";
            std::vector<const T *> live;
            for (const auto &s : scopes) {
                live.insert(live.end(), s.begin(), s.end());
            }
            checked.push_back(live);
        };
        for (const T &f : assertions) {
            if (rng() % 3 != 0) {
                script += "(push 1)";
                scopes.emplace_back();
            }
            script += "(assert " + f.text + ")";
            scopes.back().push_back(&f);
            check();
            if (scopes.size() > 1 && rng() % 2 == 0) {
                script += "(pop 1)";
                scopes.pop_back();
                check();
            }
        }
        while (scopes.size() > 1) {
            script += "(pop 1)";
            scopes.pop_back();
            check();
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + script);
        std::string expected;
        for (const auto &live : checked) {
            if (open) {
                std::string fresh = base;
                for (const T *f : live) {
                    fresh += "(assert " + f->text + ")";
                }
                // a fresh script the defaults leave undecided gives no
                // answer to hold the check to (such scripts are kept as
                // found cases of their own)
                const std::string answer = solve("", "", fresh + "(check-sat)", 20000);
                expected += definite(answer) ? answer : "?\n";
            } else {
                expected += box_satisfies(d.real_values, live) ? "sat\n" : "unsat\n";
            }
        }
        std::istringstream got(solve("", "", script, 20000 * static_cast<long>(checked.size())));
        std::istringstream want(expected);
        std::size_t n = 0;
        for (std::string g, w; std::getline(want, w); ++n) {
            if (!std::getline(got, g)) {
                g = "(nothing)";
            }
            if (w != "?") {
                EXPECT_EQ(g, w) << "check " << n + 1;
            } else {
                EXPECT_NE(g, "(nothing)") << "check " << n + 1;
            }
        }
    }
}

// Over unbounded integers and a free rational, a fresh solver on these
// assertions (satisfiable) walks a branch and bound without end under the
// defaults; the same assertions reached through nested scopes, with the
// checks between them, answer at once. The step budget turns the walk into
// an unknown.
TEST(LaZTieChains, FreeRationalBesideIfThenElseTiesAnswersAtOnce)
{
    const std::string script =
        "(set-logic QF_LIRA)(declare-fun i0 () Int)(declare-fun i1 () Int)(declare-fun i2 () Int)"
        "(declare-fun p0 () Bool)(declare-fun p1 () Bool)(declare-fun q0 () Real)(declare-fun q1 () Real)"
        "(declare-fun q2 () Real)"
        "(assert (= q0 (ite (<= (* (- 3) i0) (+ 0 i2)) 2.5 (- 1.5))))"
        "(assert (= (+ (* (- 1.0) q1) (* (- 2.0) q0) 1.5) (to_real i1)))"
        "(assert (=> (or (= (+ (* 2.0 q2) (- 1.0)) (to_real (to_int (+ (* 2.0 q2) (- 0.5))))) (< (+ (ite (<= (mod i1 "
        "2) i0) (- 1.0) q2) q2) (to_real (* 2 i1)))) (< (+ (ite (<= (div i1 3) i0) (- 2.0) q2) q1) (+ (ite p0 2.0 q2) "
        "q1))))"
        "(assert (or (=> (is_int (+ (ite p1 1.0 q0) q1)) (= (+ (ite (<= 2 i2) (- 1.0) q2) q0) (to_real i2))) (=> (< q2 "
        "(+ (ite p1 (- 2.0) q1) q1)) (= (+ (ite p1 (- 1.0) q1) q0) (to_real 1)))))"
        "(check-sat)";
    EXPECT_EQ(solve("", "", script, 20000), "sat\n");
}

// With proofs (no integer elimination through rational equalities, no
// refutation from the internal search): q0 is off the integers by the
// integrality assumption, and the bounds through the free rational q1 hold
// i2 + 2 * floor(1.5 - q0) strictly between 4.5 and 5, a strip with no
// integer that a branch and bound on single variables walks along without
// end; the split on that combination answers at once. The twin leaves the
// value 4.
TEST(LaZTieChains, StripsLeftByFreeRationalsAreSplitUnderProofs)
{
    const std::string decls = "(set-logic QF_LIRA)(declare-fun i1 () Int)(declare-fun i2 () Int)"
                              "(declare-fun q0 () Real)(declare-fun q1 () Real)";
    const std::string rest =
        "(assert (and (or (is_int (+ (* 2.0 q1) 1.0)) (< (+ q1 (- 1.5)) (+ (ite (<= i1 i2) (- 0.5) q0) q0))) "
        "(not (< (+ q1 0.5) (to_real i2)))))"
        "(check-sat-assuming ((is_int (+ (* (- 1.0) q0) 1.5)) (not (is_int (+ (* 2.0 q1) 1.0))) (> i1 i2)))";
    const struct {
        const char *bound, *answer;
    } cases[] = {
        {"(assert (< (+ (* 2.0 q0) 1.5) (to_real i2)))", "unsat"},
        {"(assert (< (+ (* 2.0 q0) 0.5) (to_real i2)))", "sat"},
    };
    for (const auto &c : cases) {
        const std::string script = decls + c.bound + rest;
        for (const char *option : {"", "proof_generation"}) {
            EXPECT_EQ(solve(option, *option ? "true" : "", script, 20000), std::string(c.answer) + "\n")
                << option << "\n"
                << script;
        }
    }
}
