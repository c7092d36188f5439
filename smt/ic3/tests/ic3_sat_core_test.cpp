// The Boolean IC3 prover over the model's graph: its verdicts against the
// abstraction prover with the state variables as predicates and against
// explicit exploration, on hand-made systems and a table of random Boolean
// systems; every counterexample and invariant is re-checked by a fresh
// solver, and the prover factory's choice of engine.
#include "smt/ic3/IC3SatCore.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/ProverFactory.h"
#include "smt/ic3/tests/ic3_test_models.h"
#include "smt/ic3/tests/ic3_test_support.h"
#include "smt/utils/LogStream.h"

#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <typeinfo>
#include <string>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Handle;

const char *const header = R"(
(declare-fun a () Bool) (declare-fun a.next () Bool)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun c () Bool) (declare-fun c.next () Bool)
(declare-fun i () Bool)
(define-fun sa () Bool (! a :next a.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun sc () Bool (! c :next c.next))
)";

// A random system over n state bits x0.. and two input bits; now and then
// a next-state relation rather than a function.
std::string random_boolean_system(std::mt19937 &rng, int n = 3, const char *annotation = ":invar-property 0")
{
    auto below = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
    std::vector<std::string> vars;
    std::string script;
    for (int j = 0; j < n; ++j) {
        const std::string v = "x" + std::to_string(j);
        vars.push_back(v);
        script += "(declare-fun " + v + " () Bool) (declare-fun " + v + ".next () Bool)\n(define-fun s" + v +
                  " () Bool (! " + v + " :next " + v + ".next))\n";
    }
    script += "(declare-fun i0 () Bool) (declare-fun i1 () Bool)\n";
    std::function<std::string(int, bool)> formula = [&](int depth, bool inputs) -> std::string {
        if (depth == 0 || below(3) == 0) {
            const int k = below(n + (inputs ? 2 : 0));
            const std::string v = k < n ? vars[static_cast<std::size_t>(k)] : "i" + std::to_string(k - n);
            return below(2) ? v : "(not " + v + ")";
        }
        const char *ops[] = {"and", "or", "=", "xor"};
        return std::string("(") + ops[below(4)] + " " + formula(depth - 1, inputs) + " " +
               formula(depth - 1, inputs) + ")";
    };
    std::string init = "(and true";
    for (const std::string &v : vars) {
        const int k = below(3);
        init += k == 0 ? " (not " + v + ")" : k == 1 ? " " + v : std::string(" true");
    }
    init += ")";
    std::string trans = "(and true";
    for (const std::string &v : vars) {
        const std::string eq = "(= " + v + ".next " + formula(2, true) + ")";
        trans += below(4) == 0 ? " (or " + eq + " (= " + v + ".next " + formula(1, false) + "))" : " " + eq;
    }
    trans += ")";
    return script + "(define-fun init () Bool (! " + init + " :init true))\n" +
           "(define-fun trans () Bool (! " + trans + " :trans true))\n" + "(define-fun p () Bool (! (or " +
           formula(2, false) + " " + formula(2, false) + ") " + annotation + "))\n";
}

struct Run {
    Tribool verdict;
    Witness witness;
};

// Proves property 0 with the engine, keeping its witness; the witness is
// checked against the declared system by a fresh solver.
template <class Engine> Run prove_with(SmtModelManager &m, const OptionsManager &opts)
{
    Engine e(m, opts);
    Run r{e.prove(0), {}};
    WitnessChecker check(m, opts);
    Term *p = m.user_property(0) ? m.user_property(0) : m.property(0).formula;
    if (r.verdict == Tribool::True) {
        EXPECT_TRUE(e.get_witness(r.witness));
        m.build_witness(0, true, r.witness);
        EXPECT_TRUE(check.check_invariant(r.witness, p)) << typeid(Engine).name();
    } else if (r.verdict == Tribool::False) {
        EXPECT_TRUE(e.get_counterexample(r.witness));
        m.build_witness(0, false, r.witness);
        EXPECT_TRUE(check.check_counterexample(r.witness, p)) << typeid(Engine).name();
    }
    return r;
}

// Whether the explicit states reach a violation, and the fewest steps to it.
int shortest_violation(SmtModelManager &m)
{
    const test::ExplicitStates s = test::explore(m, {});
    for (std::size_t k = 0; k < s.states.size(); ++k) {
        if (!test::holds_in(m, m.property(0).formula, s.states[k])) {
            return s.depth[k] + 1;
        }
    }
    return 0;
}

using Options = std::vector<std::pair<const char *, const char *>>;

// The graph prover's verdict (Undef when the model could not be read).
Tribool expect_agreement(const std::string &script, const Options &options, bool functional, int n = 3)
{
    Handle t;
    bool ok = qsol_ic3_read_model_string(t.h, script.c_str()) == 0;
    for (const auto &[key, value] : options) {
        ok = ok && qsol_ic3_set_option(t.h, key, value) == 0;
    }
    if (!ok || qsol_ic3_init(t.h, 1) != 0) {
        ADD_FAILURE() << qsol_ic3_last_error(t.h);
        return Tribool::Undef;
    }
    SmtModelManager &m = t.h->model;
    const int violation = shortest_violation(m);
    if (functional) {
        m.make_functional();
    }
    const Run graph = prove_with<IC3Sat>(m, t.h->options);
    const Run abs = prove_with<IC3SatAbs>(m, t.h->options);
    EXPECT_EQ(graph.verdict, abs.verdict) << script;
    EXPECT_EQ(graph.verdict, violation ? Tribool::False : Tribool::True) << script;
    if (graph.verdict == Tribool::False) {
        EXPECT_GE(static_cast<int>(graph.witness.size()), violation);
        // every step is a full state (and its inputs)
        for (const Cube &step : graph.witness) {
            EXPECT_GE(step.size(), static_cast<std::size_t>(n));
        }
    }
    return graph.verdict;
}

struct Setting {
    const char *name;
    Options options;
    bool functional = false;
};

// The core's search options, alone and combined; each run of the table
// must give the verdict of explicit exploration and a witness that checks.
const Setting settings[] = {
    {"defaults", {}},
    {"dual_rail", {{"ic3core.genmodel_dr", "true"}}},
    {"functional", {}, true},
    {"functional_no_lifting", {{"ic3core.genmodel_maxiter", "0"}}, true},
    {"functional_one_failure", {{"ic3core.genmodel_maxfail", "1"}, {"ic3core.genmodel_maxiter", "1"}}, true},
    {"ctg", {{"ic3core.use_ctg", "true"}}},
    {"ctg_one_failure", {{"ic3core.use_ctg", "true"}, {"ic3core.indgen_down_maxfail", "1"}}},
    {"ctg_unlimited", {{"ic3core.use_ctg", "true"}, {"ic3core.indgen_down_maxfail", "0"}}},
    {"one_round", {{"ic3core.indgen_maxiter", "1"}}},
    {"no_relind", {{"ic3core.use_relind", "false"}}},
    {"no_relind_ctg", {{"ic3core.use_relind", "false"}, {"ic3core.use_ctg", "true"}}},
    {"norelind_first", {{"ic3core.try_norelind", "true"}}},
    {"short_cex", {{"ic3core.short_cex", "true"}}},
    {"approx", {{"ic3core.solve_approx_limit", "1"}}},
    {"resets", {{"quorin.reset_frequency", "1"}}},
    {"no_resets", {{"quorin.reset_frequency", "0"}}},
    {"all_at_once",
     {{"ic3core.use_ctg", "true"},
      {"ic3core.try_norelind", "true"},
      {"ic3core.short_cex", "true"},
      {"ic3core.solve_approx_limit", "2"},
      {"ic3core.genmodel_dr", "true"},
      {"quorin.reset_frequency", "3"}}},
    {"functional_combined",
     {{"ic3core.use_relind", "false"},
      {"ic3core.indgen_maxiter", "1"},
      {"ic3core.genmodel_maxfail", "1"},
      {"ic3core.use_ctg", "true"}},
     true},
};

class Ic3SatRandom : public ::testing::TestWithParam<Setting>
{
};

TEST_P(Ic3SatRandom, VerdictsAgreeAndWitnessesCheck)
{
    std::mt19937 rng(20261219);
    int safe = 0, unsafe = 0;
    for (int n = 0; n < 40; ++n) {
        const int bits = n < 30 ? 3 : 5;
        const Tribool v =
            expect_agreement(random_boolean_system(rng, bits), GetParam().options, GetParam().functional, bits);
        safe += v == Tribool::True;
        unsafe += v == Tribool::False;
    }
    // the table mixes both verdicts
    EXPECT_GT(safe, 5);
    EXPECT_GT(unsafe, 5);
}

INSTANTIATE_TEST_SUITE_P(Options, Ic3SatRandom, ::testing::ValuesIn(settings),
                         [](const auto &info) { return std::string(info.param.name); });

// Hand-made systems: a bad initial state, a property that needs a
// strengthening to become inductive, a deep counterexample, a trivially
// true property.
TEST(Ic3SatCases, VerdictsAgreeAndWitnessesCheck)
{
    const std::string cases[] = {
        // a, b free initially: a bad state at once
        std::string(header) + R"(
(define-fun init () Bool (! true :init true))
(define-fun trans () Bool (! (and (= a.next a) (= b.next b) (= c.next c)) :trans true))
(define-fun p () Bool (! (or a b) :invar-property 0))
)",
        // a two-bit counter a b that skips 11; c latches 11 and never rises
        std::string(header) + R"(
(define-fun init () Bool (! (and (not a) (not b) (not c)) :init true))
(define-fun trans () Bool (! (and (= a.next (and (not a) b)) (= b.next (and (not a) (not b)))
                                  (= c.next (or c (and a b)))) :trans true))
(define-fun p () Bool (! (not c) :invar-property 0))
)",
        // a three-bit counter counting when i is set reaches 111
        std::string(header) + R"(
(define-fun init () Bool (! (and (not a) (not b) (not c)) :init true))
(define-fun trans () Bool (! (and (= a.next (xor a i)) (= b.next (xor b (and a i))) (= c.next (xor c (and a b i))))
                             :trans true))
(define-fun p () Bool (! (not (and a b c)) :invar-property 0))
)",
        std::string(header) + R"(
(define-fun init () Bool (! (not a) :init true))
(define-fun trans () Bool (! (= a.next (and a i)) :trans true))
(define-fun p () Bool (! (or a (not a)) :invar-property 0))
)",
    };
    for (const std::string &s : cases) {
        expect_agreement(s, {}, false);
        expect_agreement(s, {}, true);
    }
}

// The factory gives Boolean models the graph prover; through the handle its
// verdicts and witnesses are the module's.
TEST(Ic3SatCases, FactoryAndHandle)
{
    const std::string latch = std::string(header) + R"(
(define-fun init () Bool (! (and (not a) (not b)) :init true))
(define-fun trans () Bool (! (and (= a.next (not a)) (= b.next (or b (and a i))) (= c.next c)) :trans true))
(define-fun p () Bool (! (not b) :invar-property 0))
)";
    for (int mode : {0, 1, 5}) {
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, latch.c_str()), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
        EXPECT_NE(dynamic_cast<IC3Sat *>(t.h->prover.get()), nullptr) << mode;
        ASSERT_EQ(qsol_ic3_prove(t.h, 0), 1) << qsol_ic3_last_error(t.h);
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr);
        auto groups = test::groups_of(w);
        qsol_free(w);
        EXPECT_GE(groups.size(), 3u); // b rises at the second step at the earliest
        EXPECT_TRUE(test::witness_checks(t.h, 0, false, groups));
    }
}

// Systems whose proofs need learnt strengthenings: an n-bit counter that
// stops one short of all ones; two shift registers fed the same input
// that must stay equal; a token passed round a ring of n bits, of which
// two neighbours never hold it together (with a stuck bit, violated after
// n steps; with a stall input every state may stay where it is).
std::string declare_bits(const char *name, int n)
{
    std::string out;
    for (int j = 0; j < n; ++j) {
        const std::string v = name + std::to_string(j);
        out += "(declare-fun " + v + " () Bool) (declare-fun " + v + ".next () Bool)\n(define-fun s" + v +
               " () Bool (! " + v + " :next " + v + ".next))\n";
    }
    return out;
}

std::string bit(const char *name, int j, bool next = false)
{
    return name + std::to_string(j) + (next ? ".next" : "");
}

std::string stopping_counter(int n)
{
    std::string s = declare_bits("x", n), init = "(and true", step = "(and true", full = "(and true",
                stop = "(and (not x0)";
    std::string carry = "true";
    for (int j = 0; j < n; ++j) {
        init += " (not " + bit("x", j) + ")";
        step += " (= " + bit("x", j, true) + " (xor " + bit("x", j) + " " + carry + "))";
        carry = "(and " + carry + " " + bit("x", j) + ")";
        full += " " + bit("x", j);
        if (j > 0) {
            stop += " " + bit("x", j);
        }
    }
    std::string keep = "(and true";
    for (int j = 0; j < n; ++j) {
        keep += " (= " + bit("x", j, true) + " " + bit("x", j) + ")";
    }
    return s + "(define-fun init () Bool (! " + init + ") :init true))\n(define-fun trans () Bool (! (ite " + stop +
           ") " + keep + ") " + step + ")) :trans true))\n(define-fun p () Bool (! (not " + full +
           ")) :invar-property 0))\n";
}

std::string equal_shift_registers(int n)
{
    std::string s = declare_bits("x", n) + declare_bits("y", n) + "(declare-fun in () Bool)\n";
    std::string init = "(and true", trans = "(and (= x0.next in) (= y0.next in)";
    for (int j = 0; j < n; ++j) {
        init += " (= " + bit("x", j) + " " + bit("y", j) + ")";
        if (j > 0) {
            trans += " (= " + bit("x", j, true) + " " + bit("x", j - 1) + ") (= " + bit("y", j, true) + " " +
                     bit("y", j - 1) + ")";
        }
    }
    return s + "(define-fun init () Bool (! " + init + ") :init true))\n(define-fun trans () Bool (! " + trans +
           ") :trans true))\n(define-fun p () Bool (! (= " + bit("x", n - 1) + " " + bit("y", n - 1) +
           ") :invar-property 0))\n";
}

std::string token_ring(int n, bool stuck, bool stall = false)
{
    std::string s = declare_bits("t", n) + "(declare-fun stall () Bool)\n", init = "(and t0", trans = "(and true";
    for (int j = 0; j < n; ++j) {
        if (j > 0) {
            init += " (not " + bit("t", j) + ")";
        }
        std::string from = bit("t", (j + n - 1) % n);
        if (stuck && j == n - 1) {
            from = "(or " + from + " " + bit("t", j) + ")";
        }
        if (stall) {
            from = "(ite stall " + bit("t", j) + " " + from + ")";
        }
        trans += " (= " + bit("t", j, true) + " " + from + ")";
    }
    return s + "(define-fun init () Bool (! " + init + ") :init true))\n(define-fun trans () Bool (! " + trans +
           ") :trans true))\n(define-fun p () Bool (! (not (and " + bit("t", n - 1) + " t0)) :invar-property 0))\n";
}

// What a run of the graph prover did: its verdict, the search's counters
// and the size of its witness.
struct Footprint {
    Tribool verdict = Tribool::Undef;
    std::map<std::string, std::string> counters;
    std::size_t witness = 0;
};

Footprint run_graph(const std::string &script, const Options &options, bool functional)
{
    Footprint r;
    Handle t;
    bool ok = qsol_ic3_read_model_string(t.h, script.c_str()) == 0;
    for (const auto &[key, value] : options) {
        ok = ok && qsol_ic3_set_option(t.h, key, value) == 0;
    }
    if (!ok || qsol_ic3_init(t.h, 1) != 0) {
        ADD_FAILURE() << qsol_ic3_last_error(t.h);
        return r;
    }
    SmtModelManager &m = t.h->model;
    if (functional) {
        m.make_functional();
    }
    IC3Sat e(m, t.h->options);
    r.verdict = e.prove(0);
    EXPECT_FALSE(e.used_abstraction_prover());
    for (const auto &[name, value] : e.get_stats()) {
        if (name.rfind("num_", 0) == 0) {
            r.counters[name] = value;
        }
    }
    Witness w;
    if (r.verdict == Tribool::True) {
        e.get_witness(w);
    } else if (r.verdict == Tribool::False) {
        e.get_counterexample(w);
    }
    r.witness = w.size();
    return r;
}

// Every option of the search changes what the graph prover does on some
// system of a table (a counter of its statistics, or the witness), and
// never its verdict.
TEST(Ic3SatCases, EveryOptionChangesTheSearchNotTheVerdict)
{
    std::mt19937 rng(7);
    std::vector<std::string> systems{stopping_counter(4), equal_shift_registers(4), token_ring(6, false),
                                     token_ring(5, true), token_ring(5, false, true), token_ring(6, true, true)};
    for (int n = 0; n < 8; ++n) {
        systems.push_back(random_boolean_system(rng, 6));
    }
    struct Effect {
        const char *name;
        Options options;
        bool functional;
        const char *counter; // the statistic that must move (null: any, or the witness)
    };
    const Effect effects[] = {
        {"dual_rail", {{"ic3core.genmodel_dr", "true"}}, true, nullptr},
        {"no_lifting", {{"ic3core.genmodel_maxiter", "0"}}, true, nullptr},
        {"one_lifting_failure", {{"ic3core.genmodel_maxfail", "1"}}, true, nullptr},
        {"ctg", {{"ic3core.use_ctg", "true"}}, false, nullptr},
        {"ctg_one_failure", {{"ic3core.use_ctg", "true"}, {"ic3core.indgen_down_maxfail", "1"}}, false, nullptr},
        {"one_round", {{"ic3core.indgen_maxiter", "1"}}, false, nullptr},
        {"no_relind", {{"ic3core.use_relind", "false"}}, false, nullptr},
        {"norelind_first", {{"ic3core.try_norelind", "true"}}, false, "num_solve_calls"},
        {"short_cex", {{"ic3core.short_cex", "true"}}, false, nullptr},
        {"approx", {{"ic3core.solve_approx_limit", "1"}}, false, nullptr},
        {"resets", {{"quorin.reset_frequency", "1"}}, false, "num_reset_main"},
    };
    for (const Effect &e : effects) {
        bool moved = false;
        long ctgs = 0;
        for (const std::string &system : systems) {
            const Footprint base = run_graph(system, {}, e.functional);
            const Footprint with = run_graph(system, e.options, e.functional);
            EXPECT_EQ(base.verdict, with.verdict) << e.name << system;
            EXPECT_NE(with.verdict, Tribool::Undef) << e.name;
            if (e.counter) {
                moved = moved || base.counters.at(e.counter) != with.counters.at(e.counter);
            } else {
                moved = moved || base.counters != with.counters || base.witness != with.witness;
            }
            if (with.counters.count("num_added_ctgs")) {
                ctgs += std::stol(with.counters.at("num_added_ctgs"));
            }
        }
        EXPECT_TRUE(moved) << e.name;
        if (std::string(e.name).rfind("ctg", 0) == 0) {
            EXPECT_GT(ctgs, 0) << e.name;
        }
    }
}

} // namespace

namespace
{

long stat_value(const StatList &stats, const std::string &name)
{
    for (const auto &[k, v] : stats) {
        if (k == name) {
            return std::stol(v);
        }
    }
    return -1;
}

// K-liveness on the graph: a two-bit counter sets a latch at 3 ("always
// eventually always b" holds after four violations) or clears it there
// (violated once per round). The counting form, the least K and the lasso
// search change the search, not the verdict; the largest K ends it.
TEST(Ic3SatLiveness, CountingOptionsChangeTheSearchNotTheVerdict)
{
    const std::string counter = R"(
(declare-fun x0 () Bool) (declare-fun x0.next () Bool)
(declare-fun x1 () Bool) (declare-fun x1.next () Bool)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun s0 () Bool (! x0 :next x0.next))
(define-fun s1 () Bool (! x1 :next x1.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (not x0) (not x1) (not b)) :init true))
)";
    const std::pair<std::string, int> systems[] = {
        {qsol::ic3::test::fixture::boolean_latch, 0},
        {counter + "(define-fun trans () Bool (! (and (= x0.next (not x0)) (= x1.next (xor x1 x0)) (= b.next (and "
                   "(not b) (not (and x0 x1))))) :trans true))\n(define-fun p () Bool (! b :live-property 0))\n",
         1},
    };
    for (const auto &[system, verdict] : systems) {
        std::map<std::string, long> reached, vars;
        for (const char *use_counter : {"true", "false"}) {
            for (const char *min_k : {"0", "6"}) {
                const std::string name = std::string(use_counter) + "/" + min_k;
                Handle t;
                ASSERT_EQ(qsol_ic3_read_model_string(t.h, system.c_str()), 0) << qsol_ic3_last_error(t.h);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.use_counter", use_counter), 0);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.min_k", min_k), 0);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "true"), 0);
                ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
                auto *prover = dynamic_cast<IC3Sat *>(t.h->prover.get());
                ASSERT_NE(prover, nullptr);
                EXPECT_EQ(qsol_ic3_prove(t.h, 0), verdict) << name << ": " << qsol_ic3_last_error(t.h);
                EXPECT_FALSE(prover->used_abstraction_prover());
                reached[name] = stat_value(prover->get_stats(), "live_reached_k");
                vars[name] = static_cast<long>(prover->klive_handler().num_counter_vars());
                EXPECT_GE(reached[name], std::stol(min_k)) << name;
            }
        }
        if (verdict == 0) {
            // four violations before b holds for good
            EXPECT_EQ(reached["true/0"], 4);
            EXPECT_EQ(reached["false/0"], 4);
            EXPECT_EQ(reached["true/6"], 6);
            // a latch per violation, or three bits with their overflow bits
            EXPECT_EQ(vars["false/0"], 4);
            EXPECT_EQ(vars["true/0"], 6);
        }
    }
    // Without the lasso search a path refutes only once it passes a
    // violating state twice: before that the largest K ends the search.
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, systems[1].first.c_str()), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "1"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), -4);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "exceeded maximum K for K-liveness: 2");
}

// Whether "eventually always p" fails in the explicit states: a state
// violating p lies on a cycle.
bool violating_cycle(SmtModelManager &m, const test::ExplicitStates &s)
{
    for (std::size_t k = 0; k < s.states.size(); ++k) {
        if (test::holds_in(m, m.property(0).formula, s.states[k])) {
            continue;
        }
        std::vector<bool> seen(s.states.size(), false);
        std::vector<int> stack(s.succ[k].begin(), s.succ[k].end());
        while (!stack.empty()) {
            const int x = stack.back();
            stack.pop_back();
            if (static_cast<std::size_t>(x) == k) {
                return true;
            }
            if (!seen[static_cast<std::size_t>(x)]) {
                seen[static_cast<std::size_t>(x)] = true;
                stack.insert(stack.end(), s.succ[static_cast<std::size_t>(x)].begin(),
                             s.succ[static_cast<std::size_t>(x)].end());
            }
        }
    }
    return false;
}

// Whether the steps are a lasso of the declared system on which p fails:
// the first state initial, each step a transition, the last state equal to
// an earlier one and p false in between (the variables the engine added
// for counting left out).
bool violating_lasso(qsol_ic3 h, const std::vector<std::vector<qsol_term>> &steps)
{
    SmtModelManager &m = h->model;
    TermManager &tm = h->tm;
    auto own = [](Term *v) { return std::string(v->get_decl()->name).rfind(".{sv}", 0) != 0; };
    std::vector<TermMap> values(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (qsol_term l : steps[i]) {
            Term *t = static_cast<Term *>(l.repr);
            if (t->get_decl() == tm.get_not_decl()) {
                values[i][t->get_arg(0)] = tm.make_false();
            } else if (t->get_arity() == 2) {
                values[i][t->get_arg(0)] = t->get_arg(1);
            } else {
                values[i][t] = tm.make_true();
            }
        }
    }
    auto state = [&](std::size_t i) {
        std::vector<Term *> out;
        for (Term *v : m.state_vars()) {
            if (own(v)) {
                auto it = values[i].find(v);
                out.push_back(it == values[i].end() ? nullptr : it->second);
            }
        }
        return out;
    };
    auto eval = [&](Term *f, TermMap a) { return tm.substitute(f, a, false, false); };
    if (steps.size() < 2 || eval(m.user_init(), values[0]) != tm.make_true()) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        TermMap a;
        for (Term *v : m.state_vars()) {
            if (own(v)) {
                a[v] = values[i][v];
                a[m.next_var(v)] = values[i + 1][v];
            }
        }
        for (Term *v : m.inputs()) {
            if (values[i].find(v) != values[i].end()) {
                a[v] = values[i][v];
            }
        }
        if (eval(m.user_trans(), a) != tm.make_true()) {
            return false;
        }
    }
    const std::size_t last = steps.size() - 1;
    for (std::size_t j = 0; j < last; ++j) {
        if (state(j) != state(last)) {
            continue;
        }
        for (std::size_t i = j; i < last; ++i) {
            if (eval(m.user_property(0), values[i]) == tm.make_false()) {
                return true;
            }
        }
    }
    return false;
}

// Random Boolean liveness properties: with either counting form, with and
// without the lasso search, the graph prover's verdict is that of the
// explicit states, and its counterexamples re-execute.
TEST(Ic3SatLiveness, RandomSystemsAgreeWithTheExplicitStates)
{
    std::mt19937 rng(1912);
    int holds = 0, fails = 0;
    for (int n = 0; n < 24; ++n) {
        const std::string script = random_boolean_system(rng, 3, ":live-property 0");
        for (const char *use_counter : {"true", "false"}) {
            for (const char *bmc : {"true", "false"}) {
                Handle t;
                ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0) << qsol_ic3_last_error(t.h);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.use_counter", use_counter), 0);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", bmc), 0);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "60"), 0);
                ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
                const bool violated = violating_cycle(t.h->model, test::explore(t.h->model, {}));
                const int r = qsol_ic3_prove(t.h, 0);
                ASSERT_EQ(r, violated ? 1 : 0) << use_counter << bmc << script << qsol_ic3_last_error(t.h);
                holds += r == 0;
                fails += r == 1;
                if (r == 1) {
                    qsol_term *w = qsol_ic3_get_witness(t.h);
                    ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
                    const auto steps = test::groups_of(w);
                    qsol_free(w);
                    EXPECT_TRUE(violating_lasso(t.h, steps)) << use_counter << bmc << script;
                }
            }
        }
    }
    EXPECT_GT(holds, 8);
    EXPECT_GT(fails, 8);
}

// The statistics: 18 entries for an invariant, 20 with CTGs, one more in
// front for a liveness property; resets of the main solver only with a
// reset frequency the temporary literals reach.
TEST(Ic3SatCases, StatisticsAndResets)
{
    const std::string ring = token_ring(6, false, true);
    for (const char *ctg : {"false", "true"}) {
        for (const char *frequency : {"0", "2"}) {
            Handle t;
            ASSERT_EQ(qsol_ic3_read_model_string(t.h, ring.c_str()), 0);
            ASSERT_EQ(qsol_ic3_set_option(t.h, "ic3core.use_ctg", ctg), 0);
            ASSERT_EQ(qsol_ic3_set_option(t.h, "quorin.reset_frequency", frequency), 0);
            ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
            ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0);
            const StatList stats = t.h->prover->get_stats();
            ASSERT_EQ(stats.size(), std::string(ctg) == "true" ? 20u : 18u);
            EXPECT_EQ(stats.front().first, "num_solve_calls");
            EXPECT_EQ(stats.back().first, "prove_time");
            EXPECT_EQ(stat_value(stats, "num_reset_main") > 0, std::string(frequency) == "2") << ctg << frequency;
        }
    }
    Handle t;
    const std::string live = std::string(header) + R"(
(define-fun init () Bool (! (not a) :init true))
(define-fun trans () Bool (! (and (= a.next true) (= b.next b) (= c.next c)) :trans true))
(define-fun p () Bool (! a :live-property 0))
)";
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, live.c_str()), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
    ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
    const StatList stats = t.h->prover->get_stats();
    ASSERT_EQ(stats.size(), 19u);
    EXPECT_EQ(stats.front(), (std::pair<std::string, std::string>{"live_reached_k", "1"}));
}

// "ic3core.max_frames" ends a search that needs more frames with no
// answer; with enough frames the same system is refuted.
TEST(Ic3SatCases, FrameLimit)
{
    const std::string ring = token_ring(6, true);
    for (const auto &[limit, answer] : {std::pair<const char *, int>{"3", -4}, {"12", 1}}) {
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, ring.c_str()), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "ic3core.max_frames", limit), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
        EXPECT_EQ(qsol_ic3_prove(t.h, 0), answer) << limit;
    }
}

// The reset frequency of the solver sections: 1000 unless set; a value set
// by name beats one of a configuration text; a value that is no unsigned
// number is refused when the options are applied.
TEST(Ic3SatCases, ResetFrequencyOfTheSolverSections)
{
    OptionsManager fresh;
    EXPECT_EQ(fresh.reset_frequency(), 1000);
    std::istringstream text("[quorin-solver]\nreset_frequency = 9\n");
    ASSERT_TRUE(fresh.read_config(text));
    EXPECT_EQ(fresh.reset_frequency(), 9);
    OptionsManager named;
    named.set_option("quorin", "reset_frequency", "7");
    std::istringstream again("[quorin]\nreset_frequency = 9\n");
    ASSERT_TRUE(named.read_config(again));
    EXPECT_EQ(named.reset_frequency(), 7);
    named.set_option("quorin", "reset_frequency", "-2");
    try {
        named.apply(0);
        ADD_FAILURE() << "a negative reset frequency was accepted";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "bad value for option: reset_frequency, value: -2");
    }
}

// An engine's obligation manager hears of every obligation, predecessor
// and blocked obligation; its progress printer ends every progress line.
class CountingManager : public IC3ProofObligationManager
{
public:
    ProofObligation *create(const AigCube &cube, int frame, long serial, ProofObligation *parent) override
    {
        ++created;
        return new ProofObligation(cube, frame, serial, parent);
    }
    lbool on_predecessor(ProofObligation *o, int level, AigCube &cube, AigCube &inputs, AigCube &primed) override
    {
        (void)o;
        (void)level;
        (void)cube;
        (void)inputs;
        (void)primed;
        ++predecessors;
        return l_False;
    }
    void on_blocked(ProofObligation *o, int level) override
    {
        (void)o;
        (void)level;
        ++blocked;
    }
    int created = 0, predecessors = 0, blocked = 0;
};

class MarkPrinter : public IC3ProgressPrinter
{
public:
    void print(LogStream &log) override { log << " [mark]"; }
};

TEST(Ic3SatCases, ObligationManagerAndProgressLine)
{
    for (const auto &[system, verdict] :
         {std::pair<std::string, Tribool>{token_ring(6, false, true), Tribool::True},
          std::pair<std::string, Tribool>{token_ring(5, true, true), Tribool::False}}) {
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, system.c_str()), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
        SmtModelManager &m = t.h->model;
        IC3SolverFactory *factory = get_solver_factory("quorin");
        IC3SatInitializer init(factory);
        IC3SatModelExtractor extractor;
        IC3SatModelGeneralizer lifter;
        IC3SatCubeGeneralizer cubegen;
        IC3SatCexHandler cex(factory);
        IC3SatCubeBlocker blocker;
        IC3SatDebugger debugger(factory);
        CountingManager pom;
        MarkPrinter printer;
        LogStream log;
        std::ostringstream out;
        log.set_output(out);
        log.verbosity = 3;
        log.enable_section("IC3");
        IC3Core core(&log, m, t.h->options, &init, &extractor, &lifter, &cubegen, &cex, &blocker, nullptr, &pom,
                     &printer, &debugger);
        ASSERT_EQ(core.prove(0), verdict);
        EXPECT_GT(pom.created, 0);
        EXPECT_GT(pom.predecessors, 0);
        EXPECT_GT(pom.blocked, 0);
        // a line per opened frame: its number, then the active cubes of
        // every frame, then the printer's part
        EXPECT_NE(out.str().find("   2 : 0"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(" [mark]\n"), std::string::npos) << out.str();
        Witness w;
        if (verdict == Tribool::False) {
            ASSERT_TRUE(core.get_counterexample(w));
            m.build_witness(0, false, w);
            EXPECT_TRUE(WitnessChecker(m, t.h->options).check_counterexample(w, m.property(0).formula));
        }
    }
}

} // namespace

namespace
{

// The counting variables of a K-liveness proof belong to that proof: the
// checks after it on the same handle see the declared system only (their
// witnesses name no counting variable), with the verdicts of fresh handles.
TEST(Ic3SatLiveness, CountingVariablesLeaveWithTheirProof)
{
    const std::string system = R"(
(declare-fun x0 () Bool) (declare-fun x0.next () Bool)
(declare-fun x1 () Bool) (declare-fun x1.next () Bool)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun s0 () Bool (! x0 :next x0.next))
(define-fun s1 () Bool (! x1 :next x1.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (not x0) (not x1) (not b)) :init true))
(define-fun trans () Bool (! (and (= x0.next (not x0)) (= x1.next (xor x1 x0)) (= b.next (or b (and x0 x1)))) :trans true))
(define-fun p () Bool (! b :live-property 0))
(define-fun q () Bool (! (not (and x0 x1)) :invar-property 1))
(define-fun r () Bool (! (or b (not (and x0 b))) :invar-property 2))
(define-fun p2 () Bool (! x0 :live-property 3))
)";
    auto counting = [](qsol_ic3 h, const qsol_term *w) {
        int n = 0;
        for (const auto &g : test::groups_of(w)) {
            for (qsol_term l : g) {
                n += h->tm.term_to_string(static_cast<Term *>(l.repr)).find(".{sv}") != std::string::npos;
            }
        }
        return n;
    };
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, system.c_str()), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "true"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
    const std::size_t declared = t.h->model.state_vars().size();
    // (property, verdict) in order: a proof by counting first, then the rest.
    for (const auto &[prop, verdict] : {std::pair{0, 0}, {3, 1}, {1, 1}, {2, 0}, {0, 0}, {1, 1}}) {
        ASSERT_EQ(qsol_ic3_prove(t.h, prop), verdict) << prop << ": " << qsol_ic3_last_error(t.h);
        Handle fresh;
        ASSERT_EQ(qsol_ic3_read_model_string(fresh.h, system.c_str()), 0);
        ASSERT_EQ(qsol_ic3_set_option(fresh.h, "klive.bmc", "true"), 0);
        ASSERT_EQ(qsol_ic3_init(fresh.h, 1), 0);
        EXPECT_EQ(qsol_ic3_prove(fresh.h, prop), verdict) << prop;
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr) << prop << ": " << qsol_ic3_last_error(t.h);
        if (t.h->model.property(prop).kind == 1 && verdict == 0) {
            // the proof's own invariant is over the counter
            EXPECT_GT(counting(t.h, w), 0) << prop;
        } else {
            EXPECT_EQ(counting(t.h, w), 0) << prop;
        }
        if (t.h->model.property(prop).kind == 0) {
            EXPECT_TRUE(test::witness_checks(t.h, prop, verdict == 0, test::groups_of(w))) << prop;
        }
        EXPECT_EQ(t.h->model.state_vars().size() == declared, t.h->model.property(prop).kind == 0) << prop;
        qsol_free(w);
    }
    // the next proof starts from the declared system
    ASSERT_EQ(qsol_ic3_prove(t.h, 1), 1);
    EXPECT_EQ(t.h->model.state_vars().size(), declared);
}

} // namespace
