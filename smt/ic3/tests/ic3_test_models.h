/*
 * Holds the scripts as inline constants, so each test that includes the header reads the same
 * text. Current and next values are tied by a :next annotation, :init constrains the first state,
 * and :trans relates each state to the one after it. A declared symbol with no :next, such as d,
 * go, two, dt or turn, is an input: no formula fixes its value from one step to the next. The
 * define-fun names merely carry the annotations. Changing a constant or a guard moves the depth at
 * which a property breaks, so the tests' expectations must move with it.
 */
#pragma once
// Systems shared by several of the IC3 module's tests (each a script of
// the transition-system language, with the property as property 0). The
// verdicts and counterexample lengths stay with each test's case table.

namespace qsol::ic3::test::fixture
{

// A two-bit counter sets a latch b when it reaches 3, so b holds from then
// on (the live property "b" is true).
inline constexpr const char boolean_latch[] = R"(
(declare-fun x0 () Bool) (declare-fun x0.next () Bool)
(declare-fun x1 () Bool) (declare-fun x1.next () Bool)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun s0 () Bool (! x0 :next x0.next))
(define-fun s1 () Bool (! x1 :next x1.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (not x0) (not x1) (not b)) :init true))
(define-fun trans () Bool (! (and (= x0.next (not x0)) (= x1.next (xor x1 x0)) (= b.next (or b (and x0 x1))))
                             :trans true))
(define-fun p () Bool (! b :live-property 0))
)";

// x runs 0, 1, ..., 10 and then returns to 0. The property is inductive as it stands: below 10 the
// step gives at most 10, and otherwise it gives 0.
inline constexpr const char wrapping_counter_safe[] = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 10) (+ x 1) 0)) :trans true))
(define-fun p () Bool (! (<= x 10) :invar-property 0))
)";

// Same counter with a tighter bound. With no input there is a single run, and it breaks x < 7 at x
// = 7 after seven transitions.
inline constexpr const char wrapping_counter_unsafe[] = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 10) (+ x 1) 0)) :trans true))
(define-fun p () Bool (! (< x 7) :invar-property 0))
)";

// Each step adds d to x and 2d to y, so x <= y needs the guard d >= 0. With d = -1 the first step
// would give x = -1 and y = -2 and break it.
inline constexpr const char relational_real[] = R"(
(declare-fun x () Real) (declare-fun x.next () Real)
(declare-fun y () Real) (declare-fun y.next () Real)
(declare-fun d () Real)
(define-fun sx () Real (! x :next x.next))
(define-fun sy () Real (! y :next y.next))
(define-fun init () Bool (! (and (= x 0.0) (= y 0.0)) :init true))
(define-fun trans () Bool (! (and (>= d 0.0) (= x.next (+ x d)) (= y.next (+ y d d))) :trans true))
(define-fun p () Bool (! (<= x y) :invar-property 0))
)";

// Both counters read the same input go, so they move together or not at all. The values grow
// without bound, so the proof has to rest on the relation x = y and not on a list of values.
inline constexpr const char lockstep_counters[] = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Int) (declare-fun y.next () Int)
(declare-fun go () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun init () Bool (! (and (= x 0) (= y 0)) :init true))
(define-fun trans () Bool (! (and (= x.next (ite go (+ x 1) x)) (= y.next (ite go (+ y 1) y))) :trans true))
(define-fun p () Bool (! (= x y) :invar-property 0))
)";

// Each step leaves j - 2i unchanged, and it starts at 0, so j = 2i + 1 is never met. No bound on i
// or j alone shows this, as both grow for ever.
inline constexpr const char relational_int_doubling[] = R"(
(declare-fun i () Int) (declare-fun i.next () Int)
(declare-fun j () Int) (declare-fun j.next () Int)
(define-fun si () Int (! i :next i.next))
(define-fun sj () Int (! j :next j.next))
(define-fun init () Bool (! (and (= i 0) (= j 0)) :init true))
(define-fun trans () Bool (! (and (= i.next (+ i 1)) (= j.next (+ j 2))) :trans true))
(define-fun p () Bool (! (not (= j (+ i i 1))) :invar-property 0))
)";

// The input picks a step of 1 or 2, so x can jump over 7 (6 to 8) as well as hit it. The shortest
// way takes four transitions, for example 0, 2, 4, 6, 7.
inline constexpr const char input_steps_unsafe[] = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun two () Bool)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x (ite two 2 1))) :trans true))
(define-fun p () Bool (! (not (= x 7)) :invar-property 0))
)";

// The growth per step is strictly between 0 and 1, so two steps from 1.0 stay below 3.0 and a
// third is needed: 1.0, 1.9, 2.8, 3.0. A run may also creep up in tiny steps, so there are far
// longer counterexamples too.
inline constexpr const char relational_growth_unsafe[] = R"(
(declare-fun x () Real) (declare-fun x.next () Real)
(define-fun sv () Real (! x :next x.next))
(define-fun init () Bool (! (= x 1.0) :init true))
(define-fun trans () Bool (! (and (> x.next x) (< x.next (+ x 1.0))) :trans true))
(define-fun p () Bool (! (< x 3.0) :invar-property 0))
)";

// A step from c < 10 adds at most 1 and ends below 11, and a step from c >= 10 resets to 0. The
// bound 11.5 therefore leaves some slack above the reachable values.
inline constexpr const char real_clock_reset[] = R"(
(declare-fun c () Real) (declare-fun c.next () Real)
(declare-fun dt () Real)
(define-fun sv () Real (! c :next c.next))
(define-fun init () Bool (! (= c 0.0) :init true))
(define-fun trans () Bool (! (and (<= 0.0 dt) (<= dt 1.0) (= c.next (ite (>= c 10.0) 0.0 (+ c dt)))) :trans true))
(define-fun p () Bool (! (< c 11.5) :invar-property 0))
)";

// The initial states are all x >= 3, so x = 5 breaks the property with no transition taken. The
// step keeps x as it is, so this run is found in the initial states or not at all.
inline constexpr const char unsafe_initially[] = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (>= x 3) :init true))
(define-fun trans () Bool (! (= x.next x) :trans true))
(define-fun p () Bool (! (< x 5) :invar-property 0))
)";

// A process at 0 takes nx as its ticket, waits at 1 until the ticket equals sv, and raises sv when
// it leaves 2; turn picks who moves. Mutual exclusion is not inductive alone: pc1 = 2, pc2 = 1 and
// t2 = sv satisfy it, yet the next step breaks it. A proof must also relate the tickets to nx and
// sv, which are unbounded.
inline constexpr const char ticket_lock_two_processes[] = R"(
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
)";

// Differs from the lock above in two places: entry tests ticket <= sv, and the second process adds
// 2 to sv on leaving. Seven steps break the property: process 2 takes ticket 0, enters and leaves
// with sv = 2, process 1 takes 1, process 2 takes 2, and both enter since 1 <= 2 and 2 <= 2.
inline constexpr const char ticket_lock_faulty[] = R"(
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
)";

// Needs 25 transitions with go true to reach x = 25. Steps with go false repeat the state, so
// longer counterexamples exist as well.
inline constexpr const char long_counterexample[] = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun go () Bool)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite go (+ x 1) x)) :trans true))
(define-fun p () Bool (! (< x 25) :invar-property 0))
)";

// x reaches 3 after three steps, climbs to 5 and stays there. The property is false at first but
// holds for good afterwards, which is what the live annotation asks for.
inline constexpr const char saturating_counter[] = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 5) (+ x 1) x)) :trans true))
(define-fun p () Bool (! (>= x 3) :live-property 0))
)";

// x takes the values 0, 2, 4 and so on, but x != 3 is not inductive because 1 steps to 3. Going
// backwards gives 3, 1, -1, -3 without end, until a fact such as x >= 0 cuts the chain.
inline constexpr const char even_counter[] = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 2)) :trans true))
(define-fun p () Bool (! (not (= x 3)) :invar-property 0))
)";

} // namespace qsol::ic3::test::fixture
