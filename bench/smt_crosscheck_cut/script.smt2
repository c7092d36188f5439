; configurations: m1
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(assert (= x #x01))
(check-sat)
(get-model)
(get-value (x))
(check-sat)
(get-model)
