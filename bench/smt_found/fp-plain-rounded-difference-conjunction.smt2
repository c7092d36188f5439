; configurations: m1 m2 itp-m2
; floats in interval mode: a disjunction whose first branch makes, with a
; rounded sum and difference, a conjunction hard for the interval search and
; the bit level alike, where the other branch is easy
(set-logic QF_FP)
(declare-fun x0 () (_ FloatingPoint 5 11))
(declare-fun x1 () (_ FloatingPoint 5 11))
(declare-fun x2 () (_ FloatingPoint 5 11))
(declare-fun x3 () (_ FloatingPoint 5 11))
(declare-fun x4 () (_ FloatingPoint 5 11))
(assert (= (fp.sub RNA x3 x1) x4))
(assert (= (fp.add RTN x1 x2) x3))
(assert (fp.eq (fp.add RNE x4 x1) (fp.add RNE x2 x1)))
(assert (or (fp.lt x2 x4) (fp.geq x0 (fp.neg ((_ to_fp 5 11) RNE 0.09375)))))
(assert (fp.geq x2 x0))
(check-sat)
(get-model)
