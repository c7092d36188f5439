#!/usr/bin/env python3
"""An error met while a trace is printed comes after the steps printed before it.

The explainer holds a trace's steps back to write them together; a define
that cannot be evaluated at a later step (a division by zero) reports its
error while earlier steps are still held. With the output and the errors in
one file, as a user who redirects both sees them, every step before the
failing one must come before the error message, for each command that
prints an explained trace.

usage: run_error_order.py VANTOR
"""
import os
import subprocess
import sys
import tempfile

MODEL = """MODULE main
VAR x : 0..3;
ASSIGN init(x) := 3; next(x) := case x > 0 : x - 1; TRUE : 0; esac;
DEFINE d := 6 / x;
INVARSPEC x > 0
"""

# (the commands that print the trace, the last step printed before the
# failing one)
CASES = [
    ("check_invar", "-> State: 1.3 <-"),
    ("check_invar\nshow_traces -v", "-> State: 1.3 <-"),
    ("set traces_hiding_prefix \"zz\"\ncheck_invar\nshow_traces -v 1", "-> State: 1.3 <-"),
]


def main():
    vantor = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "m.smv"), "w") as f:
            f.write(MODEL)
        for commands, step in CASES:
            script = "read_model -i m.smv\ngo\n" + commands + "\nquit\n"
            run = subprocess.run([vantor, "-int", "-quiet"], input=script, cwd=tmp, text=True,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            text = run.stdout
            errors = [i for i in range(len(text)) if text.startswith("Division by zero", i)]
            if not errors:
                print(f"FAIL {commands!r}: no error reported\n{text}")
                failures += 1
            for error in errors:
                # the print of the trace whose step failed: from its head on
                head = text.rfind("Trace Type:", 0, error)
                if head < 0 or text.find(step, head, error) < 0:
                    print(f"FAIL {commands!r}: the steps before the failing one came after its error\n{text}")
                    failures += 1
                    break
    print("error order:", "FAIL" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
