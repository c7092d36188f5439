; A float sum under a rounding-mode variable of one side only: its
; bit-level interpolant reads the mode as a word of the circuits.
; configurations: m2 itp-m2 itp
(set-logic QF_FP)
(declare-fun f0 () (_ FloatingPoint 5 11))
(declare-fun f1 () (_ FloatingPoint 5 11))
(declare-fun fb () (_ FloatingPoint 5 11))
(declare-fun r0 () RoundingMode)
(assert (! (fp.isNaN (fp.min f1 fb)) :interpolation-group g2))
(assert (! (fp.isPositive (fp.add r0 f1 f0)) :interpolation-group g1))
(check-sat)
(get-model)
(get-interpolant (g1))
