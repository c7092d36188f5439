// Interpolation with the graph solver of difference constraints: the runs
// of one side's edges along a negative cycle, and drawn interpolation
// queries over difference logic and over UF with linear integer arithmetic
// in two or three groups (tests/support/RandomItpScript.h), whose every
// interpolant is checked by a fresh default solver: its side implies it,
// the other side contradicts it, and it reads where only the symbols both
// sides share are declared.
#include "smt/env/Environment.h"
#include "smt/tests/script_run.h"
#include "smt/theory/dl/CycleRuns.h"
#include "tests/support/RandomItpScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qsol;
using qsol::dl::CycleRuns;
using qsol::dl::SideEdge;
using qsol::dl::Weight;
namespace drawn = test_support::itp_scripts;

Weight w(long c, long k = 0) { return Weight(Number(c), k); }

// Runs A -> B of the cycle, as from, to, c, k.
struct RunCase {
    const char *name;
    std::vector<SideEdge> edges;
    int nodes;
    bool swap;
    bool found, all_a;
    std::vector<std::vector<long>> runs;
};

TEST(DlCycleRuns, RunsOfOneSidesEdgesAlongTheNegativeCycle)
{
    const RunCase cases[] = {
        {"one run of two edges",
         {{0, 1, w(2), true}, {1, 2, w(3), true}, {2, 0, w(-6), false}},
         3,
         false,
         true,
         false,
         {{0, 2, 5, 0}}},
        {"the run that wraps past the first edge",
         {{1, 2, w(3), true}, {2, 0, w(-6), false}, {0, 1, w(2), true}},
         3,
         false,
         true,
         false,
         {{0, 2, 5, 0}}},
        {"two runs",
         {{0, 1, w(1), true}, {1, 2, w(-1), false}, {2, 3, w(1), true}, {3, 0, w(-2), false}},
         4,
         false,
         true,
         false,
         {{0, 1, 1, 0}, {2, 3, 1, 0}}},
        {"the other side's runs",
         {{0, 1, w(1), true}, {1, 2, w(-1), false}, {2, 3, w(1), true}, {3, 0, w(-2), false}},
         4,
         true,
         true,
         false,
         {{1, 2, -1, 0}, {3, 0, -2, 0}}},
        {"A alone", {{0, 1, w(1), true}, {1, 0, w(-2), true}}, 2, false, true, true, {}},
        {"B alone", {{0, 1, w(1), false}, {1, 0, w(-2), false}}, 2, false, true, false, {}},
        {"strict edges of weight zero",
         {{0, 1, w(0, -1), true}, {1, 0, w(0), false}},
         2,
         false,
         true,
         false,
         {{0, 1, 0, -1}}},
        {"no negative cycle", {{0, 1, w(1), true}, {1, 0, w(-1), false}}, 2, false, false, false, {}},
        {"a cycle beside edges that hang off it",
         {{3, 0, w(-5), false}, {0, 1, w(4), true}, {1, 2, w(-2), false}, {2, 1, w(1), true}, {2, 4, w(0), true}},
         5,
         false,
         true,
         false,
         {{2, 1, 1, 0}}},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CycleRuns r = dl::cycle_runs(c.edges, c.nodes, c.swap);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.all_a, c.all_a);
        std::vector<std::vector<long>> got;
        for (const dl::Run &run : r.runs) {
            long value = 0;
            EXPECT_TRUE(run.w.c.inline_integer(value));
            got.push_back({run.from, run.to, value, run.w.k});
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.runs);
    }
}

struct Outcome {
    std::string out, stats;
    std::string first; // a staged script's first answer
};

// The script under interpolation, the graph solver on for difference logic
// as the command-line runner has it, with the interpolation mode given.
Outcome run_interpolating(const drawn::Query &q, int mode)
{
    Configuration config;
    const bool dl = q.kind != drawn::Kind::UfLia;
    qsol::testing::configure(config, {{"interpolation", "true"},
                                      {dl ? "theory.la.difference_solver" : "", "true"},
                                      {dl ? "theory.eq_propagation" : "", "false"}});
    config.theory.la.interpolation_mode = mode;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    qsol::testing::StepBudget budget(400000);
    env.set_termination_test(&budget);
    Outcome o;
    o.out = qsol::testing::run_script(env, q.script());
    std::ostringstream stats;
    env.print_search_stats(stats, "");
    o.stats = stats.str();
    return o;
}

std::string first_line(const std::string &script)
{
    Configuration config;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    const std::string out = qsol::testing::run_script(env, script);
    return out.substr(0, out.find('\n'));
}

long stat_value(const std::string &stats, const std::string &name)
{
    const std::size_t at = stats.find(":" + name + " ");
    return at == std::string::npos ? -1 : std::stol(stats.substr(at + name.size() + 2));
}

// Checks every interpolant of an unsatisfiable query; the answer.
std::string check_query(const drawn::Query &q, int mode, Outcome &o)
{
    o = run_interpolating(q, mode);
    std::istringstream lines(o.out);
    std::string answer;
    if (q.staged()) {
        std::getline(lines, o.first);
    }
    std::getline(lines, answer);
    EXPECT_EQ(answer, first_line(q.plain_script())) << "the interpolating configuration answers otherwise";
    if (answer != "unsat") {
        return answer;
    }
    const std::string logic = "(set-logic " + q.check_logic() + ")";
    for (int cut = 1; cut < q.groups; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        std::string itp;
        std::getline(lines, itp);
        EXPECT_FALSE(itp.empty() || itp.find("(error") == 0) << "no interpolant: " << itp;
        if (itp.empty() || itp.find("(error") == 0) {
            continue;
        }
        const std::string decls = logic + q.declarations_text();
        EXPECT_EQ(first_line(decls + "(assert " + q.side(cut, true) + ")(assert (not " + itp + "))(check-sat)"),
                  "unsat")
            << "its side does not imply " << itp;
        EXPECT_EQ(first_line(decls + "(assert " + q.side(cut, false) + ")(assert " + itp + ")(check-sat)"), "unsat")
            << itp << " is consistent with the other side";
        const std::string shared = first_line(logic + q.declarations_text(cut) + "(assert " + itp + ")(check-sat)");
        EXPECT_TRUE(shared == "sat" || shared == "unsat") << itp << " names a symbol not shared: " << shared;
    }
    return answer;
}

// Difference logic over the integers and the rationals, in each
// interpolation mode: the graph solver stays on and gives every
// interpolant.
TEST(DlInterpolation, DrawnDifferenceQueriesGiveCheckedInterpolantsFromTheGraphSolver)
{
    for (drawn::Kind kind : {drawn::Kind::Idl, drawn::Kind::Rdl}) {
        unsigned unsat = 0, over = 0;
        for (std::uint64_t seed = 1; seed <= 60; ++seed) {
            // every third draw hands over to the simplex after a first check
            const drawn::Query q = drawn::Drawer(seed).draw(kind, 1, seed % 3 == 0);
            const int mode = static_cast<int>(seed / 3 % 3);
            SCOPED_TRACE(std::string(drawn::kind_name(kind)) + " seed " + std::to_string(seed) + " mode " +
                         std::to_string(mode));
            Outcome o;
            const std::string answer = check_query(q, mode, o);
            unsat += answer == "unsat";
            // the atom outside the fragment is told once the first check
            // left something to search
            const bool handed = q.staged() && o.first == "sat";
            EXPECT_NE(o.stats.find(handed ? ":la-difference-solver handed over" : ":la-difference-solver on"),
                      std::string::npos)
                << o.stats;
            over += handed && answer == "unsat";
        }
        // the draws must reach the interpolants
        EXPECT_GE(unsat, 10u) << drawn::kind_name(kind);
        EXPECT_GE(over, 1u) << drawn::kind_name(kind) << ": no refutation after a hand-over";
    }
}

// Difference constraints that fix one difference both ways (a cycle of
// weight zero, its edges spread over the groups) and an equality over two of
// its nodes, which a clause of some group needs false: the graph solver sees
// the equality implied by paths both ways, a refutation that no single
// negative cycle holds, which interpolation must still explain.
TEST(DlInterpolation, EqualitiesFixedByZeroCyclesAcrossGroupsGiveCheckedInterpolants)
{
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 5;
        auto pick = [&](unsigned n) { return static_cast<unsigned>(test_support::splitmix_next(state) % n); };
        drawn::Query q;
        q.kind = seed % 2 ? drawn::Kind::Idl : drawn::Kind::Rdl;
        q.groups = 2 + static_cast<int>(pick(2));
        const bool real = q.kind == drawn::Kind::Rdl;
        const std::string sort = real ? "Real" : "Int";
        auto num = [&](long c) {
            const std::string mag = std::to_string(c < 0 ? -c : c) + (real ? ".0" : "");
            return c < 0 ? "(- " + mag + ")" : mag;
        };
        const unsigned n = 3 + pick(3);
        std::vector<long> weight(n);
        long total = 0;
        for (unsigned i = 0; i + 1 < n; ++i) {
            weight[i] = static_cast<long>(pick(7)) - 3;
            total += weight[i];
        }
        weight[n - 1] = -total;
        std::vector<unsigned> uses(n + 1, 0);
        auto assert_in = [&](int g, const std::string &f, std::vector<unsigned> nodes) {
            q.assertions.emplace_back(g, f);
            for (unsigned v : nodes) {
                uses[v] |= 1u << g;
            }
        };
        auto name = [](unsigned v) { return "v" + std::to_string(v); };
        // x(i+1) - x(i) <= w(i) around the cycle, every group given an edge
        const auto groups = static_cast<unsigned>(q.groups);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned j = (i + 1) % n;
            assert_in(static_cast<int>(i < groups ? (i + static_cast<unsigned>(seed)) % groups : pick(groups)),
                      "(<= (- " + name(j) + " " + name(i) + ") " + num(weight[i]) + ")", {i, j});
        }
        // the equality the cycle fixes, needed false by a group's clauses
        const unsigned a = pick(n), b = (a + 1 + pick(n - 1)) % n;
        long d = 0; // x(b) - x(a) along the cycle
        for (unsigned i = a; i != b; i = (i + 1) % n) {
            d += weight[i];
        }
        const std::string eq = "(= " + name(b) + " (+ " + name(a) + " " + num(d) + "))";
        const int g = static_cast<int>(pick(static_cast<unsigned>(q.groups)));
        assert_in(g, "(or (not " + eq + ") (> " + name(n) + " " + num(5) + "))", {a, b, n});
        assert_in(g, "(or (not " + eq + ") (< " + name(n) + " " + num(3) + "))", {a, b, n});
        for (unsigned v = 0; v <= n; ++v) {
            q.declarations.emplace_back(name(v), "(declare-fun " + name(v) + " () " + sort + ")");
            q.symbols.emplace_back(name(v), uses[v]);
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + q.script());
        Outcome o;
        EXPECT_EQ(check_query(q, static_cast<int>(seed % 3), o), "unsat");
    }
}

// A printed proof of the graph solver sums the negative cycle's
// constraints, an equality as the bound its edge stands for (as the simplex
// prints it): x = y + 2 with z <= x against z - y <= 1 takes its lower bound,
// against z - y >= 3 (z >= x) its upper bound; a literal off the cycle stays
// out of the sum.
TEST(DlInterpolation, PrintedProofsSumTheCycleWithEachEqualityInItsDirection)
{
    struct Case {
        const char *name, *assertions, *hyp_eq, *left_out;
    };
    const Case cases[] = {
        {"lower bound", "(assert (<= (- x z) 0.0))(assert (<= (- z y) 1.0))", "(la-hyp-eq 1 (= (+ x (* (- 1) y)) 2))",
         nullptr},
        {"upper bound", "(assert (<= (- z x) 0.0))(assert (>= (- z y) 3.0))",
         "(la-hyp-eq (- 1) (= (+ x (* (- 1) y)) 2))", nullptr},
        {"a literal off the cycle",
         "(assert (<= (- x z) 0.0))(assert (or (<= (- z y) 1.0) (<= (- w z) 9.0)))"
         "(assert (or (<= (- z y) 1.0) (> (- w z) 9.0)))",
         "(la-hyp-eq 1 (= (+ x (* (- 1) y)) 2))", "(la-hyp (<= (+ w"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *graph : {"true", "false"}) {
            Configuration config;
            qsol::testing::configure(config, {{"interpolation", "true"}, {"theory.la.difference_solver", graph}});
            Environment env(config);
            const std::string out = qsol::testing::run_script(
                env, std::string("(set-logic QF_RDL)(declare-fun x () Real)(declare-fun y () Real)"
                                 "(declare-fun z () Real)(declare-fun w () Real)(assert (= x (+ y 2.0)))") +
                         c.assertions + "(check-sat)(get-proof)");
            EXPECT_EQ(out.substr(0, 6), "unsat\n") << out;
            EXPECT_NE(out.find(c.hyp_eq), std::string::npos) << graph << "\n" << out;
            if (c.left_out) {
                EXPECT_EQ(out.find(c.left_out), std::string::npos) << graph << "\n" << out;
            }
        }
    }
}

// UF with linear integer arithmetic: the simplex implies bounds under
// interpolation too, and every interpolant holds.
TEST(DlInterpolation, DrawnUfLiaQueriesImplyBoundsAndGiveCheckedInterpolants)
{
    unsigned unsat = 0;
    long implications = 0;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        const drawn::Query q = drawn::Drawer(seed).draw(drawn::Kind::UfLia, 1, seed % 3 == 0);
        SCOPED_TRACE("seed " + std::to_string(seed));
        Outcome o;
        unsat += check_query(q, static_cast<int>(seed / 3 % 3), o) == "unsat";
        implications += std::max(0L, stat_value(o.stats, "la-implications"));
    }
    EXPECT_GE(unsat, 10u);
    EXPECT_GT(implications, 0);
}

} // namespace
