; configurations: m1 m2 itp-m2
; floats in interval mode: the engine's first assignment makes a conjunction
; (a maximum of products under orderings) that only the monotony of the
; rounded product refutes, hard for the interval search and the bit level
; alike, where other assignments are easy
(set-logic QF_BVFP)
(declare-fun b0 () Bool)
(declare-fun b1 () Bool)
(declare-fun x0 () (_ BitVec 8))
(declare-fun x1 () (_ BitVec 8))
(declare-fun x2 () (_ BitVec 8))
(declare-fun y0 () (_ BitVec 16))
(declare-fun y1 () (_ BitVec 16))
(declare-fun f0 () (_ FloatingPoint 5 11))
(declare-fun f1 () (_ FloatingPoint 5 11))
(declare-fun f2 () (_ FloatingPoint 5 11))
(declare-fun g0 () (_ FloatingPoint 8 24))
(declare-fun g1 () (_ FloatingPoint 8 24))
(declare-fun r0 () RoundingMode)
(assert (not (and (or (fp.eq f1 f0) (= ((_ extract 5 4) x1) ((_ extract 5 4) x0))) (bvugt x2 #x67))))
(assert (and (and (= ((_ extract 6 6) x1) ((_ extract 6 6) x1)) (fp.lt f2 f0)) (=> (fp.geq (fp #b1 #b11011 #b1010111011) (fp #b1 #b10011 #b1110010110)) (bvule x0 #x19))))
(assert (fp.isNegative (fp.max (fp.mul r0 f0 f1) (fp.mul r0 f2 f0))))
(assert (and (not (let ((?v1 y1)) (= ((_ extract 7 7) x1) ((_ extract 7 7) x2)))) (fp.geq (fp.div r0 f1 f2) (fp.max f2 f1))))
(check-sat)
(get-model)
