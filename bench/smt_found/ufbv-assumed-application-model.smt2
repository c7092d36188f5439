; Function applications that only assumed atoms read: the function tables
; of get-model came from the assertions alone and gave the functions their
; default values, which falsify the assumptions.
; configurations: m1 lazy
(set-logic QF_UFBV)
(declare-fun x0 () (_ BitVec 8))
(declare-fun x1 () (_ BitVec 8))
(declare-fun y0 () (_ BitVec 16))
(declare-fun y1 () (_ BitVec 16))
(declare-fun g ((_ BitVec 8)) (_ BitVec 16))
(declare-fun h ((_ BitVec 8) (_ BitVec 16)) (_ BitVec 16))
(assert (= y1 y0))
(assert (= x1 ((_ extract 7 0) (h ((_ rotate_right 2) x0) (bvnot y0)))))
(check-sat-assuming ((bvult y1 (g x1))))
(get-model)
(check-sat-assuming ((bvult y1 (h x1 y0)) (bvsle x1 x0)))
(get-model)
