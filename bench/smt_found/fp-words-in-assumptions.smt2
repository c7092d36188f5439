; Conversions between words and floats in assumed atoms only: the interval
; search, which decides no such conversion, kept the floats because the
; assertions convert nothing, and answered sat on unsat checks with models
; the assertions refute.
; configurations: m2 itp-m2 m1
(set-logic QF_BVFP)
(declare-fun f () (_ FloatingPoint 5 11))
(declare-fun g () (_ FloatingPoint 8 24))
(declare-fun y () (_ BitVec 16))
(declare-fun r () RoundingMode)
(assert (fp.lt f (fp #b1 #b11100 #b0000000000)))
(assert (fp.gt f (fp #b1 #b11101 #b0000000000)))
(assert (= g (fp #b0 #b10000000 #b00000000000000000000000)))
(check-sat-assuming ((bvsle #x0040 ((_ fp.to_sbv 16) RTP f))))
(check-sat-assuming ((bvsle ((_ fp.to_sbv 16) RTP f) y)))
(get-model)
(check-sat-assuming ((= y #x0001) (= g ((_ to_fp 8 24) r y))))
(check-sat-assuming ((= y #x0002) (= g ((_ to_fp 8 24) r y))))
(get-model)
