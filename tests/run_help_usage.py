#!/usr/bin/env python3
"""`help CMD` answers for every registered command.

Lists every command of the shell (`help` and `help -a`), then asks
`help CMD` for each in one session and `CMD -h` for each in another, each
answer after a marker line. Every command must get an answer: its help text
or, where it has none, exactly what `CMD -h` prints; "Unfound help" is kept
for names that are no command. Neither session may end early (a help that
ran the command instead of showing it would).

usage: run_help_usage.py VANTOR
"""
import os
import re
import subprocess
import sys


def session(vantor, lines):
    env = dict(os.environ, PAGER="cat")
    text = "".join(l + "\n" for l in lines) + "echo SESSION-END\nquit\n"
    proc = subprocess.run([vantor, "-quiet", "-int"], input=text.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, env=env, timeout=120)
    return proc.stdout.decode(errors="replace")


def answers(out, names):
    """name -> the text printed after its marker."""
    parts = re.split(r"=== HELP-OF (\S+) ?\n", out)
    got = {}
    for i in range(1, len(parts) - 1, 2):
        got[parts[i]] = parts[i + 1].replace("Vantor > ", "")
    return got


def main():
    vantor = sys.argv[1]
    listing = session(vantor, ["help", "help -a"])
    names = sorted(set(n for n in re.findall(r"[^\s>]+", listing.split("SESSION-END")[0])
                       if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", n) and n not in ("Vantor",)))
    if len(names) < 50:
        print("the command listing looks wrong:\n" + listing[:2000])
        return 1
    names.append("no_such_command_here")
    helps = session(vantor, [l for n in names for l in ("echo === HELP-OF " + n, "help " + n)])
    usages = session(vantor, [l for n in names for l in ("echo === HELP-OF " + n, n + " -h")])
    failures = 0
    for out, what in ((helps, "help"), (usages, "-h")):
        if "SESSION-END" not in out:
            print("the %s session ended early:\n%s" % (what, out[-2000:]))
            return 1
    h = answers(helps, names)
    u = answers(usages, names)
    for name in names:
        got = h.get(name, "").strip()
        if name == "no_such_command_here":
            if "Unfound help for command: no_such_command_here." not in got:
                print("%s: expected the unfound-help message, got %r" % (name, got[:200]))
                failures += 1
            continue
        if not got:
            print("%s: help printed nothing" % name)
            failures += 1
        elif "Unfound help" in got:
            print("%s: help has no answer for a registered command" % name)
            failures += 1
        elif not got.startswith("COMMAND=") and got != u.get(name, "").strip():
            print("%s: help shows neither a help text nor the usage:\n%s\n--- usage ---\n%s" % (
                name, got[:300], u.get(name, "")[:300]))
            failures += 1
    print("%d commands checked" % (len(names) - 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
