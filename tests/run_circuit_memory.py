#!/usr/bin/env python3
"""Reading a circuit costs a bounded number of bytes per AND gate.

Two generated circuits, one with twice the gates of the other (random gates
over a few hundred inputs and latches, in the binary format), are each read
by `read_aiger_model` in a fresh `vantor`; the growth of the peak resident
memory from the smaller to the larger, divided by the gates added, is the
cost of a gate, whatever the process's fixed cost. It must stay under
BYTES_PER_GATE: a gate is its name, its conjunction and its define, and no
entry per gate in the hierarchy or in the type checker's table.
usage: run_circuit_memory.py VANTOR
"""
import os
import random
import subprocess
import sys
import tempfile

BYTES_PER_GATE = 400
INPUTS = 300
LATCHES = 300
GATES = 150_000


def encode(delta):
    out = bytearray()
    while delta & ~0x7F:
        out.append((delta & 0x7F) | 0x80)
        delta >>= 7
    out.append(delta)
    return out


def circuit(gates, seed):
    """A binary AIGER circuit: every gate reads two earlier signals."""
    rng = random.Random(seed)
    first = INPUTS + LATCHES + 1
    maxvar = first + gates - 1
    lines = ["aig %d %d %d 1 %d" % (maxvar, INPUTS, LATCHES, gates)]
    for _ in range(LATCHES):
        lines.append(str(2 * rng.randint(1, maxvar) + rng.randint(0, 1)))
    lines.append(str(2 * maxvar))
    body = bytearray(("\n".join(lines) + "\n").encode())
    for k in range(gates):
        lhs = 2 * (first + k)
        a = 2 * rng.randint(max(1, first + k - 64), first + k - 1) + rng.randint(0, 1)
        b = 2 * rng.randint(1, first + k - 1) + rng.randint(0, 1)
        if a == b:
            b = 2 * rng.randint(1, INPUTS)
        r0, r1 = max(a, b), min(a, b)
        if r0 == r1:
            r1 = 0
        body += encode(lhs - r0) + encode(r0 - r1)
    return bytes(body)


def peak_kb(vantor, path):
    """The peak resident memory of one reading, in kB."""
    proc = subprocess.Popen([vantor, "-int", "-quiet"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    proc.stdin.write(("read_aiger_model -i %s\nquit\n" % path).encode())
    proc.stdin.close()
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0 or b"ERROR" in out:
        sys.exit("reading %s failed:\n%s" % (path, out.decode(errors="replace")[-2000:]))
    return usage.ru_maxrss


def main():
    vantor = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        figures = []
        for gates in (GATES, 2 * GATES):
            path = os.path.join(work, "c%d.aig" % gates)
            with open(path, "wb") as f:
                f.write(circuit(gates, gates))
            figures.append(peak_kb(vantor, path))
    per_gate = (figures[1] - figures[0]) * 1024 / GATES
    print("peak %d kB with %d gates, %d kB with %d: %.0f bytes a gate (bound %d)" %
          (figures[0], GATES, figures[1], 2 * GATES, per_gate, BYTES_PER_GATE))
    return 0 if per_gate <= BYTES_PER_GATE else 1


if __name__ == "__main__":
    sys.exit(main())
