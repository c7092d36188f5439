; Rotation by more than the width rotates by the amount modulo the width.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(assert (not (= ((_ rotate_left 5) x) ((_ rotate_left 1) x))))
(check-sat)
