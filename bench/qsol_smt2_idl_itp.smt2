; qsol_smt2 keeps the graph solver of difference constraints for a
; difference-logic script that asks for interpolants: x - y <= 5 holds in
; g1 and x - y >= 6 in g2.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(declare-fun a () Int)
(declare-fun b () Int)
(assert (! (and (<= (- x a) 2) (<= (- a y) 3) (or (< (- y b) 0) (<= b 5))) :interpolation-group g1))
(assert (! (and (<= (- y z) (- 1)) (< (- z x) (- 4)) (> b 7)) :interpolation-group g2))
(check-sat)
(get-interpolant (g1))
