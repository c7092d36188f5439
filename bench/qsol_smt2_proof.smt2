; qsol_smt2 switches proofs on (and top-level propagation off) for a script
; that asks for one; the solver's own formula commands answer formulas.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(assert p)
(assert (=> p q))
(assert (not q))
(check-sat)
(get-proof)
(qsol-bool-simplify (or (and p q) (and p (not q))))
