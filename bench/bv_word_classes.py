#!/usr/bin/env python3
"""A driver: drawn QF_BV scripts of the word-level classes that bit-blasting
alone answers slowly, through qsol_smt2 beside z3 (and cvc5 when given):
CPU seconds of each, the answers compared, per class the totals and the worst
ratio. Classes:
  successor   x < y against y < x + 1 and its spellings (signed, predecessors),
              at widths up to 28483
  sign        sign-dependent identities: absolute values, conditional
              negations, sign masks through shifts, masks and products
  extension   products and sums of sign- or zero-extended halves against the
              same arithmetic on wider extensions cut back
  division    every division operator against its operands under orderings,
              also with -o theory.bv.eager=false and -o interpolation=true
  ring        sums and products regrouped, reordered and distributed
Each identity (unsat) comes with a twin that differs where a variable is odd
(sat); each division problem with its negation.

usage: bench/bv_word_classes.py [--solver build/bench/qsol_smt2] [--z3 PATH]
       [--cvc5 PATH] [--classes a,b] [--seed N] [--draws N] [--timeout S]
       [--keep DIR]
"""
import argparse
import os
import random
import resource
import subprocess
import sys
import tempfile


def num(v, w):
    return "(_ bv%d %d)" % (v % (1 << w), w)


def header(w, names):
    return "(set-logic QF_BV)" + "".join("(declare-fun %s () (_ BitVec %d))" % (n, w) for n in names)


def negative(rng, x, w):
    return rng.choice([
        "(bvslt %s %s)" % (x, num(0, w)),
        "(= ((_ extract %d %d) %s) #b1)" % (w - 1, w - 1, x),
        "(not (bvsle %s %s))" % (num(0, w), x),
    ])


def sign_mask(rng, x, w):
    return rng.choice([
        "(bvashr %s %s)" % (x, num(w - 1, w)),
        "(bvneg (bvlshr %s %s))" % (x, num(w - 1, w)),
        "((_ sign_extend %d) ((_ extract %d %d) %s))" % (w - 1, w - 1, w - 1, x),
        "(ite %s %s %s)" % (negative(rng, x, w), num(-1, w), num(0, w)),
    ])


def draw_successor(rng):
    w = rng.choice([64, 1024, 28483])
    one = num(1, w)
    relation = rng.choice([
        ("(bvult x y)", "(bvugt (bvadd x %s) y)" % one),
        ("(bvult x y)", "(not (bvule (bvadd %s x) y))" % one),
        ("(bvslt x y)", "(bvsgt (bvadd x %s) y)" % one),
        ("(bvugt x y)", "(bvult (bvsub x %s) y)" % one),
        ("(bvsgt x y)", "(bvslt (bvadd x %s) y)" % num(-1, w)),
    ])
    unsat = "(assert %s)(assert %s)(check-sat)" % relation
    sat = "(assert %s)(assert (not %s))(check-sat)" % relation
    return w, header(w, "xy") + unsat, header(w, "xy") + sat


def draw_sign(rng):
    w = rng.choice([16, 32, 64])
    x, y = "x", "y"
    m = sign_mask(rng, x, w)
    ab = "(ite %s (bvneg x) x)" % negative(rng, x, w)
    k = rng.choice([w - 2, w - 1])
    pairs = [
        (ab, "(bvsub (bvxor x %s) %s)" % (m, m)),
        (ab, "(bvxor %s (bvadd x %s))" % (m, m)),
        (ab, "(bvmul x (bvor (bvashr x %s) %s))" % (num(k, w), num(1, w))),
        ("(ite %s x (bvneg x))" % negative(rng, x, w), "(bvsub %s (bvxor %s x))" % (m, m)),
        ("(ite %s (bvmul %s y) y)" % (negative(rng, x, w), num(-1, w)), "(bvsub (bvxor y %s) %s)" % (m, m)),
        ("(ite %s y %s)" % (negative(rng, x, w), num(0, w)), "(bvand %s y)" % m),
    ]
    a, b = rng.choice(pairs)
    unsat = "(assert (distinct %s %s))(check-sat)" % (a, b)
    sat = "(assert (distinct %s (bvadd %s (bvand x %s))))(check-sat)" % (a, b, num(1, w))
    return w, header(w, "xy") + unsat, header(w, "xy") + sat


def extended(rng, lo, h, to, by_sign):
    k = to - h
    if not by_sign:
        return rng.choice(["((_ zero_extend %d) %s)" % (k, lo), "(concat %s %s)" % (num(0, k), lo)])
    b = "((_ extract %d %d) %s)" % (h - 1, h - 1, lo)
    forms = [
        "((_ sign_extend %d) %s)" % (k, lo),
        "(concat (ite (= %s #b1) %s %s) %s)" % (b, num(-1, k), num(0, k), lo),
        "(bvashr (concat %s %s) %s)" % (lo, num(0, k), num(k, to)),
    ]
    if k > 1:
        forms.append("(concat (ite (= %s #b1) (concat %s %s) (concat %s %s)) %s)" % (
            b, num(-1, k - 1), b, num(0, k - 1), b, lo))
    return rng.choice(forms)


def draw_extension(rng):
    w = rng.choice([16, 32, 64])
    h = w // 2
    wide = w + 1 + rng.randrange(w)
    by_sign = rng.randrange(3) != 0
    xl = "((_ extract %d 0) x)" % (h - 1)
    yl = "((_ extract %d 0) y)" % (h - 1)
    op = rng.choice(["bvmul", "bvadd", "bvsub"])
    narrow = "(%s %s %s)" % (op, extended(rng, xl, h, w, by_sign), extended(rng, yl, h, w, by_sign))
    if op == "bvsub":
        wider = "(bvadd %s (bvneg %s))" % (extended(rng, xl, h, wide, by_sign), extended(rng, yl, h, wide, by_sign))
    else:
        wider = "(%s %s %s)" % (op, extended(rng, yl, h, wide, by_sign), extended(rng, xl, h, wide, by_sign))
    cut = "((_ extract %d 0) %s)" % (w - 1, wider)
    unsat = "(assert (distinct %s %s))(check-sat)" % (narrow, cut)
    sat = "(assert (distinct %s (bvadd %s (bvand x %s))))(check-sat)" % (narrow, cut, num(1, w))
    return w, header(w, "xy") + unsat, header(w, "xy") + sat


def draw_division(rng):
    w = rng.choice([8, 16, 32, 64])
    op = rng.choice(["bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvsmod"])
    rel = rng.choice(["bvult", "bvule", "bvugt", "bvuge", "bvslt", "bvsle", "bvsgt", "bvsge", "="])
    cond = rng.choice(["", "(distinct x %s)" % num(0, w), "(bvsgt x %s)" % num(0, w), "(bvslt x %s)" % num(0, w)])
    t = "(%s y x)" % op
    atom = rng.choice(["(%s %s x)" % (rel, t), "(%s x %s)" % (rel, t), "(%s %s y)" % (rel, t)])
    body = ("(assert %s)" % cond if cond else "") + "(assert %s)(check-sat)" % atom
    neg = ("(assert %s)" % cond if cond else "") + "(assert (not %s))(check-sat)" % atom
    return w, header(w, "xy") + body, header(w, "xy") + neg


def ring_word(rng, w, depth):
    if depth == 0 or rng.randrange(4) == 0:
        return rng.choice(["a", "b", "c", num(rng.randrange(5), w)])
    op = rng.choice(["bvadd", "bvadd", "bvmul", "bvsub"])
    return "(%s %s %s)" % (op, ring_word(rng, w, depth - 1), ring_word(rng, w, depth - 1))


def respell(rng, t):
    # operands of sums and products swapped, differences as sums of negations
    if not t.startswith("("):
        return t
    inner = t[1:-1]
    op, rest = inner.split(" ", 1)
    args, depth, cur = [], 0, ""
    for ch in rest:
        if ch == " " and depth == 0:
            args.append(cur)
            cur = ""
            continue
        depth += ch == "("
        depth -= ch == ")"
        cur += ch
    args.append(cur)
    if len(args) != 2 or op == "_":
        return t
    a, b = respell(rng, args[0]), respell(rng, args[1])
    if op == "bvsub":
        return "(bvadd %s (bvneg %s))" % (a, b) if rng.randrange(2) else "(bvneg (bvsub %s %s))" % (b, a)
    return "(%s %s %s)" % (op, b, a) if rng.randrange(2) else "(%s %s %s)" % (op, a, b)


def draw_ring(rng):
    w = 32
    t = ring_word(rng, w, 4)
    u = respell(rng, t)
    unsat = "(assert (distinct %s %s))(check-sat)" % (t, u)
    sat = "(assert (distinct %s (bvadd %s (bvand a %s))))(check-sat)" % (t, u, num(1, w))
    return w, header(w, "abc") + unsat, header(w, "abc") + sat


CLASSES = {
    "successor": draw_successor,
    "sign": draw_sign,
    "extension": draw_extension,
    "division": draw_division,
    "ring": draw_ring,
}


def run(cmd, path, timeout):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    try:
        out = subprocess.run(cmd + [path], capture_output=True, text=True, timeout=timeout).stdout.strip()
    except subprocess.TimeoutExpired:
        out = "timeout"
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return (out.splitlines() or ["none"])[0], cpu


def main():
    if hasattr(sys, "set_int_max_str_digits"):
        sys.set_int_max_str_digits(0)  # numerals of 28,483 bits
    ap = argparse.ArgumentParser(description="word-level QF_BV classes beside z3")
    ap.add_argument("--solver", default="build/bench/qsol_smt2")
    ap.add_argument("--z3", default="/usr/bin/z3")
    ap.add_argument("--cvc5")
    ap.add_argument("--classes", default=",".join(CLASSES))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--draws", type=int, default=6)
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--keep")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    refs = [("z3", [args.z3])] + ([("cvc5", [args.cvc5])] if args.cvc5 else [])
    keep = args.keep or tempfile.mkdtemp(prefix="bv_classes_")
    os.makedirs(keep, exist_ok=True)
    disagreements = 0
    print("%-10s %-6s %-5s %-10s %-8s %8s" % ("class", "width", "twin", "config", "answer", "cpu_s")
          + "".join(" %8s %8s" % (n, n + "_s") for n, _ in refs) + " ratio")
    for cls in args.classes.split(","):
        configs = [[]] + ([["-o", "theory.bv.eager=false"], ["-o", "interpolation=true"]] if cls == "division" else [])
        ours_total, ref_total, worst = 0.0, 0.0, 0.0
        for k in range(args.draws):
            w, unsat, sat = CLASSES[cls](rng)
            for twin, script in (("a", unsat), ("b", sat)):
                path = os.path.join(keep, "%s_%d%s.smt2" % (cls, k, twin))
                with open(path, "w") as f:
                    f.write(script + "\n")
                answers = [run(r, path, args.timeout) for _, r in refs]
                for config in configs:
                    ours, cpu = run([args.solver] + config, path, args.timeout)
                    definite = {a for a, _ in answers if a in ("sat", "unsat")}
                    if ours in ("sat", "unsat") and definite and ours not in definite:
                        disagreements += 1
                    best = min(c for _, c in answers)
                    ratio = cpu / max(best, 0.01)
                    ours_total += cpu
                    ref_total += best
                    worst = max(worst, ratio)
                    name = " ".join(config[1:]).split("=")[0].replace("theory.bv.", "") or "default"
                    print("%-10s %-6d %-5s %-10s %-8s %8.2f" % (cls, w, twin, name, ours, cpu)
                          + "".join(" %8s %8.2f" % (a, c) for a, c in answers) + " %5.1f" % ratio)
        print("class %s: %.2f s, references %.2f s, worst ratio %.1f" % (cls, ours_total, ref_total, worst))
    print("scripts in %s; disagreements %d" % (keep, disagreements))
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
