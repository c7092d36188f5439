#!/usr/bin/env python3
"""Random command sequences, refusals included, against fresh runs.

Each session reads one of a few small models (circuits among them, read as
they are, whose boolean model is built when a command first reads it) and
runs a random sequence of shell commands: the model road in and out of
order, the BDD, SAT and SMT engines' checks, trace printing, re-execution
and hiding options, model writers, resets, bad options, missing files, a
directory where a file belongs and a missing ordering file. Every session must end cleanly
(status 0 after "quit", no internal error, no sanitizer report), and every
verdict it prints ("-- ..." lines) must equal the verdict of a fresh session
that prepares the model for that engine and runs the same check alone: a
refusal earlier in the session must not change what a later check says.

usage: run_command_campaign.py VANTOR [--seed N] [--sessions N] [--length N]
A sanitizer build given as VANTOR checks the memory of every session too.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

MODELS = {
    "ranges.smv": """MODULE main
VAR x : 0..7; b : boolean;
ASSIGN init(x) := 0; next(x) := case b : (x + 1) mod 8; TRUE : x; esac;
""",
    "words.smv": """MODULE main
VAR w : unsigned word[4]; b : boolean;
ASSIGN init(w) := 0ud4_1; next(w) := case b : w + 0ud4_2; TRUE : w; esac;
""",
    "integers.smv": """MODULE main
VAR x : 0..3; y : 0..7;
ASSIGN init(x) := 0; next(x) := (x + 1) mod 4; init(y) := 0; next(y) := 2 * x;
""",
    # A shift register fed by an input, with an invariant constraint.
    "shift.aag": "aag 7 1 3 1 3 0 1\n2\n4 2\n6 4\n8 6\n12\n15\n10 4 6\n12 10 8\n14 2 8\n",
    # Latches starting at 0 and 1 over gates of an input and both latches.
    "pair.aag": "aag 5 1 2 1 2\n2\n4 8 0\n6 10 1\n10\n8 2 7\n10 4 3\n",
}


def reader(model):
    """The command that reads the model: a circuit is read as it is."""
    return ("read_aiger_model -i " if model.endswith(".aag") else "read_model -i ") + model

# Per model: invariants (some true, some false) in the model's own names.
INVARIANTS = {
    "ranges.smv": ["x < 8", "x != 5", "b | !b"],
    "words.smv": ["w != 0ud4_0", "w != 0ud4_5", "w[0:0] = 0ud1_1"],
    "integers.smv": ["y <= 6", "y != 4", "x < 3"],
    "shift.aag": ["!_aiger_o0__", "_aiger_l1__ | !_aiger_l2__", "!_aiger_o0__ | _aiger_l0__"],
    "pair.aag": ["!_aiger_o0__", "!_aiger_l0__ | !_aiger_l1__", "_aiger_l0__ | _aiger_l1__ | !_aiger_o0__"],
}

# A check: the command (with {p} for an invariant) and the command that
# prepares a fresh session for it.
CHECKS = [
    ('check_invar -p "{p}"', "go"),
    ('check_ctlspec -p "AG ({p})"', "go"),
    ('check_ltlspec -p "G ({p})"', "go"),
    ('check_ltlspec_bmc -k 4 -p "G ({p})"', "go_bmc"),
    ('check_invar_bmc -k 4 -p "{p}"', "go_bmc"),
    ('check_invar_ic3 -p "{p}"', "go_bmc"),
    ('check_ltlspec_klive -s -p "F G ({p})"', "go_qsol"),
    ('check_invar_bmc_inc -a falsification -k 5 -p "{p}"', "go_bmc"),
]

# The model road and the commands that may be refused where they come.
ROAD = ["{read}", "flatten_hierarchy", "encode_variables", "build_model", "build_boolean_model",
        "bmc_setup", "go", "go_bmc", "go_qsol", "reset"]
REFUSALS = ["read_model -i no_such.smv", "read_model -i .", "set input_order_file no_such.ord",
            "set input_order_file .", "set input_order_file good.ord", "set input_order_file \"\"",
            "check_invar -Z", "check_ltlspec_bmc -k", "go -q", "encode_variables -i .",
            "flatten_hierarchy extra", "check_ltlspec_klive -s -p \"G (nowhere)\"", "check_invar -n 7"]
# Readers of the model and of the traces: printers, re-execution, the
# hiding options changed between two prints, the writers.
READERS = ["show_traces -v", "show_traces -p 4", "show_traces -a -o traces.txt", "execute_traces",
           "execute_partial_traces", "set traces_hiding_prefix _aiger_l", "set traces_hiding_prefix __",
           "set traces_hiding_prefix zz", "build_boolean_model -f",
           "set traces_show_defines_with_next 1", "print_fsm_stats", "write_boolean_model -o written.smv",
           "set cone_of_influence", "unset cone_of_influence"]

BAD_SIGNS = [re.compile(p) for p in (r"internal error", r"reached invalid code", r"Sanitizer", r"runtime error:",
                                      r"terminated by a signal", r"Out of memory", r"LeakSanitizer")]


def run(vantor, work, commands, timeout=60):
    text = "".join(c + "\n" for c in commands)
    try:
        p = subprocess.run([vantor, "-int", "-quiet"], input=text.encode(), cwd=work, capture_output=True,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "", ""
    return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")


def verdicts(text):
    # The prompt is printed before each command's output, on its first line.
    return [line for line in text.replace("Vantor > ", "\n").splitlines() if line.startswith("-- ")]


def segments(out, count):
    """The output of each command, split at the markers echoed before them."""
    parts = re.split(r"@@(\d+)@@", out)
    result = [""] * count
    for i in range(1, len(parts) - 1, 2):
        k = int(parts[i])
        if 0 <= k < count:
            result[k] = parts[i + 1]
    return result


def draw_session(rng, length):
    model = rng.choice(sorted(MODELS))
    commands = [reader(model)] if rng.random() < 0.8 else []
    for _ in range(length):
        roll = rng.random()
        if roll < 0.3:
            commands.append(rng.choice(ROAD).format(read=reader(model)))
        elif roll < 0.45:
            commands.append(rng.choice(REFUSALS))
        elif roll < 0.6:
            commands.append(rng.choice(READERS))
        else:
            check, _ = rng.choice(CHECKS)
            commands.append(check.format(p=rng.choice(INVARIANTS[model])))
    return model, commands


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vantor")
    ap.add_argument("--seed", type=int, default=36)
    ap.add_argument("--sessions", type=int, default=25)
    ap.add_argument("--length", type=int, default=10)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    fresh = {}
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory(prefix="vantor-campaign.") as work:
        for name, text in MODELS.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        with open(os.path.join(work, "good.ord"), "w") as f:
            f.write("b\n")
        for session in range(args.sessions):
            model, commands = draw_session(rng, args.length)
            marked = []
            for k, c in enumerate(commands):
                marked += ["echo @@%d@@" % k, c]
            status, out, err = run(args.vantor, work, marked + ["quit"])
            problems = []
            if status is None:
                problems.append("did not end within the time limit")
            elif status != 0:
                problems.append("ended with status %d" % status)
            for sign in BAD_SIGNS:
                if sign.search(out) or sign.search(err):
                    problems.append("printed /%s/" % sign.pattern)
            for k, seg in enumerate(segments(out, len(commands))):
                got = verdicts(seg)
                # Only the checks' verdicts (re-execution prints "-- " lines too).
                prep = next((p for c, p in CHECKS if commands[k].startswith(c.split(" -p")[0].split(" -k")[0] + " ")),
                            None)
                if not got or prep is None:
                    continue
                key = (model, prep, commands[k])
                if key not in fresh:
                    _, fout, _ = run(args.vantor, work, [reader(model), prep, commands[k], "quit"])
                    fresh[key] = verdicts(fout)
                checked += 1
                if got != fresh[key]:
                    problems.append("command %d `%s` answered %s, a fresh run %s" % (k, commands[k], got, fresh[key]))
            if problems:
                failures += 1
                print("session %d (%s) FAILED:\n  %s\n  commands: %s\n  stderr tail: %s" % (
                    session, model, "\n  ".join(problems), commands, err[-600:]))
    print("%d sessions, %d verdicts compared with fresh runs" % (args.sessions, checked))
    print("%d passed, %d failed" % (args.sessions - failures, failures))
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
