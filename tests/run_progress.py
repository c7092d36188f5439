#!/usr/bin/env python3
"""Progress lines reach a file or a pipe when they are printed.

Each case runs a -source script whose last command makes one engine family
work for a long time while it prints a progress line per step (bounds of
BMC, SBMC, IC3 and k-liveness on circuits and over SMT, iterations of the
decision-diagram reachability and of the fair-pairs fixpoint of the LTL
check at the verbose levels that ask for them),
with the output in a file or a pipe. Once a drawn number of progress lines
has arrived the run is ended by a signal (SIGTERM, SIGKILL or SIGHUP, in
turn). What arrived must be whole lines, and the file must keep every
progress line seen before the signal: a buffer that holds output until it
is full would show nothing for a long time and then a line cut in two.

usage: run_progress.py VANTOR [CASE ...]
"""
import os
import random
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

import session_io

COUNTER = """MODULE main
VAR c : unsigned word[24];
ASSIGN init(c) := 0ud24_0; next(c) := c + 0ud24_1;
"""

FAULTS = session_io.FAULTS
TASK = session_io.TASK

INT_COUNTER = """MODULE main
VAR c : integer; d : integer;
ASSIGN init(c) := 0; next(c) := c + 1; init(d) := 0; next(d) := d + 2;
"""

FAIR_LINE = rb"    size of Y\d+ = \S+ <states>x<inputs>, \d+ BDD nodes"
MCS_LINE = rb"-- no mcs found with bound \d+"
BMC_LINE = rb"-- no counterexample found with bound \d+"
IC3_LINE = rb"-- no proof or counterexample found with bound \d+"
REACH_LINE = rb"  iteration \d+: BDD size = \d+, frontier size = \d+, states = \d+"

# name, model, script lines, the pattern of one whole progress line.
CASES = [
    ("bdd_reach", COUNTER, ["go", "set verbose_level 3", "compute_reachable"], REACH_LINE),
    # The fair-pairs fixpoint of the LTL check logs its iterations above level 5
    # (reachability left out, so that the fixpoint is what runs long).
    ("bdd_fair", COUNTER, ["go", "set verbose_level 6", "unset use_reachable_states", "unset forward_search",
                           'check_ltlspec -p "G F (c = 0ud24_5)"'], FAIR_LINE),
    ("bmc", COUNTER, ["go_bmc", 'check_ltlspec_bmc -k 100000 -p "G (c != 0ud24_16777215)"'], BMC_LINE),
    ("bmc_invar", COUNTER, ["go_bmc", 'check_invar_bmc -a een-sorensson -k 100000 -p "c != 0ud24_16777215"'],
     IC3_LINE),
    # The command's own output file (-o) gets its lines as they are printed too.
    ("fault_tree_bmc", FAULTS, ["set sa_tressel_task_file t.xml", "go_bmc",
                                "compute_fault_tree_bmc -k 100000 -o progress.txt "], MCS_LINE),
    ("sbmc", COUNTER, ["go_bmc", 'check_ltlspec_sbmc_inc -k 100000 -p "G (c != 0ud24_16777215)"'], BMC_LINE),
    ("ic3", COUNTER, ["go_bmc", 'check_invar_ic3 -p "c != 0ud24_16777215"'], IC3_LINE),
    ("klive", COUNTER, ["go_bmc", 'check_ltlspec_klive -p "F G (c = 0ud24_0)"'], IC3_LINE),
    ("smt_ic3", INT_COUNTER, ["go_qsol", 'check_invar_ic3 -s -p "c != 100000"'], IC3_LINE),
    ("smt_klive", INT_COUNTER, ["go_qsol", 'check_ltlspec_klive -s -p "F G (c = 0)"'], IC3_LINE),
]

SIGNALS = [signal.SIGTERM, signal.SIGKILL, signal.SIGHUP]


def progress_lines(data, pattern):
    return re.findall(rb"(?m)^" + pattern + rb"$", data)


def whole_lines_problem(data, pattern):
    if data and not data.endswith(b"\n"):
        return "the output ends in the middle of a line: %r" % data[-80:]
    # A line that starts like a progress line must be one whole.
    head = pattern.split(rb" \d")[0]
    for line in data.split(b"\n"):
        if line.startswith(head) and not re.fullmatch(pattern, line):
            return "a progress line is cut: %r" % line
    return None


def run_one(vantor, work, name, model, script, pattern, want, sig, to_pipe):
    path = os.path.join(work, name + ".smv")
    with open(path, "w") as f:
        f.write(model)
    with open(os.path.join(work, "t.xml"), "w") as f:
        f.write(TASK)
    cmd = os.path.join(work, name + ".cmd")
    with open(cmd, "w") as f:
        f.write("\n".join(script) + "\nquit\n")
    out_path = os.path.join(work, name + ".out")
    # A command that writes its own file is watched there (no pipe to it).
    redirected = any(" -o progress.txt" in line for line in script)
    if redirected:
        to_pipe = False
    sink = subprocess.PIPE if to_pipe else open(out_path, "wb")
    if redirected:
        out_path = os.path.join(work, "progress.txt")
        if os.path.exists(out_path):
            os.remove(out_path)
    proc = subprocess.Popen([vantor, "-quiet", "-source", cmd, path], stdin=subprocess.DEVNULL,
                            stdout=sink, stderr=subprocess.STDOUT, cwd=work)
    if not to_pipe:
        sink.close()
    data = b""
    end = time.time() + 30
    while len(progress_lines(data, pattern)) < want and time.time() < end and proc.poll() is None:
        if to_pipe:
            ready, _, _ = select.select([proc.stdout], [], [], 0.05)
            if ready:
                chunk = os.read(proc.stdout.fileno(), 65536)
                if not chunk:
                    break
                data += chunk
        else:
            time.sleep(0.02)
            if os.path.exists(out_path):
                with open(out_path, "rb") as f:
                    data = f.read()
    seen = len(progress_lines(data, pattern))
    ended_early = proc.poll() is not None
    problem = None
    if to_pipe and seen >= want:
        # What a pipe delivered by then is whole lines.
        problem = whole_lines_problem(data, pattern)
    if not ended_early:
        proc.send_signal(sig)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    if to_pipe:
        data += proc.stdout.read()
        proc.stdout.close()
    else:
        with open(out_path, "rb") as f:
            data = f.read()
    if problem is None:
        if ended_early:
            problem = "the command ended before the signal"
        elif seen < want:
            problem = "only %d of %d progress lines arrived within 30 s" % (seen, want)
        elif len(progress_lines(data, pattern)) < seen:
            problem = "progress lines seen before the signal are missing afterwards"
        else:
            problem = whole_lines_problem(data, pattern)
    where = "pipe" if to_pipe else "file"
    if problem:
        print("%s (%s, %s after %d lines): FAILED: %s\n--- output ---\n%s" % (
            name, where, signal.Signals(sig).name, want, problem, data.decode(errors="replace")[-1500:]))
        return False
    print("%s (%s, %s after %d lines): every progress line arrived whole" % (
        name, where, signal.Signals(sig).name, want))
    return True


def main():
    vantor = sys.argv[1]
    wanted = set(sys.argv[2:])
    unknown = wanted - {c[0] for c in CASES}
    if unknown:
        print("unknown cases: %s" % ", ".join(sorted(unknown)))
        return 2
    rng = random.Random(4096)
    ok = True
    with tempfile.TemporaryDirectory(prefix="vantor-progress.") as work:
        for index, (name, model, script, pattern) in enumerate(CASES):
            # Same draws whichever cases run.
            draws = [(rng.randint(2, 12), SIGNALS[(index + k) % len(SIGNALS)]) for k in range(2)]
            if wanted and name not in wanted:
                continue
            for to_pipe, (want, sig) in zip((False, True), draws):
                ok = run_one(vantor, work, name, model, script, pattern, want, sig, to_pipe) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
