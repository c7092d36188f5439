; a product with the negation of a power of two against the negated operand shifted
(set-logic QF_BV)
(set-info :status unsat)
(declare-fun a () (_ BitVec 32))
(assert (not (= (bvmul a #xffffff00) (bvshl (bvneg a) #x00000008))))
(check-sat)
(exit)
