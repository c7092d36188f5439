// Drawn scripts over boxed integers and rationals tied to them by
// equalities (q = (sum a * i + k) / c): named linear atoms over both, some
// in pairs bounding one row from both sides, asserted at the top and inside
// a scope, answered by check-sat and check-sat-assuming (selector literals
// that imply further atoms) across push and pop. Every answer is the box's
// (a brute force over the integers, the rationals read off their ties), and
// every unsat core is unsat in the box on its own together with the
// assumptions. Integer equalities derived from the ties and from rows fixed
// between two bounds feed the integer search: a premise left out of such a
// derivation shows as a core the box satisfies, an equality derived wrongly
// as a wrong answer.
#include "smt/tests/script_run.h"
#include "smt/utils/Number.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace qsol;

namespace {

constexpr int kInts = 3;
constexpr int kReals = 2;
constexpr long kBox = 2;

// sum coeffs[v] * x_v + halves / 2, over i0.. then q0..
struct Linear {
    std::vector<long> coeffs = std::vector<long>(kInts + kReals, 0);
    long halves = 0;
};

std::string numeral(long halves)
{
    const long whole = (halves < 0 ? -halves : halves) / 2;
    std::string s = std::to_string(whole) + ((halves % 2 != 0) ? ".5" : ".0");
    return halves < 0 ? "(- " + s + ")" : s;
}

std::string var_name(int v)
{
    return v < kInts ? "(to_real i" + std::to_string(v) + ")" : "q" + std::to_string(v - kInts);
}

std::string text(const Linear &l)
{
    std::string s = "(+ 0.0";
    for (int v = 0; v < kInts + kReals; ++v) {
        if (l.coeffs[static_cast<std::size_t>(v)] != 0) {
            s += " (* " + numeral(2 * l.coeffs[static_cast<std::size_t>(v)]) + " " + var_name(v) + ")";
        }
    }
    return s + " " + numeral(l.halves) + ")";
}

Number value(const Linear &l, const std::vector<Number> &point)
{
    Number sum(l.halves);
    sum /= Number(2L);
    for (std::size_t v = 0; v < point.size(); ++v) {
        Number t(l.coeffs[v]);
        t *= point[v];
        sum += t;
    }
    return sum;
}

// row op 0
struct Atom {
    Linear row;
    const char *op = "<=";
};

bool holds(const Atom &a, const std::vector<Number> &point)
{
    const int s = value(a.row, point).sign();
    const std::string op = a.op;
    return op == "<=" ? s <= 0 : op == "<" ? s < 0 : op == "=" ? s == 0 : op == ">=" ? s >= 0 : s > 0;
}

struct Drawn {
    // c * q_j = ties[j] (over the integers)
    std::vector<Linear> ties;
    std::vector<long> tie_scale;
    std::vector<Atom> named;    // n0.. : the first two at the top, the rest in the scope
    std::vector<Atom> selected; // p_k => selected[k]
    std::vector<int> assumed;   // the selectors assumed after the pop
};

Drawn draw(unsigned seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); };
    Drawn d;
    for (int j = 0; j < kReals; ++j) {
        Linear t;
        for (int v = 0; v < kInts; ++v) {
            t.coeffs[static_cast<std::size_t>(v)] = pick(-2, 2);
        }
        t.halves = pick(-3, 3);
        d.ties.push_back(t);
        d.tie_scale.push_back(pick(1, 3));
    }
    const auto row = [&] {
        Linear l;
        const long terms = pick(2, 3);
        for (long n = 0; n < terms; ++n) {
            long c = pick(-3, 3);
            l.coeffs[static_cast<std::size_t>(pick(0, kInts + kReals - 1))] = c == 0 ? 1 : c;
        }
        return l;
    };
    const auto atoms = [&](std::vector<Atom> &out, std::size_t count) {
        static const char *const ops[] = {"<=", "<", "=", ">=", ">"};
        while (out.size() < count) {
            Linear l = row();
            if (pick(0, 2) == 0) {
                // a band: lo <= row <= lo + w, one or two integer values of
                // the row when it is over integers
                const long lo = pick(-4, 4);
                Linear below = l, above = l;
                below.halves = -lo;
                above.halves = -(lo + pick(0, 4));
                out.push_back(Atom{below, pick(0, 1) ? ">=" : ">"});
                out.push_back(Atom{above, pick(0, 1) ? "<=" : "<"});
                continue;
            }
            l.halves = pick(-6, 6);
            out.push_back(Atom{l, ops[pick(0, 4)]});
        }
    };
    atoms(d.named, 6);
    atoms(d.selected, 3);
    for (int k = 0; k < static_cast<int>(d.selected.size()); ++k) {
        if (pick(0, 1)) {
            d.assumed.push_back(k);
        }
    }
    return d;
}

std::string atom_text(const Atom &a) { return std::string("(") + a.op + " " + text(a.row) + " 0.0)"; }

// Whether some point of the box meets the atoms (indices into named) and
// the selected atoms `sel`.
bool box_sat(const Drawn &d, const std::vector<int> &named, const std::vector<int> &sel)
{
    const long side = 2 * kBox + 1;
    std::vector<Number> point(kInts + kReals);
    for (long n = 0; n < side * side * side; ++n) {
        long rest = n;
        for (int i = 0; i < kInts; ++i, rest /= side) {
            point[static_cast<std::size_t>(i)] = Number(rest % side - kBox);
        }
        for (int j = 0; j < kReals; ++j) {
            Number q = value(d.ties[static_cast<std::size_t>(j)], point);
            q /= Number(d.tie_scale[static_cast<std::size_t>(j)]);
            point[static_cast<std::size_t>(kInts + j)] = q;
        }
        bool all = true;
        for (int k : named) {
            all = all && holds(d.named[static_cast<std::size_t>(k)], point);
        }
        for (int k : sel) {
            all = all && holds(d.selected[static_cast<std::size_t>(k)], point);
        }
        if (all) {
            return true;
        }
    }
    return false;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> r;
    for (int k = from; k < to; ++k) {
        r.push_back(k);
    }
    return r;
}

// The script and the checks in the order it runs them: which named atoms
// and selectors each check has in force.
struct Check {
    std::vector<int> named, selected;
};

std::string script_text(const Drawn &d, bool cores, std::vector<Check> &checks, const std::vector<bool> &unsat)
{
    std::string s = "(set-logic QF_LIRA)";
    for (int i = 0; i < kInts; ++i) {
        const std::string v = "i" + std::to_string(i);
        s += "(declare-fun " + v + " () Int)(assert (<= (- " + std::to_string(kBox) + ") " + v + " " +
             std::to_string(kBox) + "))";
    }
    for (int j = 0; j < kReals; ++j) {
        const std::string q = "q" + std::to_string(j);
        s += "(declare-fun " + q + " () Real)(assert (= (* " + numeral(2 * d.tie_scale[static_cast<std::size_t>(j)]) +
             " " + q + ") " + text(d.ties[static_cast<std::size_t>(j)]) + "))";
    }
    for (std::size_t k = 0; k < d.selected.size(); ++k) {
        const std::string p = "p" + std::to_string(k);
        s += "(declare-fun " + p + " () Bool)(assert (=> " + p + " " + atom_text(d.selected[k]) + "))";
    }
    const auto named = [&](std::size_t k) {
        return "(assert (! " + atom_text(d.named[k]) + " :named n" + std::to_string(k) + "))";
    };
    const auto core = [&](std::size_t check) {
        return cores && check < unsat.size() && unsat[check] ? "(get-unsat-core)" : "";
    };
    checks.clear();
    s += named(0) + named(1) + "(push 1)";
    for (std::size_t k = 2; k < d.named.size(); ++k) {
        s += named(k);
    }
    s += "(check-sat)";
    checks.push_back({range(0, static_cast<int>(d.named.size())), {}});
    s += core(0);
    s += "(check-sat-assuming (";
    for (int k : d.assumed) {
        s += " p" + std::to_string(k);
    }
    s += "))";
    checks.push_back({range(0, static_cast<int>(d.named.size())), d.assumed});
    s += core(1);
    s += "(pop 1)(check-sat-assuming (";
    for (int k : d.assumed) {
        s += " p" + std::to_string(k);
    }
    s += "))";
    checks.push_back({range(0, 2), d.assumed});
    s += core(2);
    s += "(check-sat)";
    checks.push_back({range(0, 2), {}});
    s += core(3);
    return s;
}

std::vector<int> core_names(const std::string &line)
{
    std::vector<int> out;
    std::istringstream in(line.substr(1, line.size() - 2));
    for (std::string name; in >> name;) {
        EXPECT_EQ(name[0], 'n') << line;
        out.push_back(std::stoi(name.substr(1)));
    }
    return out;
}

// Runs the drawn script of each seed plainly and with unsat cores; the
// number of cores checked goes to `unsat_cores`.
void check_seeds(const std::vector<unsigned> &seeds, int &unsat_cores)
{
    for (const unsigned seed : seeds) {
        const Drawn d = draw(seed);
        std::vector<Check> checks;
        script_text(d, false, checks, {});
        std::vector<bool> unsat;
        std::string expected;
        for (const Check &c : checks) {
            unsat.push_back(!box_sat(d, c.named, c.selected));
            expected += unsat.back() ? "unsat\n" : "sat\n";
        }
        for (const bool cores : {false, true}) {
            const std::string script = script_text(d, cores, checks, unsat);
            Configuration config;
            if (cores) {
                config.unsat_core_generation = 1;
            }
            Environment env(config);
            const std::string out = qsol::testing::run_script(env, script);
            std::istringstream lines(out);
            std::string answers;
            std::size_t check = 0;
            for (std::string line; std::getline(lines, line);) {
                if (line == "sat" || line == "unsat" || line == "unknown") {
                    answers += line + "\n";
                    ++check;
                    continue;
                }
                ASSERT_TRUE(cores && !line.empty() && line[0] == '(' && check > 0 && check <= checks.size())
                    << line << "\nseed " << seed << "\n"
                    << script;
                const std::vector<int> core = core_names(line);
                EXPECT_FALSE(box_sat(d, core, checks[check - 1].selected))
                    << "core " << line << " of check " << check << " is satisfiable\nseed " << seed << "\n"
                    << script;
                ++unsat_cores;
            }
            EXPECT_EQ(answers, expected) << "seed " << seed << (cores ? " with cores\n" : "\n") << script;
        }
    }
}

TEST(LaTieCores, DrawnScriptsAnswerAsTheBoxSaysAndCoresAreUnsatAlone)
{
    std::vector<unsigned> seeds;
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        seeds.push_back(seed);
    }
    int unsat_cores = 0;
    check_seeds(seeds, unsat_cores);
    EXPECT_GT(unsat_cores, 50);
}

// Found draws. 1565: the solved form of the integer equalities was made
// inside a scope, over fresh variables the pop handed back to the variable
// counter; kept after the pop (the equalities were the same), its fresh
// variables came out of the counter again as slacks of the rewritten
// constraints, a slack defined through itself.
TEST(LaTieCores, FoundDrawsAnswerAsTheBoxSays)
{
    int unsat_cores = 0;
    check_seeds({1565}, unsat_cores);
}

} // namespace
