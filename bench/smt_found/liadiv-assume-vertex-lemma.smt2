; Remainder by 1000000000039 of a multiple of six below its negation, with
; a quotient by 10007 under assumptions: the branch and bound on the simplex
; gave up after a deep dive and the lemma for the search was read where the
; dive had left the assignment, so every check dived again, without end
; under interpolation.
; configurations: m1 itp
(set-logic QF_LIA)
(declare-fun b0 () Bool)
(declare-fun b1 () Bool)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun i2 () Int)
(declare-fun i3 () Int)
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(assert (= i0 (- (div (- i2 (- 3)) 10007))))
(assert (= i1 (* (- 3) (* 2 (+ i3 i2)))))
(assert (=> p2 (or (and (and p2 (> 5 (- 5))) (and (distinct i2 i3) (distinct i3 i2))) (or (or (<= i3 i2) (>= i0 0)) (= 1 i3)))))
(assert (=> p2 (> (ite (= (>= i1 0) (distinct i0 i0 4 i1 5)) (abs i3) (abs i2)) (ite (or b1 false) (ite (>= i2 i0) i3 (- 4)) (ite (distinct i2 i3) i1 i0)))))
(assert (or (and (not (distinct i2 i1)) b1) (< (mod i1 1000000000039) (- i1))))
(check-sat-assuming (p0 (not p1) p2 (<= i0 (ite (< i2 i3) 2 3))))
(get-model)
(get-unsat-assumptions)
(check-sat-assuming (p0 (not p1) (<= i1 i0)))
(get-model)
(get-unsat-assumptions)
