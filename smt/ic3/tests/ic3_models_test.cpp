// Verdicts of the IC3 engines on a table of transition systems given as
// annotated scripts. Every answer checks itself: an invariant must contain
// the initial states, be inductive and imply the property (checked by a
// fresh solver of the library), and a counterexample is replayed step by
// step through the transition formula.
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

using qsol::ic3::test::Expect;
using qsol::ic3::test::Ic3Case;

const Ic3Case models[] = {
    // A counter that wraps at 10 never exceeds 10; it does reach 7.
    {"counter_bounded_safe", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 10) (+ x 1) 0)) :trans true))
(define-fun p () Bool (! (<= x 10) :invar-property 0))
)",
     Expect::Safe, 0},
    {"counter_bounded_unsafe", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 10) (+ x 1) 0)) :trans true))
(define-fun p () Bool (! (< x 7) :invar-property 0))
)",
     Expect::Unsafe, 8},
    // Safe only through the relation between the two variables.
    {"relational_real", R"(
(declare-fun x () Real) (declare-fun x.next () Real)
(declare-fun y () Real) (declare-fun y.next () Real)
(declare-fun d () Real)
(define-fun sx () Real (! x :next x.next))
(define-fun sy () Real (! y :next y.next))
(define-fun init () Bool (! (and (= x 0.0) (= y 0.0)) :init true))
(define-fun trans () Bool (! (and (>= d 0.0) (= x.next (+ x d)) (= y.next (+ y d d))) :trans true))
(define-fun p () Bool (! (<= x y) :invar-property 0))
)",
     Expect::Safe, 0},
    {"relational_int_doubling", R"(
(declare-fun i () Int) (declare-fun i.next () Int)
(declare-fun j () Int) (declare-fun j.next () Int)
(define-fun si () Int (! i :next i.next))
(define-fun sj () Int (! j :next j.next))
(define-fun init () Bool (! (and (= i 0) (= j 0)) :init true))
(define-fun trans () Bool (! (and (= i.next (+ i 1)) (= j.next (+ j 2))) :trans true))
(define-fun p () Bool (! (not (= j (+ i i 1))) :invar-property 0))
)",
     Expect::Safe, 0},
    // Two processes with a ticket lock: mutual exclusion holds.
    {"ticket_lock_two_processes", R"(
(declare-fun pc1 () Int) (declare-fun pc1.next () Int)
(declare-fun pc2 () Int) (declare-fun pc2.next () Int)
(declare-fun t1 () Int) (declare-fun t1.next () Int)
(declare-fun t2 () Int) (declare-fun t2.next () Int)
(declare-fun nx () Int) (declare-fun nx.next () Int)
(declare-fun sv () Int) (declare-fun sv.next () Int)
(declare-fun turn () Bool)
(define-fun a () Int (! pc1 :next pc1.next))
(define-fun b () Int (! pc2 :next pc2.next))
(define-fun c () Int (! t1 :next t1.next))
(define-fun d () Int (! t2 :next t2.next))
(define-fun e () Int (! nx :next nx.next))
(define-fun f () Int (! sv :next sv.next))
(define-fun init () Bool (! (and (= pc1 0) (= pc2 0) (= nx 0) (= sv 0) (= t1 0) (= t2 0)) :init true))
(define-fun step1 () Bool (and
  (= pc2.next pc2) (= t2.next t2)
  (or (and (= pc1 0) (= pc1.next 1) (= t1.next nx) (= nx.next (+ nx 1)) (= sv.next sv))
      (and (= pc1 1) (= t1 sv) (= pc1.next 2) (= t1.next t1) (= nx.next nx) (= sv.next sv))
      (and (= pc1 2) (= pc1.next 0) (= t1.next t1) (= nx.next nx) (= sv.next (+ sv 1))))))
(define-fun step2 () Bool (and
  (= pc1.next pc1) (= t1.next t1)
  (or (and (= pc2 0) (= pc2.next 1) (= t2.next nx) (= nx.next (+ nx 1)) (= sv.next sv))
      (and (= pc2 1) (= t2 sv) (= pc2.next 2) (= t2.next t2) (= nx.next nx) (= sv.next sv))
      (and (= pc2 2) (= pc2.next 0) (= t2.next t2) (= nx.next nx) (= sv.next (+ sv 1))))))
(define-fun trans () Bool (! (ite turn step1 step2) :trans true))
(define-fun p () Bool (! (not (and (= pc1 2) (= pc2 2))) :invar-property 0))
)",
     Expect::Safe, 0},
    // The same lock with a faulty exit: the server counter jumps by two.
    {"ticket_lock_faulty", R"(
(declare-fun pc1 () Int) (declare-fun pc1.next () Int)
(declare-fun pc2 () Int) (declare-fun pc2.next () Int)
(declare-fun t1 () Int) (declare-fun t1.next () Int)
(declare-fun t2 () Int) (declare-fun t2.next () Int)
(declare-fun nx () Int) (declare-fun nx.next () Int)
(declare-fun sv () Int) (declare-fun sv.next () Int)
(declare-fun turn () Bool)
(define-fun a () Int (! pc1 :next pc1.next))
(define-fun b () Int (! pc2 :next pc2.next))
(define-fun c () Int (! t1 :next t1.next))
(define-fun d () Int (! t2 :next t2.next))
(define-fun e () Int (! nx :next nx.next))
(define-fun f () Int (! sv :next sv.next))
(define-fun init () Bool (! (and (= pc1 0) (= pc2 0) (= nx 0) (= sv 0) (= t1 0) (= t2 0)) :init true))
(define-fun step1 () Bool (and
  (= pc2.next pc2) (= t2.next t2)
  (or (and (= pc1 0) (= pc1.next 1) (= t1.next nx) (= nx.next (+ nx 1)) (= sv.next sv))
      (and (= pc1 1) (<= t1 sv) (= pc1.next 2) (= t1.next t1) (= nx.next nx) (= sv.next sv))
      (and (= pc1 2) (= pc1.next 0) (= t1.next t1) (= nx.next nx) (= sv.next (+ sv 1))))))
(define-fun step2 () Bool (and
  (= pc1.next pc1) (= t1.next t1)
  (or (and (= pc2 0) (= pc2.next 1) (= t2.next nx) (= nx.next (+ nx 1)) (= sv.next sv))
      (and (= pc2 1) (<= t2 sv) (= pc2.next 2) (= t2.next t2) (= nx.next nx) (= sv.next sv))
      (and (= pc2 2) (= pc2.next 0) (= t2.next t2) (= nx.next nx) (= sv.next (+ sv 2))))))
(define-fun trans () Bool (! (ite turn step1 step2) :trans true))
(define-fun p () Bool (! (not (and (= pc1 2) (= pc2 2))) :invar-property 0))
)",
     Expect::Unsafe, 0},
    // A long counterexample: 25 steps of +1 before the bound is passed.
    {"long_counterexample", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun go () Bool)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite go (+ x 1) x)) :trans true))
(define-fun p () Bool (! (< x 25) :invar-property 0))
)",
     Expect::Unsafe, 26, false},
    // A clock that resets at 10 never exceeds 11 (steps of at most 1).
    {"real_clock_reset", R"(
(declare-fun c () Real) (declare-fun c.next () Real)
(declare-fun dt () Real)
(define-fun sv () Real (! c :next c.next))
(define-fun init () Bool (! (= c 0.0) :init true))
(define-fun trans () Bool (! (and (<= 0.0 dt) (<= dt 1.0) (= c.next (ite (>= c 10.0) 0.0 (+ c dt)))) :trans true))
(define-fun p () Bool (! (< c 11.5) :invar-property 0))
)",
     Expect::Safe, 0},
    // The initial states themselves violate the property.
    {"unsafe_initially", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (>= x 3) :init true))
(define-fun trans () Bool (! (= x.next x) :trans true))
(define-fun p () Bool (! (< x 5) :invar-property 0))
)",
     Expect::Unsafe, 1},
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
        EXPECT_EQ(added(c, false), 0) << c.name;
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
