; extract, concat, shift and rotate equivalences on 1024-bit words:
; the assertion negates one of them
(set-logic QF_BV)
(set-info :status unsat)
(declare-fun x () (_ BitVec 1024))
(declare-fun y () (_ BitVec 1024))
(assert (or (not (= (concat ((_ extract 767 0) (concat ((_ extract 255 0) x) ((_ extract 1023 256) x))) ((_ extract 1023 768) (concat ((_ extract 255 0) x) ((_ extract 1023 256) x)))) x)) (not (= (concat ((_ extract 1023 960) y) ((_ extract 959 896) y) ((_ extract 895 832) y) ((_ extract 831 768) y) ((_ extract 767 704) y) ((_ extract 703 640) y) ((_ extract 639 576) y) ((_ extract 575 512) y) ((_ extract 511 448) y) ((_ extract 447 384) y) ((_ extract 383 320) y) ((_ extract 319 256) y) ((_ extract 255 192) y) ((_ extract 191 128) y) ((_ extract 127 64) y) ((_ extract 63 0) y)) y)) (not (= ((_ extract 511 0) (concat x y)) ((_ extract 511 0) y))) (not (= (concat ((_ extract 1022 0) x) #b0) (bvshl x (_ bv1 1024)))) (not (= ((_ extract 511 0) (bvlshr x (_ bv512 1024))) ((_ extract 1023 512) x))) (not (= ((_ rotate_left 100) x) (concat ((_ extract 923 0) x) ((_ extract 1023 924) x)))) (not (= ((_ zero_extend 512) ((_ extract 511 0) x)) (bvand x (concat (_ bv0 512) (bvnot (_ bv0 512)))))) (not (= (bvadd (concat ((_ extract 1023 512) x) (_ bv0 512)) (concat (_ bv0 512) ((_ extract 511 0) x))) x)) (not (= (bvor (bvshl y (_ bv8 1024)) (bvlshr y (_ bv1016 1024))) ((_ rotate_left 8) y)))))
(check-sat)
(exit)
