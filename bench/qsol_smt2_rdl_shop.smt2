; three tasks on one machine (durations 2, 3 and 4, no two at once) in a
; horizon: 9 time units are enough, 8.5 are not; the first phase of every
; ordering atom comes from its polarity in the formulas
(set-logic QF_RDL)
(declare-fun a () Real)
(declare-fun b () Real)
(declare-fun c () Real)
(declare-fun z () Real)
(assert (and (>= (- a z) 0) (>= (- b z) 0) (>= (- c z) 0)))
(assert (or (>= (- b a) 2) (>= (- a b) 3)))
(assert (or (>= (- c a) 2) (>= (- a c) 4)))
(assert (or (>= (- c b) 3) (>= (- b c) 4)))
(push 1)
(assert (and (<= (- a z) 7) (<= (- b z) 6) (<= (- c z) 5)))
(check-sat)
(get-value ((- c z)))
(pop 1)
(assert (and (< (- a z) 6.5) (< (- b z) 5.5) (< (- c z) 4.5)))
(check-sat)
