// Options of the IC3 core that change how the search goes, never what it
// answers: on infinite-state systems every setting gives the default's
// verdict with a witness the checker accepts, and each setting changes the
// search somewhere (its statistics or the counterexample's length).
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;
using qsol::ic3::test::witness_checks;

struct System {
    const char *name;
    const char *script;
    bool holds;
};

const System systems[] = {
    // x climbs by 1 or 2 while y follows; x = 7 is reached
    {"climb", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Int) (declare-fun y.next () Int)
(declare-fun go () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun init () Bool (! (and (= x 0) (= y 0)) :init true))
(define-fun trans () Bool (! (and (= x.next (ite go (+ x 2) (+ x 1))) (= y.next x)) :trans true))
(define-fun p () Bool (! (not (= x 7)) :invar-property 0))
)",
     false},
    // y stays below x
    {"follower", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Int) (declare-fun y.next () Int)
(declare-fun go () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun init () Bool (! (and (= x 1) (= y 0)) :init true))
(define-fun trans () Bool (! (and (= x.next (ite go (+ x 1) x)) (= y.next (ite go x y))) :trans true))
(define-fun p () Bool (! (< y x) :invar-property 0))
)",
     true},
    // two counters in step: their difference stays 3
    {"lockstep", R"(
(declare-fun a () Int) (declare-fun a.next () Int)
(declare-fun b () Int) (declare-fun b.next () Int)
(declare-fun go () Bool)
(define-fun sa () Int (! a :next a.next))
(define-fun sb () Int (! b :next b.next))
(define-fun init () Bool (! (and (= a 0) (= b 3)) :init true))
(define-fun trans () Bool (! (and (= a.next (ite go (+ a 1) a)) (= b.next (ite go (+ b 1) b))) :trans true))
(define-fun p () Bool (! (and (>= b 3) (= (- b a) 3)) :invar-property 0))
)",
     true},
    // a real halves towards 0 and may jump back to 4: never above 4
    {"halving", R"(
(declare-fun r () Real) (declare-fun r.next () Real)
(declare-fun jump () Bool)
(define-fun sr () Real (! r :next r.next))
(define-fun init () Bool (! (= r 4.0) :init true))
(define-fun trans () Bool (! (= r.next (ite jump 4.0 (/ r 2.0))) :trans true))
(define-fun p () Bool (! (<= r 4.0) :invar-property 0))
)",
     true},
    // a down-counter from 20 by 3 or 4 steps reaches a value in 1..2 region
    {"downward", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun big () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun init () Bool (! (= x 20) :init true))
(define-fun trans () Bool (! (= x.next (ite big (- x 4) (- x 3))) :trans true))
(define-fun p () Bool (! (not (= x 1)) :invar-property 0))
)",
     false},
    // Words and bits (the bit-level prover): a functional step, where a
    // predecessor is lifted by unsat cores: w counts up by 1 or 3 and the
    // bit b follows w's low bit (one step late); w = 13 is reached, only
    // from an even value.
    {"word_steps", R"(
(declare-fun w () (_ BitVec 4)) (declare-fun w.next () (_ BitVec 4))
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun go () Bool)
(define-fun sw () (_ BitVec 4) (! w :next w.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (= w #b0000) (not b)) :init true))
(define-fun trans () Bool (! (and (= w.next (ite go (bvadd w #b0011) (bvadd w #b0001)))
                                  (= b.next (= ((_ extract 0 0) w) #b1))) :trans true))
(define-fun p () Bool (! (not (and (= w #b1101) (not b))) :invar-property 0))
)",
     false},
    // A step that is a relation (two choices, no definition): v moves by 2
    // or 4 from 0 and stays even.
    {"even_word", R"(
(declare-fun v () (_ BitVec 5)) (declare-fun v.next () (_ BitVec 5))
(define-fun sv () (_ BitVec 5) (! v :next v.next))
(define-fun init () Bool (! (= v #b00000) :init true))
(define-fun trans () Bool (! (or (= v.next (bvadd v #b00010)) (= v.next (bvadd v #b00100))) :trans true))
(define-fun p () Bool (! (= ((_ extract 0 0) v) #b0) :invar-property 0))
)",
     true},
};

struct Setting {
    const char *key;
    const char *value;
};

struct Outcome {
    int verdict = -100;
    std::size_t cex_length = 0;
    std::map<std::string, std::string> stats;
};

Outcome run(const System &s, int mode, const std::vector<Setting> &settings)
{
    Outcome out;
    Handle t;
    EXPECT_EQ(qsol_ic3_read_model_string(t.h, s.script), 0) << qsol_ic3_last_error(t.h);
    for (const Setting &x : settings) {
        EXPECT_EQ(qsol_ic3_set_option(t.h, x.key, x.value), 0) << x.key;
    }
    EXPECT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
    out.verdict = qsol_ic3_prove(t.h, 0);
    if (out.verdict == 0 || out.verdict == 1) {
        qsol_term *w = qsol_ic3_get_witness(t.h);
        EXPECT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
        if (w) {
            auto groups = groups_of(w);
            qsol_free(w);
            out.cex_length = out.verdict == 1 ? groups.size() : 0;
            EXPECT_TRUE(witness_checks(t.h, 0, out.verdict == 0, groups)) << s.name;
        }
    }
    char **stats = qsol_ic3_get_stats(t.h);
    for (std::size_t k = 0; stats && stats[k]; k += 2) {
        out.stats[stats[k]] = stats[k + 1];
        std::free(stats[k]);
        std::free(stats[k + 1]);
    }
    std::free(stats);
    return out;
}

// The statistics that tell how the search went (not times).
bool same_search(const Outcome &a, const Outcome &b)
{
    for (const char *name : {"num_frames", "num_solve_calls", "num_proof_obligations", "num_generalizations",
                             "num_plain_induction_queries", "num_added_ctgs", "num_lifted_cubes"}) {
        auto x = a.stats.find(name), y = b.stats.find(name);
        const std::string vx = x == a.stats.end() ? "" : x->second, vy = y == b.stats.end() ? "" : y->second;
        if (vx != vy) {
            return false;
        }
    }
    return a.cex_length == b.cex_length;
}

struct OptionCase {
    const char *name;
    std::vector<Setting> settings;
    // Whether these systems show the change in the statistics (the
    // refinement's own counts are tested with the refiner).
    bool search_changes = true;
};

const OptionCase option_cases[] = {
    {"no_relative_induction", {{"ic3core.use_relind", "false"}}},
    {"plain_induction_first", {{"ic3core.try_norelind", "true"}}},
    {"short_counterexamples", {{"ic3core.short_cex", "true"}}},
    {"counterexamples_to_generalisation", {{"ic3core.use_ctg", "true"}}},
    {"refinement_forward", {{"tavrin.refinement_mode", "1"}}, false},
    {"refinement_backward", {{"tavrin.refinement_mode", "2"}}, false},
    {"one_successful_drop", {{"ic3core.indgen_maxiter", "1"}}},
    {"no_lifting_by_iterations", {{"ic3core.genmodel_maxiter", "0"}}},
    {"no_lifting_by_failures", {{"ic3core.genmodel_maxfail", "0"}}},
    {"one_lifting_attempt", {{"ic3core.genmodel_maxiter", "1"}}},
    {"lifting_with_the_successor_fixed", {{"ic3core.genmodel_dr", "true"}}},
    {"approximate_generalisation_queries", {{"ic3core.solve_approx_limit", "1"}}},
    {"no_semantic_subsumption", {{"ic3smt.cube_semsub", "false"}}},
    {"initial_reset_state", {{"tavrin.add_initial_reset", "true"}}},
    {"property_as_state_variable", {{"tavrin.make_simple_property", "true"}}},
    {"all_together",
     {{"ic3core.try_norelind", "true"},
      {"ic3core.short_cex", "true"},
      {"ic3core.use_ctg", "true"},
      {"tavrin.refinement_mode", "2"},
      {"ic3core.genmodel_dr", "true"}}},
};

class CoreOptions : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(CoreOptions, ChangeTheSearchButNotTheVerdict)
{
    const OptionCase &c = GetParam();
    bool changed = false;
    for (int mode : {0, 1}) {
        for (const System &s : systems) {
            SCOPED_TRACE(std::string(s.name) + " mode " + std::to_string(mode));
            const Outcome plain = run(s, mode, {});
            ASSERT_EQ(plain.verdict, s.holds ? 0 : 1);
            const Outcome with = run(s, mode, c.settings);
            EXPECT_EQ(with.verdict, plain.verdict);
            changed = changed || !same_search(plain, with);
        }
    }
    EXPECT_TRUE(changed || !c.search_changes) << "the setting changed nothing the statistics show";
}

INSTANTIATE_TEST_SUITE_P(Settings, CoreOptions, ::testing::ValuesIn(option_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Plain induction is counted only when it is used.
TEST(CoreOptionsCounts, PlainInductionQueriesAreCountedWhenAsked)
{
    const Outcome plain = run(systems[1], 1, {});
    EXPECT_EQ(plain.stats.at("num_plain_induction_queries"), "0");
    const Outcome first = run(systems[1], 1, {{"ic3core.try_norelind", "true"}});
    EXPECT_NE(first.stats.at("num_plain_induction_queries"), "0");
}

} // namespace

namespace
{

// Lifting of the bit-level prover's states: by cores on a functional step,
// within its limits; with the successor fixed on a relation (the limits do
// not apply there) or when asked.
TEST(CoreOptionsCounts, ModelStatesAreLiftedAsTheOptionsSay)
{
    const System &functional = systems[5], &relation = systems[6];
    ASSERT_STREQ(functional.name, "word_steps");
    ASSERT_STREQ(relation.name, "even_word");
    auto lifted = [](const Outcome &o) { return std::stol(o.stats.at("num_lifted_cubes")); };
    auto solves = [](const Outcome &o) { return std::stol(o.stats.at("num_solve_calls")); };
    const Outcome plain = run(functional, 0, {});
    EXPECT_GT(lifted(plain), 0);
    for (const char *off : {"ic3core.genmodel_maxiter", "ic3core.genmodel_maxfail"}) {
        const Outcome none = run(functional, 0, {{off, "0"}});
        EXPECT_EQ(lifted(none), 0) << off;
        EXPECT_EQ(none.verdict, plain.verdict);
    }
    const Outcome once = run(functional, 0, {{"ic3core.genmodel_maxiter", "1"}});
    EXPECT_GT(lifted(once), 0);
    EXPECT_NE(solves(once), solves(plain));
    const Outcome fixed = run(functional, 0, {{"ic3core.genmodel_dr", "true"}});
    EXPECT_GT(lifted(fixed), 0);
    EXPECT_NE(solves(fixed), solves(plain));
    const Outcome rel = run(relation, 0, {{"ic3core.genmodel_maxiter", "0"}});
    EXPECT_GT(lifted(rel), 0);
    EXPECT_EQ(rel.verdict, 0);
}

} // namespace

namespace
{

// A random system over two 2-bit words and an input bit: next values by a
// choice of two updates (a functional step) or, in relational form, either
// of two updates for x.
std::string random_word_system(std::mt19937 &rng, bool relational)
{
    auto pick = [&](std::initializer_list<const char *> options) {
        std::vector<const char *> v(options);
        return std::string(v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]);
    };
    auto word = [&]() {
        const int k = std::uniform_int_distribution<int>(0, 3)(rng);
        return std::string("#b") + (k & 2 ? "1" : "0") + (k & 1 ? "1" : "0");
    };
    auto fill = [&](const std::string &pattern, const std::string &v, const std::string &w) {
        std::string e;
        for (char c : pattern) {
            e += c == 'V' ? v : c == 'W' ? w : c == 'K' ? word() : std::string(1, c);
        }
        return e;
    };
    auto update = [&](const std::string &v, const std::string &w) {
        return fill(pick({"V", "W", "(bvadd V #b01)", "(bvsub V #b01)", "K", "(bvand V W)"}), v, w);
    };
    auto next = [&](const std::string &v, const std::string &w) {
        const std::string condition =
            fill(pick({"i", "(not i)", "(= V W)", "(bvult V W)", "(= V K)", "(bvugt W K)"}), v, w);
        return "(ite " + condition + " " + update(v, w) + " " + update(v, w) + ")";
    };
    const std::string step_x = relational ? "(or (= x.next " + update("x", "y") + ") (= x.next " + update("x", "y") + "))"
                                          : "(= x.next " + next("x", "y") + ")";
    const std::string property =
        fill(pick({"(not (and (= V K) (= W K)))", "(or (bvule V K) (bvule W K))", "(not (= V (bvadd W K)))"}), "x", "y");
    return "(declare-fun x () (_ BitVec 2)) (declare-fun x.next () (_ BitVec 2))\n"
           "(declare-fun y () (_ BitVec 2)) (declare-fun y.next () (_ BitVec 2))\n"
           "(declare-fun i () Bool)\n"
           "(define-fun sx () (_ BitVec 2) (! x :next x.next))\n"
           "(define-fun sy () (_ BitVec 2) (! y :next y.next))\n"
           "(define-fun init () Bool (! (and (= x " +
           word() + ") (= y " + word() + ")) :init true))\n(define-fun trans () Bool (! (and " + step_x +
           " (= y.next " + next("y", "x") + ")) :trans true))\n(define-fun p () Bool (! " + property +
           " :invar-property 0))\n";
}

// Lifting never changes a verdict: random word systems, functional and
// relational, without lifting, by cores and with the successor fixed;
// every verdict's witness passes the checker (run checks it).
TEST(CoreOptionsCounts, LiftingKeepsTheVerdictsOfRandomWordSystems)
{
    std::mt19937 rng(20261219);
    int lifted = 0;
    for (int n = 0; n < 40; ++n) {
        const std::string script = random_word_system(rng, n % 2 == 1);
        const System s{"random", script.c_str(), false};
        SCOPED_TRACE(script);
        const Outcome none = run(s, 0, {{"ic3core.genmodel_maxiter", "0"}});
        ASSERT_TRUE(none.verdict == 0 || none.verdict == 1);
        for (const std::vector<Setting> &with :
             {std::vector<Setting>{}, std::vector<Setting>{{"ic3core.genmodel_dr", "true"}},
              std::vector<Setting>{{"ic3core.genmodel_maxfail", "1"}, {"ic3core.genmodel_maxiter", "2"}}}) {
            const Outcome o = run(s, 0, with);
            EXPECT_EQ(o.verdict, none.verdict);
            lifted += std::stol(o.stats.at("num_lifted_cubes")) > 0;
        }
    }
    EXPECT_GT(lifted, 0);
}

} // namespace
