; a read replaced by a fresh variable as a free input, then a later assertion
; over the same array that top-level propagation turns into a substitution:
; the replacement goes back to the solver and the model keeps both
(set-logic QF_AX)
(declare-fun b0 () Bool)
(declare-sort U 0)
(declare-fun u1 () U)
(declare-fun u2 () U)
(declare-fun u4 () U)
(declare-fun a0 () (Array U U))
(declare-fun a1 () (Array U U))
(assert (distinct (select a1 u2) (select a0 u1)))
(check-sat-assuming (b0 (not b0)))
(assert (= (select a1 u1) u4))
(check-sat-assuming (b0))
(get-value (b0 (= (select a1 u1) u4) (distinct (select a1 u2) (select a0 u1))))
