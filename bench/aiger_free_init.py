#!/usr/bin/env python3
"""Writes a binary AIGER circuit whose uninitialised latches start free in
a form every reader takes the same way: each such latch gets a fresh input
x and starts at 0, and every reader of the latch reads
started ? latch : x instead, where `started` is a new latch that is 0 in the
first frame and 1 after. The circuit's behaviours are those of the original
under free initial values, for readers that take an uninitialised latch as
starting at 0 (a reference tool run beside the shell does).

Usage: aiger_free_init.py IN.aig OUT.aig; exits 0 and writes OUT when IN has
uninitialised latches, 1 (writing nothing) when it has none or is not a
well-formed binary AIGER file."""
import sys


def read_varint(data, pos):
    value, shift = 0, 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        if byte < 0x80:
            return value, pos
        shift += 7


def write_varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def main(src, dst):
    data = open(src, "rb").read()
    pos = data.index(b"\n") + 1
    header = data[:pos].split()
    if header[0] != b"aig":
        sys.exit("not a binary AIGER file: " + src)
    counts = [int(x) for x in header[1:]] + [0] * 4
    m, i, l, o, a, b, c, j, f = counts[:9]

    def line():
        nonlocal pos
        end = data.index(b"\n", pos)
        fields = [int(x) for x in data[pos:end].split()]
        pos = end + 1
        return fields

    latches = [line() for _ in range(l)]
    outputs = [line()[0] for _ in range(o)]
    bads = [line()[0] for _ in range(b)]
    constraints = [line()[0] for _ in range(c)]
    justice_sizes = [line()[0] for _ in range(j)]
    justice = [[line()[0] for _ in range(n)] for n in justice_sizes]
    fairness = [line()[0] for _ in range(f)]
    ands = []
    for k in range(a):
        lhs = 2 * (i + l + k + 1)
        d0, pos = read_varint(data, pos)
        d1, pos = read_varint(data, pos)
        rhs0 = lhs - d0
        ands.append((rhs0, rhs0 - d1))

    uninit = [k for k, fields in enumerate(latches) if len(fields) > 1 and fields[1] == 2 * (i + k + 1)]
    if not uninit:
        return 1
    u = len(uninit)
    # New numbering: inputs, the fresh inputs, latches, `started`, three
    # and-gates per uninitialised latch, the original and-gates.
    new_i, new_l = i + u, l + 1
    started = 2 * (new_i + new_l)
    var_map = {0: 0}
    for k in range(1, i + 1):
        var_map[k] = k
    for k in range(l):
        var_map[i + 1 + k] = new_i + 1 + k
    first_mux = new_i + new_l + 1
    mux_ands = []
    read_as = {}  # original latch variable -> literal its readers read
    for n, k in enumerate(uninit):
        latch = 2 * var_map[i + 1 + k]
        fresh = 2 * (i + 1 + n)
        g1, g2, g3 = (first_mux + 3 * n + d for d in range(3))
        mux_ands.append((2 * g1, started, latch))  # started & latch
        mux_ands.append((2 * g2, started + 1, fresh))  # !started & x
        mux_ands.append((2 * g3, 2 * g1 + 1, 2 * g2 + 1))  # neither
        read_as[i + 1 + k] = 2 * g3 + 1
    first_and = first_mux + 3 * u
    for k in range(a):
        var_map[i + l + 1 + k] = first_and + k

    def lit(x):
        v = x >> 1
        if v in read_as:
            return read_as[v] ^ (x & 1)
        return 2 * var_map[v] | (x & 1)

    out = bytearray()
    new_m = first_and + a - 1
    fields = [new_m, new_i, new_l, o, 3 * u + a]
    if b or c or j or f:
        fields += [b, c, j, f]
    out += b"aig " + " ".join(str(x) for x in fields).encode() + b"\n"
    for k, fields_k in enumerate(latches):
        nxt = lit(fields_k[0])
        reset = 0 if k in uninit else (fields_k[1] if len(fields_k) > 1 else 0)
        out += (f"{nxt} {reset}\n" if reset else f"{nxt}\n").encode()
    out += b"1\n"  # started
    for x in outputs + bads + constraints:
        out += f"{lit(x)}\n".encode()
    for n in justice_sizes:
        out += f"{n}\n".encode()
    for group in justice:
        for x in group:
            out += f"{lit(x)}\n".encode()
    for x in fairness:
        out += f"{lit(x)}\n".encode()
    gates = mux_ands + [(2 * (first_and + k), lit(r0), lit(r1)) for k, (r0, r1) in enumerate(ands)]
    for lhs, r0, r1 in gates:
        r0, r1 = max(r0, r1), min(r0, r1)
        assert lhs > r0 >= r1
        out += write_varint(lhs - r0) + write_varint(r0 - r1)
    open(dst, "wb").write(out)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        sys.exit(main(sys.argv[1], sys.argv[2]))
    except (ValueError, IndexError):  # not a well-formed binary AIGER file: left as it is
        sys.exit(1)
