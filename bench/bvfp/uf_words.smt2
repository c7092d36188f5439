; Words of an uninterpreted function read as half-precision floats: which
; two arguments are equal is decided by the search, and the congruence of
; their words reaches the floating-point solver as an interface equality;
; unsatisfiable.
(set-logic ALL)
(declare-fun f ((_ BitVec 8)) (_ BitVec 16))
(declare-fun p () (_ BitVec 8))
(declare-fun q () (_ BitVec 8))
(declare-fun r () (_ BitVec 8))
(assert (or (= p q) (= p r)))
(assert (fp.lt ((_ to_fp 5 11) (f p)) ((_ to_fp 5 11) (f q))))
(assert (fp.lt ((_ to_fp 5 11) (f p)) ((_ to_fp 5 11) (f r))))
(check-sat)
