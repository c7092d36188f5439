// Verdicts of the IC3 engines on a table of transition systems given as
// annotated scripts. Every answer checks itself: an invariant must contain
// the initial states, be inductive and imply the property (checked by a
// fresh solver of the library), and a counterexample is replayed step by
// step through the transition formula.
#include "smt/ic3/tests/ic3_test_support.h"

#include <gtest/gtest.h>

namespace {

using qsol::ic3::test::Expect;
using qsol::ic3::test::Ic3Case;

const Ic3Case models[] = {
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
};

class Ic3Models : public ::testing::TestWithParam<std::tuple<Ic3Case, int>> {};

TEST_P(Ic3Models, VerdictAndWitnessCheck) {
  const auto &[c, mode] = GetParam();
  qsol::ic3::test::run_case(c, mode);
}

INSTANTIATE_TEST_SUITE_P(Table, Ic3Models,
                         ::testing::Combine(::testing::ValuesIn(models), ::testing::Values(0, 1)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) + "_mode" +
                                  std::to_string(std::get<1>(info.param));
                         });

} // namespace
