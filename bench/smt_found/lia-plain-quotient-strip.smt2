; A quotient by 3 in an equality with coefficients near 2^16: branching on
; single variables stepped through the strip the bounded remainder leaves
; them, one value at a time.
; configurations: m1 itp
(set-logic QF_LIA)
(declare-fun i0 () Int)
(declare-fun i2 () Int)
(assert (and (< i2 0) (= (* 2 (div (- i2) 3)) (+ (* 65536 i0) (* 65535 i2) 1))))
(check-sat)
(get-model)
