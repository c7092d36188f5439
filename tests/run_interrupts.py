#!/usr/bin/env python3
"""SIGINT during long commands of an interactive shell.

Each case starts `vantor -int` on a small model that makes one engine work
for a long time, waits until the long command has begun, sends SIGINT and
checks that "Interrupt" comes back within a couple of seconds and that a
later command of the same session still answers; the interrupt is said
once, with no report of an engine failure after it. The output of a finished
command must reach the (piped) standard output at once, so the marker echoed
just before the long command is seen while that command runs.

The "prompt" case types part of a line on a terminal, interrupts it and
checks that the line typed next runs alone.

The "flush" case runs a script with the output in a file and kills the
process during a long command: what the commands before it printed must be
in the file.

usage: run_interrupts.py VANTOR [CASE-NAME ...]
"""
import os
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

# A transition relation whose decision diagram is exponential in the width.
PRODUCT = """MODULE main
VAR x : unsigned word[20]; y : unsigned word[20]; z : unsigned word[20];
ASSIGN next(z) := x * y;
"""

INT_COUNTER = """MODULE main
VAR c : integer; d : integer;
ASSIGN init(c) := 0; next(c) := c + 1; init(d) := 0; next(d) := d + 2;
INVARSPEC d != 2 * c + 1
"""

FAULTS = session_io.FAULTS
TASK = session_io.TASK

# The fault shows only once the counter has gone all the way round.
HIDDEN_FAULT = """MODULE main
VAR c : unsigned word[24]; fault : boolean;
IVAR i : boolean;
ASSIGN init(c) := 0ud24_0; next(c) := c + 0ud24_1;
  init(fault) := FALSE; next(fault) := fault | i;
DEFINE o := fault & c = 0ud24_16777215;
"""

# An OR of all pairs of 70 latched failures: 2,415 cut sets, found one by
# one by the SAT engines.
PAIRS = ("MODULE main\nVAR\n" + "".join("  f%d : boolean;\n" % i for i in range(70)) + "ASSIGN\n" +
         "".join("  init(f%d) := FALSE; next(f%d) := case f%d : TRUE; TRUE : {TRUE, FALSE}; esac;\n" % (i, i, i)
                 for i in range(70)) +
         "DEFINE\n" + "".join("  fm%d := f%d;\n" % (i, i) for i in range(70)) +
         "  top := " + " | ".join("(f%d & f%d)" % (i, j) for i in range(70) for j in range(i + 1, 70)) + ";\n")
PAIRS_TASK = ("<tressel>\n<fmlist>\n" +
              "".join('<fm name="fm%d" nominal_value="FALSE" probability="0.01" history="f%d"/>\n' % (i, i)
                      for i in range(70)) + "</fmlist>\n</tressel>\n")

# Thousands of word variables whose booleanization and conversion to the
# SAT encoding take seconds without a decision diagram in sight.
WIDE = "MODULE main\nVAR\n" + "".join(" w%d : unsigned word[16];\n" % i for i in range(6000)) + \
    "ASSIGN\n" + "".join(" next(w%d) := w%d + w%d * w%d;\n" % (i, (i + 1) % 6000, (i + 7) % 6000, (i + 3) % 6000)
                        for i in range(6000))

DIAG_FILES = {"obs.txt": "o\n", "cond.txt": "CONDITION_L fault\nCONDITION_R !fault\n"}
DIAG_SETUP = ["read_model", "build_twin_plant -o obs.txt", "load_diag_conditions -c cond.txt", "go"]

# name, model, other files, setup commands, the long command.
CASES = [
    ("bdd_build", PRODUCT, {}, ["read_model", "flatten_hierarchy", "encode_variables"], "build_model"),
    ("bdd_ltl", COUNTER, {}, ["go"], 'check_ltlspec -p "G F (c = 0ud24_5)"'),
    # Interrupted inside the tableau's fixpoints (no reachability first).
    ("bdd_ltl_tableau", COUNTER, {}, ["go", "unset use_reachable_states", "unset forward_search"],
     'check_ltlspec -p "G F (c = 0ud24_5)"'),
    ("bdd_invar", COUNTER, {}, ["go"], 'check_invar -p "c != 0ud24_16777215"'),
    ("bmc", COUNTER, {}, ["go_bmc"], 'check_ltlspec_bmc -k 100000 -p "G (c != 0ud24_16777215)"'),
    ("sbmc", COUNTER, {}, ["go_bmc"], 'check_ltlspec_sbmc_inc -k 100000 -p "G (c != 0ud24_16777215)"'),
    ("ic3", COUNTER, {}, ["go_bmc"], 'check_invar_ic3 -p "c != 0ud24_16777215"'),
    ("klive", COUNTER, {}, ["go_bmc"], 'check_ltlspec_klive -p "F G (c = 0ud24_0)"'),
    ("klive_smt", INT_COUNTER, {}, ["go_qsol"], 'check_ltlspec_klive -s -p "F G (c = 0)"'),
    ("smt_ic3", INT_COUNTER, {}, ["go_qsol"], 'check_invar_ic3 -s -p "c != 100000"'),
    ("fault_tree_bdd", FAULTS, {"t.xml": TASK}, ["set sa_tressel_task_file t.xml", "go"], "compute_fault_tree"),
    ("fault_tree_bmc", FAULTS, {"t.xml": TASK}, ["set sa_tressel_task_file t.xml", "go_bmc"],
     "compute_fault_tree_bmc -k 100000"),
    ("fault_tree_bmc_inc", FAULTS, {"t.xml": TASK}, ["set sa_tressel_task_file t.xml", "go_bmc"],
     "compute_fault_tree_bmc_inc -k 100000"),
    ("fault_tree_bmc_cut_sets", PAIRS, {"t.xml": PAIRS_TASK}, ["set sa_tressel_task_file t.xml", "go_bmc"],
     "compute_fault_tree_bmc -k 1 top"),
    ("fault_tree_bmc_inc_cut_sets", PAIRS, {"t.xml": PAIRS_TASK}, ["set sa_tressel_task_file t.xml", "go_bmc"],
     "compute_fault_tree_bmc_inc -k 1 top"),
    ("fault_tree_smt", FAULTS, {"t.xml": TASK}, ["set sa_tressel_task_file t.xml", "go_qsol"],
     "compute_fault_tree_qsol_bmc -k 100000"),
    ("diagnosability", HIDDEN_FAULT, DIAG_FILES, DIAG_SETUP, "check_diagnosability -d 100000"),
    ("smt_bmc", INT_COUNTER, {}, ["go_qsol"], 'qsol_check_invar_inc_coi -k 100000 -p "c != 100000"'),
    # The model road of the SAT engines stops within a second.
    ("bmc_setup", WIDE, {}, ["read_model", "flatten_hierarchy", "encode_variables -n", "build_boolean_model"],
     "bmc_setup", 1.0),
]


def run_case(vantor, name, model, files, setup, command, work, latency=3.0):
    path = os.path.join(work, name + ".smv")
    with open(path, "w") as f:
        f.write(model)
    for file_name, text in files.items():
        with open(os.path.join(work, file_name), "w") as f:
            f.write(text)
    proc = subprocess.Popen([vantor, "-int", path], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work)
    out = b""

    def send(line):
        proc.stdin.write((line + "\n").encode())
        proc.stdin.flush()

    def wait_for(token, seconds):
        nonlocal out
        out = session_io.read_until(proc.stdout.fileno(), out, token, seconds)
        return token in out

    problem = None
    try:
        for line in setup:
            send(line)
        send("echo LONG-COMMAND-STARTS; " + command)
        if not wait_for(b"LONG-COMMAND-STARTS", 20):
            problem = "the marker before the long command never arrived"
        else:
            time.sleep(1.0)
            if proc.poll() is not None or b"Vantor > " in out.split(b"LONG-COMMAND-STARTS")[-1]:
                problem = "the long command ended before the interrupt"
            else:
                started = time.time()
                proc.send_signal(signal.SIGINT)
                if not wait_for(b"Interrupt\n", latency):
                    problem = "no \"Interrupt\" within %g s of SIGINT" % latency
                else:
                    took = time.time() - started
                    send("echo SESSION-ANSWERS")
                    if not wait_for(b"SESSION-ANSWERS", 5):
                        problem = "the session did not answer after the interrupt"
                    elif b"Internal error" in out.split(b"Interrupt\n")[-1]:
                        problem = "the interrupt was also reported as an internal error"
                    else:
                        # The interrupt is said once, and not as a failure
                        # of the engine it stopped.
                        after = out.split(b"LONG-COMMAND-STARTS")[-1].split(b"SESSION-ANSWERS")[0]
                        if after.count(b"Interrupt\n") != 1:
                            problem = "\"Interrupt\" said %d times" % after.count(b"Interrupt\n")
                        elif b"Problems in" in after or b"error occured" in after:
                            problem = "the interrupt was reported as a failure of the engine"
                        else:
                            print("%s: interrupted after %.2f s" % (name, took))
    finally:
        if proc.poll() is None:
            try:
                send("quit")
                proc.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                proc.kill()
                proc.wait()
    if problem:
        print("%s: FAILED: %s\n--- output ---\n%s" % (name, problem, out.decode(errors="replace")[-3000:]))
        return False
    return True


def run_flush_case(vantor, work):
    """A run with its output in a file, killed during a long command, keeps
    what the commands before it printed."""
    path = os.path.join(work, "flush.smv")
    with open(path, "w") as f:
        f.write(COUNTER)
    script = os.path.join(work, "flush.cmd")
    with open(script, "w") as f:
        f.write("go\necho FIRST-COMMANDS-DONE\ncheck_ltlspec -p \"G F (c = 0ud24_5)\"\nquit\n")
    out_path = os.path.join(work, "flush.out")
    with open(out_path, "wb") as out:
        proc = subprocess.Popen([vantor, "-source", script, path], stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT, cwd=work)
    end = time.time() + 10
    seen = False
    while not seen and time.time() < end and proc.poll() is None:
        time.sleep(0.05)
        with open(out_path, "rb") as f:
            seen = b"FIRST-COMMANDS-DONE" in f.read()
    ended_early = proc.poll() is not None
    if not ended_early:
        proc.kill()
    proc.wait()
    if ended_early or not seen:
        with open(out_path, "rb") as f:
            text = f.read().decode(errors="replace")
        print("flush: FAILED: %s\n--- output ---\n%s" % (
            "the long command ended" if ended_early else "the output of the finished commands stayed in the buffer",
            text[-2000:]))
        return False
    print("flush: the output of the finished commands reached the file")
    return True


def run_prompt_case(vantor, work):
    """Ctrl-C on a terminal while a line is being typed drops that line: the
    next line typed runs alone."""
    import pty
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execv(vantor, [vantor, "-quiet", "-int"])
    out = b""

    def wait_for(token, seconds):
        nonlocal out
        out = session_io.read_until(fd, out, token, seconds)
        return token in out

    problem = None
    try:
        if not wait_for(b"> ", 10):
            problem = "no prompt"
        else:
            os.write(fd, b"check_lt")
            wait_for(b"check_lt", 5)
            time.sleep(0.2)
            os.write(fd, b"\x03")  # the terminal's interrupt character
            time.sleep(0.3)
            os.write(fd, b"echo TYPED-ALONE\r")
            if not wait_for(b"TYPED-ALONE \r\n", 5):
                problem = "the line typed after the interrupt did not run alone"
            os.write(fd, b"quit\r")
            wait_for(b"\x00never", 1)
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)
    if problem is None and b"unknown command" in out:
        problem = "the interrupted text was kept and glued to the next line"
    if problem:
        print("prompt: FAILED: %s\n--- output ---\n%r" % (problem, out[-1500:]))
        return False
    print("prompt: the interrupted line was dropped")
    return True


def main():
    vantor = sys.argv[1]
    wanted = set(sys.argv[2:])
    unknown = wanted - {c[0] for c in CASES} - {"flush", "prompt"}
    if unknown:
        print("unknown cases: %s" % ", ".join(sorted(unknown)))
        return 2
    ok = True
    with tempfile.TemporaryDirectory(prefix="vantor-int.") as work:
        if not wanted or "flush" in wanted:
            ok = run_flush_case(vantor, work) and ok
        if not wanted or "prompt" in wanted:
            ok = run_prompt_case(vantor, work) and ok
        for name, model, files, setup, command, *latency in CASES:
            if wanted and name not in wanted:
                continue
            ok = run_case(vantor, name, model, files, setup, command, work, *latency) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
