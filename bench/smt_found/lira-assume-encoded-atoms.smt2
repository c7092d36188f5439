; Assumed atoms over an absolute value, an integer division, a term-level
; if-then-else and an integer part: under interpolation they were assumed
; as bare atoms that the search could not read, and the unsat checks
; answered sat.
; configurations: m1 itp
(set-logic QF_LIRA)
(declare-fun b0 () Bool)
(declare-fun i0 () Int)
(declare-fun r0 () Real)
(assert (= i0 6))
(assert (= r0 (/ (to_real i0) 4.0)))
(assert b0)
(check-sat-assuming ((= 0 (abs i0))))
(get-model)
(get-unsat-assumptions)
(check-sat-assuming ((= 2 (div i0 4))))
(get-model)
(get-unsat-assumptions)
(check-sat-assuming ((= 0 (ite b0 i0 0))))
(get-model)
(get-unsat-assumptions)
(check-sat-assuming ((not (= 1 (to_int r0))) b0))
(get-model)
(get-unsat-assumptions)
