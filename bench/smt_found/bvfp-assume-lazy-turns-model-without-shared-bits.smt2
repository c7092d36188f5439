; configurations: m0 itp-m0 m1
; floats bit-blasted lazily: a conjunction the inner engine did not decide
; within its first conflicts, whose literals the turns then satisfied one
; by one; that model, made without the main engine's values of the shared
; words' bits, taken as the check's, did not satisfy the assertions of the
; second check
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
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(assert (= f1 ((_ to_fp 5 11) r0 (bvsrem (ite (bvslt x0 x2) #x1e72 y1) ((_ rotate_right 13) y1)))))
(assert (bvsle (bvmul y1 (bvsub y0 y0)) (bvnot ((_ sign_extend 8) #xc6))))
(assert (not (fp.isNaN f2)))
(assert (=> p0 (or (= x0 #x33) (not (fp.geq (fp #b0 #b00101001 #b00101010111100011111101) (fp #b1 #b11110000 #b11000110000011000011001))))))
(check-sat-assuming (p0 p1 p2 (not (fp.lt f1 (fp.mul RNA f2 f2)))))
(get-model)
(get-unsat-assumptions)
(check-sat-assuming (p2 (fp.eq f1 (fp.min f0 f2))))
(get-model)
(get-unsat-assumptions)
