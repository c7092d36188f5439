; The sides swapped: the first side holds the rational strictly between two
; integers, the other ties it to integers; the interpolant says the rational
; is not an integer.
; configurations: itp
(set-logic QF_LIRA)
(declare-fun i2 () Int)
(declare-fun k () Int)
(declare-fun r2 () Real)
(assert (! (and (< (to_real k) r2) (< r2 (+ (to_real k) 1.0))) :interpolation-group g1))
(assert (! (= (to_real (* 2 i2)) (- r2 1.0)) :interpolation-group g2))
(check-sat)
(get-interpolant (g1))
