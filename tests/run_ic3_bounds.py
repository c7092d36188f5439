#!/usr/bin/env python3
"""`check_invar_ic3 -k N` ends soon after bound N, counting one search.

Small circuits whose invariants hold, or fail only far away (a wide counter,
two counters, a shift register that fills after 40 steps), are checked with
drawn bounds: the progress lines must count 0, 1, ... up to N exactly once
each (one search's bounds, no jumps, none beyond N), then "Maximum bound
reached" and the verdict "is unknown", within seconds; a counterexample
found on the way (by a search beside the IC3) is an answer too. When the competition corpus sits next to the
repository, one of its large circuits is checked the same way.

usage: run_ic3_bounds.py VANTOR
"""
import os
import random
import re
import subprocess
import sys
import tempfile
import time

MODELS = {
    "counter": ("MODULE main\nVAR c : unsigned word[20];\n"
                "ASSIGN init(c) := 0ud20_0; next(c) := c + 0ud20_1;\n"
                "INVARSPEC c != 0ud20_1048575\n"),
    "two_counters": ("MODULE main\nVAR a : unsigned word[12]; b : unsigned word[12];\nIVAR i : boolean;\n"
                     "ASSIGN init(a) := 0ud12_0; init(b) := 0ud12_0;\n"
                     "next(a) := i ? a + 0ud12_1 : a; next(b) := i ? b : b + 0ud12_1;\n"
                     "INVARSPEC !(a = 0ud12_4095 & b = 0ud12_4095)\n"),
    "shift": ("MODULE main\nVAR r : array 0..39 of boolean;\nIVAR i : boolean;\n"
              "ASSIGN init(r[0]) := FALSE;\n"
              + "".join("init(r[%d]) := FALSE; next(r[%d]) := r[%d];\n" % (k, k, k - 1) for k in range(1, 40))
              + "next(r[0]) := i;\n"
              "INVARSPEC !(" + " & ".join("r[%d]" % k for k in range(40)) + ")\n"),
}

# Models whose invariant is false, beyond some of the bounds drawn.
REFUTABLE = {"shift"}

CORPUS_CIRCUIT = os.path.join(os.path.dirname(__file__), "..", "..", "shared", "bench", "hwmcc",
                              "oc8051gm4dacc.aig")


def check(vantor, work, name, setup, bound):
    script = os.path.join(work, name + ".cmd")
    with open(script, "w") as f:
        f.write("\n".join(setup) + "\ncheck_invar_ic3 -k %d\nquit\n" % bound)
    started = time.time()
    try:
        proc = subprocess.run([vantor, "-quiet", "-source", script], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work, timeout=60)
        out = proc.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode(errors="replace") + "\n[still running after 60 s]"
    took = time.time() - started
    bounds = [int(b) for b in re.findall(r"^-- no proof or counterexample found with bound (\d+)$", out, re.M)]
    if "[still running" in out:
        return "no end 60 s after the start (bounds told: %s)" % bounds[-5:], out
    if " is false" in out and name in REFUTABLE:
        # The searches beside the IC3 may refute it beyond the bound: a
        # counterexample is an answer whatever its length; the bounds told
        # up to then still count one search.
        if bounds != list(range(0, len(bounds))) or (bounds and bounds[-1] > bound):
            return "the bounds told before the refutation are not one count: %s" % bounds, out
        return None, out
    if bounds != list(range(bounds[0] if bounds else 0, bound + 1)):
        return "the bounds told are not one count up to %d: %s" % (bound, bounds), out
    if "Maximum bound reached" not in out or " is unknown" not in out:
        return "no \"Maximum bound reached\" and unknown verdict", out
    if took > 20:
        return "took %.1f s" % took, out
    return None, out


def unbounded_count(vantor, work, name, setup, seconds):
    """Without a bound, the bounds told in a few seconds count one search."""
    script = os.path.join(work, name + "_free.cmd")
    with open(script, "w") as f:
        f.write("\n".join(setup) + "\ncheck_invar_ic3\nquit\n")
    proc = subprocess.Popen([vantor, "-quiet", "-source", script], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work)
    try:
        out, _ = proc.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        proc.terminate()
        out, _ = proc.communicate()
    out = out.decode(errors="replace")
    bounds = [int(b) for b in re.findall(r"^-- no proof or counterexample found with bound (\d+)$", out, re.M)]
    if not bounds or bounds != list(range(bounds[0], bounds[0] + len(bounds))):
        return "the bounds told without -k are not one count: %s" % bounds, out
    return None, out


def main():
    vantor = sys.argv[1]
    rng = random.Random(3)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="vantor-ic3k.") as work:
        cases = []
        for name, text in MODELS.items():
            with open(os.path.join(work, name + ".smv"), "w") as f:
                f.write(text)
            setup = ["read_model -i %s.smv" % name, "flatten_hierarchy", "encode_variables",
                     "build_boolean_model"]
            for bound in sorted({1, 3, rng.randint(4, 12), rng.randint(13, 30)}):
                cases.append((name, setup, bound))
        if os.path.exists(CORPUS_CIRCUIT):
            cases.append(("corpus", ["read_aiger_model -i " + os.path.abspath(CORPUS_CIRCUIT), "go_bmc"], 3))
        for name in ("counter", "two_counters"):
            setup = ["read_model -i %s.smv" % name, "flatten_hierarchy", "encode_variables",
                     "build_boolean_model"]
            problem, out = unbounded_count(vantor, work, name, setup, 3)
            if problem:
                failures += 1
                print("%s without -k: FAILED: %s\n%s" % (name, problem, out[-1500:]))
            else:
                print("%s without -k: one count" % name)
        for name, setup, bound in cases:
            problem, out = check(vantor, work, name, setup, bound)
            if problem:
                failures += 1
                print("%s -k %d: FAILED: %s\n%s" % (name, bound, problem, out[-1500:]))
            else:
                print("%s -k %d: ended at its bound" % (name, bound))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
