; A rational variable equal to minus an integer, with its integrality
; under a disjunction: the branch where it is not an integer has no integer
; point, which branching on the integer variables never showed.
; configurations: m1 itp
(set-logic QF_LIRA)
(declare-fun i0 () Int)
(declare-fun i2 () Int)
(declare-fun r0 () Real)
(declare-fun r2 () Real)
(assert (or (is_int r2) (< r2 r0)))
(assert (= (to_real i2) (- r2)))
(assert (< (+ r0 (to_real i0)) 3.5))
(assert (> r2 (- 7.25)))
(check-sat)
(get-model)
