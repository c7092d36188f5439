; equalities of interface terms made ahead of need (every pair) inside a push
; and not yet handed to the theories when the pop comes: the pop drops them
(set-logic QF_ABV)
(declare-fun b0 () Bool)
(declare-fun v0 () (_ BitVec 4))
(declare-fun v1 () (_ BitVec 4))
(declare-fun a0 () (Array (_ BitVec 4) (_ BitVec 4)))
(assert (= (bvuge (select a0 v1) (bvand #x4 v1)) (ite (distinct ((_ sign_extend 2) (bvor #b00 #b00)) (bvnot (bvnot v0))) (bvule v0 (bvnand ((_ rotate_right 2) v1) ((_ sign_extend 2) #b10))) (bvult #b1001 #xb))))
(push 1)
(assert (= a0 (store a0 v1 v0)))
(check-sat-assuming (b0))
(pop 1)
(check-sat-assuming ((not b0) (not b0) (not b0)))
(check-sat)
