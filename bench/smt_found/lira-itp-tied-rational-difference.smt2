; An equality of two rationals and an integer on the first side makes their
; difference an integer; the other side holds the difference strictly
; between two integers: the interpolant says the difference is an integer.
; configurations: itp
(set-logic QF_LIRA)
(declare-fun i1 () Int)
(declare-fun k () Int)
(declare-fun q2 () Real)
(declare-fun q3 () Real)
(assert (! (= q3 (+ q2 (* 3.0 (to_real i1)) 0.5)) :interpolation-group g1))
(assert (! (and (< (to_real k) (* 2.0 (- q2 q3))) (< (* 2.0 (- q2 q3)) (+ (to_real k) 1.0))) :interpolation-group g2))
(check-sat)
(get-interpolant (g1))
