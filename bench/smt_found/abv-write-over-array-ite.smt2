; A write over an if-then-else of two arrays, equal to a write over a
; constant array: the write got no upward read-over-write lemmas, so the
; reads of the chosen branch never met the other side of the equality and
; the search answered sat with a model that breaks the second equality.
; configurations: m1 lazy
(set-logic QF_ABV)
(declare-fun c () Bool)
(declare-fun x0 () (_ BitVec 8))
(declare-fun x2 () (_ BitVec 8))
(declare-fun m0 () (Array (_ BitVec 8) (_ BitVec 8)))
(assert (= (store (ite c ((as const (Array (_ BitVec 8) (_ BitVec 8))) #x80) m0) #x59 x2) (store ((as const (Array (_ BitVec 8) (_ BitVec 8))) #x80) #x0d #xdf)))
(assert (= (store m0 (bvmul x0 x0) #x00) (store (store m0 #x5f x0) x2 x0)))
(check-sat)
(get-model)
