; A rational q with (is_int (- 5.0 q)) and (not (is_int q)) behind a
; chain of conditions: q = floor(q) shared its row with floor(q) <= q, the
; tie counted as two premises and the split that makes 5 - q an integer was
; never made under interpolation.
; configurations: m1 itp
(set-option :produce-unsat-cores true)
(set-logic QF_LIRA)
(declare-fun b0 () Bool)
(declare-fun b1 () Bool)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun i2 () Int)
(declare-fun i3 () Int)
(declare-fun q0 () Real)
(declare-fun q1 () Real)
(declare-fun q2 () Real)
(declare-fun q3 () Real)
(assert (! (= (/ q0 1000003.0) q1) :named a1))
(assert (! (let ((?v1 (+ (to_int q3) (- i1 5)))) (> (ite (<= i1 (- 5)) i2 i0) (- i2 2))) :named a2))
(assert (! (or (not (ite (= i2 (- 4)) (< i3 i2 i0 i1) (distinct q0 q0))) (is_int (- 5.0 q3))) :named a3))
(assert (! (or (< q0 (ite (< i0 3 i1 i1) q3 q3) (ite (distinct 1 i0 i2 i3 i2) q0 q1) (- q0 q0)) (distinct i3 (- (- 5) i2) (- 3) (+ 4 1) (- i2 i2))) :named a4))
(assert (! (and b1 (xor (distinct 2 i2) (not (is_int q3)))) :named a5))
(assert (and (not (xor b0 false)) (= (>= i0 2) (ite (< q0 (- 4.0) q2) b1 true))))
(check-sat)
(get-model)
(get-unsat-core)
