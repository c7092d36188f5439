// Verdicts of the IC3 engines on a table of transition systems given as
// annotated scripts. Every answer checks itself: an invariant must contain
// the initial states, be inductive and imply the property (checked by a
// fresh solver of the library), and a counterexample is replayed step by
// step through the transition formula.
#include "smt/ic3/tests/ic3_test_models.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

namespace fixture = qsol::ic3::test::fixture;

using qsol::ic3::test::Expect;
using qsol::ic3::test::Ic3Case;

const Ic3Case models[] = {
    // A counter that wraps at 10 never exceeds 10; it does reach 7.
    {"counter_bounded_safe", fixture::wrapping_counter_safe, Expect::Safe, 0},
    {"counter_bounded_unsafe", fixture::wrapping_counter_unsafe, Expect::Unsafe, 8},
    // Safe only through the relation between the two variables.
    {"relational_real", fixture::relational_real, Expect::Safe, 0},
    {"relational_int_doubling", fixture::relational_int_doubling, Expect::Safe, 0},
    // Two processes with a ticket lock: mutual exclusion holds.
    {"ticket_lock_two_processes", fixture::ticket_lock_two_processes, Expect::Safe, 0},
    // The same lock with a faulty exit: the server counter jumps by two.
    {"ticket_lock_faulty", fixture::ticket_lock_faulty, Expect::Unsafe, 0},
    // A long counterexample: 25 steps of +1 before the bound is passed.
    {"long_counterexample", fixture::long_counterexample, Expect::Unsafe, 26, false},
    // A clock that resets at 10 never exceeds 11 (steps of at most 1).
    {"real_clock_reset", fixture::real_clock_reset, Expect::Safe, 0},
    // The initial states themselves violate the property.
    {"unsafe_initially", fixture::unsafe_initially, Expect::Unsafe, 1},
    // Boolean: a three-bit counter from 0 skips 7 only if it stops at 6.
    {"boolean_counter_safe", R"(
(declare-fun a () Bool) (declare-fun a.next () Bool)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun c () Bool) (declare-fun c.next () Bool)
(define-fun sa () Bool (! a :next a.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun sc () Bool (! c :next c.next))
(define-fun init () Bool (! (and (not a) (not b) (not c)) :init true))
(define-fun six () Bool (and (not a) b c))
(define-fun trans () Bool (! (ite six (and (= a.next a) (= b.next b) (= c.next c))
  (and (= a.next (not a)) (= b.next (xor b a)) (= c.next (xor c (and a b))))) :trans true))
(define-fun p () Bool (! (not (and a b c)) :invar-property 0))
)",
     Expect::Safe, 0},
    {"boolean_counter_unsafe", R"(
(declare-fun a () Bool) (declare-fun a.next () Bool)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun c () Bool) (declare-fun c.next () Bool)
(define-fun sa () Bool (! a :next a.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun sc () Bool (! c :next c.next))
(define-fun init () Bool (! (and (not a) (not b) (not c)) :init true))
(define-fun trans () Bool (! (and (= a.next (not a)) (= b.next (xor b a)) (= c.next (xor c (and a b)))) :trans true))
(define-fun p () Bool (! (not (and a b c)) :invar-property 0))
)",
     Expect::Unsafe, 8},
    // Words: the bit-level prover (every bit of every word a predicate).
    {"word_counter_unsafe", R"(
(declare-fun x () (_ BitVec 4)) (declare-fun x.next () (_ BitVec 4))
(define-fun sv () (_ BitVec 4) (! x :next x.next))
(define-fun init () Bool (! (= x #x0) :init true))
(define-fun trans () Bool (! (= x.next (bvadd x #x1)) :trans true))
(define-fun p () Bool (! (not (= x #xc)) :invar-property 0))
)",
     Expect::Unsafe, 13},
    {"word_pair_relational_safe", R"(
(declare-fun x () (_ BitVec 6)) (declare-fun x.next () (_ BitVec 6))
(declare-fun y () (_ BitVec 6)) (declare-fun y.next () (_ BitVec 6))
(declare-fun go () Bool)
(define-fun sx () (_ BitVec 6) (! x :next x.next))
(define-fun sy () (_ BitVec 6) (! y :next y.next))
(define-fun init () Bool (! (= x y) :init true))
(define-fun trans () Bool (! (and (= x.next (ite go (bvadd x #b000011) x)) (= y.next (ite go (bvadd y #b000011) y))) :trans true))
(define-fun p () Bool (! (= x y) :invar-property 0))
)",
     Expect::Safe, 0},
    {"word_shift_register_safe", R"(
(declare-fun x () (_ BitVec 4)) (declare-fun x.next () (_ BitVec 4))
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun sx () (_ BitVec 4) (! x :next x.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (= x #x0) (not b)) :init true))
(define-fun trans () Bool (! (and (= x.next (bvor (bvshl x #x1) #x1)) (= b.next (bvult x #x7))) :trans true))
(define-fun p () Bool (! (and (not (= x #x5)) (or b (= x #x0) (bvuge x #x7))) :invar-property 0))
)",
     Expect::Safe, 0},
};

class Ic3Models : public ::testing::TestWithParam<std::tuple<Ic3Case, int>>
{
};

TEST_P(Ic3Models, VerdictAndWitnessCheck)
{
    const auto &[c, mode] = GetParam();
    if (mode == 4 && !c.bmc) {
        GTEST_SKIP() << "too deep for bounded model checking";
    }
    if (mode == 4 && c.expect == Expect::Safe) {
        // Bounded model checking cannot prove: within its bound it answers unknown.
        qsol::ic3::test::run_case(Ic3Case{c.name, c.script, Expect::Unknown, 0}, mode, "bmc.max_k", "6");
        return;
    }
    qsol::ic3::test::run_case(c, mode);
}

INSTANTIATE_TEST_SUITE_P(Table, Ic3Models, ::testing::Combine(::testing::ValuesIn(models), ::testing::Values(1, 4)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_mode" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The core's search options change the search, never the verdict: every
// model of the table keeps its verdict and a witness the checker accepts.
struct CoreSetting {
    const char *name, *key, *value;
};
const CoreSetting core_settings[] = {
    {"no_relind", "ic3core.use_relind", "false"},
    {"norelind_first", "ic3core.try_norelind", "true"},
    {"short_cex", "ic3core.short_cex", "true"},
    {"ctg", "ic3core.use_ctg", "true"},
};

class Ic3ModelsOptions : public ::testing::TestWithParam<std::tuple<Ic3Case, CoreSetting>>
{
};

TEST_P(Ic3ModelsOptions, SameVerdictAndWitnessCheck)
{
    const auto &[c, setting] = GetParam();
    qsol::ic3::test::run_case(c, 1, setting.key, setting.value);
}

// CTGs are blocked only with "ic3core.use_ctg" (counted in num_added_ctgs).
TEST(Ic3ModelsCtg, CounterexamplesToGeneralisationAreBlockedWhenAsked)
{
    auto added = [](const Ic3Case &c, bool ctg) {
        qsol::ic3::test::Handle t;
        EXPECT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0);
        EXPECT_EQ(qsol_ic3_set_option(t.h, "ic3core.use_ctg", ctg ? "true" : "false"), 0);
        EXPECT_EQ(qsol_ic3_init(t.h, 1), 0);
        qsol_ic3_prove(t.h, 0);
        long n = -1;
        char **stats = qsol_ic3_get_stats(t.h);
        for (std::size_t k = 0; stats && stats[k]; k += 2) {
            if (std::string(stats[k]) == "num_added_ctgs") {
                n = std::stol(stats[k + 1]);
            }
            std::free(stats[k]);
            std::free(stats[k + 1]);
        }
        std::free(stats);
        return n;
    };
    long blocked = 0;
    for (const Ic3Case &c : models) {
        EXPECT_LE(added(c, false), 0) << c.name; // 0, or not reported
        blocked += added(c, true);
    }
    EXPECT_GT(blocked, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Ic3ModelsOptions,
                         ::testing::Combine(::testing::ValuesIn(models), ::testing::ValuesIn(core_settings)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

} // namespace
