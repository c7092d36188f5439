; An equality ties a rational to integers on the first side, the other side
; holds it strictly between two integers: the search splits the row with the
; equality as the premise, and the interpolant says the rational is an
; integer.
; configurations: itp
(set-logic QF_LIRA)
(declare-fun i2 () Int)
(declare-fun k () Int)
(declare-fun r2 () Real)
(assert (! (= (to_real (* 2 i2)) (- r2 1.0)) :interpolation-group g1))
(assert (! (and (< (to_real k) r2) (< r2 (+ (to_real k) 1.0))) :interpolation-group g2))
(check-sat)
(get-interpolant (g1))
