; The remainders of equal numbers by 2 in two interpolation groups: with
; proofs the integer search branched on single variables, which the
; remainders' quotients leave unbounded, and never answered.
; configurations: m1 itp
(set-logic QF_LIA)
(declare-fun a () Int)
(declare-fun b () Int)
(declare-fun y () Int)
(assert (! (= a b) :interpolation-group g1))
(assert (! (> y (mod a 2)) :interpolation-group g1))
(assert (! (<= y (mod b 2)) :interpolation-group g2))
(check-sat)
(get-interpolant (g1))
