#!/usr/bin/env python3
"""Traces printed in a long session against fresh sessions.

Each draw makes two or three small models (boolean failure variables,
frozen or not, a counter or only booleans, an input, defines with case
branches) and one session that reads them in turn (reset between them,
trace options set and unset on the way). On each model it runs invariant
and LTL BMC checks (plain and incremental), lists every trace in full, as
a table and into a file, re-executes them, lists them again after a trace
option was set late, and then runs the fault-tree BMC engines and lists
their traces. What the checks and listings print must be byte for byte
what a fresh session that reads only that model prints (with the late
option set from the start for the late listings): what a layout, a model
reader or a define program kept from an earlier model or option must not
leak into a later trace. Which counterexamples a SAT engine meets first
may depend on the session's history, so the fault-tree engines' minimal
cut sets are compared as sets, and their traces' full listing with their
table (an independent printer).

usage: run_trace_session_campaign.py VANTOR [--seed N] [--draws N]
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile


def draw_model(rng, tag):
    nf = rng.randint(2, 4)
    frozen = [f"f{j}" for j in range(nf) if rng.random() < 0.5]
    timed = [f"f{j}" for j in range(nf) if f"f{j}" not in frozen]
    lines = ["MODULE main", "IVAR i : boolean;"]
    if frozen:
        lines.append("FROZENVAR " + " ".join(f"{f} : boolean;" for f in frozen))
    names = [f"{v}{tag}" for v in ("b", "c")]
    decl = " ".join(f"{f} : boolean;" for f in timed)
    # Half the models are boolean only, whose traces the BMC reader fills by
    # its table of places; a counter makes it decode every literal.
    counter = rng.random() < 0.5
    xdecl = "x : 0..3;" if counter else "x0 : boolean; x1 : boolean;"
    lines.append(f"VAR {decl} {xdecl} {names[0]} : boolean; {names[1]} : boolean;")
    lines.append("ASSIGN")
    for f in timed:
        lines.append(f"  init({f}) := FALSE; next({f}) := {f} | {rng.choice(['i', '!i', names[0]])};")
    fs = [f"f{j}" for j in range(nf)]
    if counter:
        lines.append(f"  init(x) := 0; next(x) := case {rng.choice(fs)} & x < 3 : x + 1; "
                     f"{rng.choice(fs)} : 0; TRUE : x; esac;")
    else:
        lines.append(f"  init(x0) := FALSE; next(x0) := case {rng.choice(fs)} : !x0; TRUE : x0; esac;")
        lines.append(f"  init(x1) := FALSE; next(x1) := case {rng.choice(fs)} & x0 : TRUE; "
                     f"{rng.choice(fs)} : FALSE; TRUE : x1; esac;")
    gt = (lambda n: f"x > {n}") if counter else (lambda n: ["x0 | x1", "x1", "x0 & x1"][n])
    eq = (lambda n: f"x = {n}") if counter else (lambda n: ["x0", "x1", "x0 & x1"][n - 1])
    lines.append(f"  init({names[0]}) := FALSE; next({names[0]}) := {rng.choice(['i', '!i'])} | {rng.choice(fs)};")
    lines.append(f"  init({names[1]}) := TRUE; next({names[1]}) := case i : !{names[1]}; TRUE : {names[0]}; esac;")
    terms = []
    for _ in range(rng.randint(1, 3)):
        terms.append("(" + " & ".join(rng.sample(fs, rng.randint(1, min(2, nf)))) + ")")
    top = " | ".join(terms)
    if rng.random() < 0.5:
        top = f"({top}) & ({names[0]} | {gt(rng.randint(0, 2))})"
    lines.append(f"DEFINE top := {top};")
    lines.append(f"  d{tag} := case {names[0]} : {rng.choice(fs)}; {eq(2)} : {names[1]}; TRUE : !{rng.choice(fs)}; esac;")
    lines.append(f"  e{tag} := {gt(1)} & ({names[1]} xor {names[0]});")
    lines.append("INVARSPEC !top")
    task = "<tressel><fmlist>\n" + "".join(
        f'<fm name="{f}" nominal_value="FALSE" probability="0.{j + 1}"/>\n' for j, f in enumerate(fs)
    ) + "</fmlist></tressel>\n"
    invar = f"!({eq(rng.randint(1, 3))}) | {names[1]}"
    ltl = f"G !({names[0]} & {eq(rng.randint(1, 3))})"
    return "\n".join(lines) + "\n", task, invar, ltl


OPTIONS = [
    [],
    ['set traces_hiding_prefix "_hist"'],
    ['set traces_regexp "^[fx]"'],
    ["set default_trace_plugin 1"],
    ["set verbose_level 4"],
]


def undo(option):
    """The command that takes a trace option of OPTIONS back."""
    name = option.split(" ")[1]
    if name == "default_trace_plugin":
        return "set default_trace_plugin 0"
    return "set verbose_level 0" if name == "verbose_level" else f"unset {name}"


def model_commands(name, k, invar, ltl, out):
    """The checks, listings and re-execution of a model."""
    return [
        f"read_model -i {name}.smv",
        "go",
        "go_bmc",
        f'check_invar_bmc -a een-sorensson -k 3 -p "{invar}"',
        f'check_ltlspec_bmc -k 3 -p "{ltl}"',
        f'check_invar_bmc_inc -k 3 -p "{invar}"',
        f'check_ltlspec_bmc_inc -k 3 -p "{ltl}"',
        "show_traces -a -v",
        "show_traces -a -p 2",
        f"show_traces -a -o {out}_tr.txt",
        f"!cat {out}_tr.txt",
        "execute_traces -a",
        "execute_traces -a -v",
        "show_traces -a",
    ]


def fault_commands(name, k, out):
    """The fault-tree engines on the model read, then every trace listed in
    full and as a table. Which counterexamples a SAT engine meets first may
    depend on the session's history, so the cut sets are compared as sets
    and the listings with each other."""
    return [
        f"set sa_tressel_task_file {name}.xml",
        f"compute_fault_tree_bmc -k {k} -o {out}_ft.txt top",
        f"!cat {out}_ft.txt",
        f"compute_fault_tree_bmc_inc -k {k} -o {out}_fi.txt top",
        f"!cat {out}_fi.txt",
        f"compute_fault_tree_sbmc_inc -k {k} -o {out}_fs.txt top",
        f"!cat {out}_fs.txt",
        "!echo ==full==",
        "show_traces -a -v",
        "!echo ==table==",
        "show_traces -a -p 2",
        "!echo ==listed==",
    ]


def cut_sets(text):
    """The minimal cut sets printed, each a set of lines, with the
    statistics that follow them."""
    found = []
    for part in text.split("MINIMAL CUT SETS")[1:]:
        body, _, stats = part.partition("STATISTICS")
        blocks = re.split(r"\n\d+\) -+\n", body)[1:]
        found.append((sorted(sorted(re.findall(r"(\S+) = (\S+)", b)) for b in blocks), stats.split("Vantor")[0]))
    return found


def explained(text):
    """Trace number -> [(kind, step, {symbol: value})] of a full listing."""
    traces, steps = {}, None
    for line in text.splitlines():
        m = re.search(r"Trace number: (\d+)", line)
        if m:
            steps = traces.setdefault(int(m.group(1)), [])
            continue
        m = re.match(r"\s*-> (State|Input): \d+\.(\d+) <-", line)
        if m and steps is not None:
            steps.append((m.group(1)[0], int(m.group(2)), {}))
            continue
        m = re.match(r"\s+(\S+) = (.*)$", line)
        if m and steps:
            steps[-1][2][m.group(1)] = m.group(2)
    return traces


def tabled(text):
    """The same read off a table listing (combinatorial rows left out)."""
    traces, steps, names = {}, None, []
    for line in text.splitlines():
        m = re.search(r"Trace number: (\d+)", line)
        if m:
            steps = traces.setdefault(int(m.group(1)), [])
            continue
        cells = line.rstrip("\t").split("\t")
        if cells[0] == "Name":
            names = cells[1:]
            continue
        m = re.match(r"([SI])(\d+)$", cells[0])
        if m and steps is not None:
            values = {n: v for n, v in zip(names, cells[1:]) if v != "-"}
            steps.append(("State" if m.group(1) == "S" else "Input", int(m.group(2)), values))
    return {t: [(k[0], n, v) for k, n, v in st if k[0] == "I" and v or k[0] == "S"] for t, st in traces.items()}


def run(vantor, cwd, commands):
    script = "\n".join(commands + ["quit"]) + "\n"
    p = subprocess.run([vantor, "-int", "-quiet"], input=script, cwd=cwd, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def segment(stdout, marker):
    """The output between the echo markers of one model's commands."""
    start = stdout.index(f"=={marker}==")
    end = stdout.index(f"==end{marker}==")
    return stdout[start:end]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vantor")
    ap.add_argument("--seed", type=int, default=4411)
    ap.add_argument("--draws", type=int, default=12)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    failures = 0
    traced = 0  # listings that print a trace (a model may have none to show)
    listed = 0
    for draw in range(args.draws):
        with tempfile.TemporaryDirectory() as tmp:
            plan = []
            for m in range(rng.randint(2, 3)):
                tag = rng.choice(["", "a", "b"])
                text, task, invar, ltl = draw_model(rng, tag)
                name = f"m{m}"
                with open(os.path.join(tmp, name + ".smv"), "w") as f:
                    f.write(text)
                with open(os.path.join(tmp, name + ".xml"), "w") as f:
                    f.write(task)
                plan.append((name, rng.randint(1, 3), invar, ltl, rng.choice(OPTIONS)))
            # Late listings: a trace option set after the traces were made
            # and printed, then every trace listed again.
            late = []
            for j in range(len(plan)):
                others = [o for o in OPTIONS[1:] if o != plan[j][4]]
                opts = rng.sample(others, rng.randint(0, 2))
                late.append([(o[0], rng.choice(["show_traces -a", "show_traces -a -v", "show_traces -a -p 2"]))
                             for o in opts])
            session = []
            for j, (name, k, invar, ltl, opts) in enumerate(plan):
                if j > 0:
                    session += ["reset"] + [undo(o[0]) for o in OPTIONS[1:]]
                session += opts + [f"!echo =={j}=="] + model_commands(name, k, invar, ltl, f"s{j}") + [
                    f"!echo ==end{j}=="]
                for n, (opt, show) in enumerate(late[j]):
                    session += [opt, f"!echo ==late{j}_{n}==", show, f"!echo ==endlate{j}_{n}=="]
                    session.append(undo(opt))
                session += [f"!echo ==ft{j}=="] + fault_commands(name, k, f"s{j}") + [f"!echo ==endft{j}=="]
            rc, out, err = run(args.vantor, tmp, session)
            if rc != 0 or "nternal error" in out + err:
                print(f"draw {draw}: session ended {rc}\n{err[-2000:]}")
                failures += 1
                continue
            checks = []
            for j, (name, k, invar, ltl, opts) in enumerate(plan):
                alone = opts + [f"!echo =={j}=="] + model_commands(name, k, invar, ltl, f"s{j}") + [
                    f"!echo ==end{j}=="]
                checks.append((str(j), alone, opts))
                for n, (opt, show) in enumerate(late[j]):
                    # The option set from the start: the same traces listed
                    # under it.
                    alone = opts + model_commands(name, k, invar, ltl, f"s{j}") + [
                        opt, f"!echo ==late{j}_{n}==", show, f"!echo ==endlate{j}_{n}=="]
                    checks.append((f"late{j}_{n}", alone, opts + [opt]))
                alone = opts + model_commands(name, k, invar, ltl, f"s{j}") + [f"!echo ==ft{j}=="] + fault_commands(
                    name, k, f"s{j}") + [f"!echo ==endft{j}=="]
                checks.append((f"ft{j}", alone, opts))
            for marker, alone, opts in checks:
                rc2, out2, _ = run(args.vantor, tmp, alone)
                listed += 1
                a, b = segment(out, marker), segment(out2, marker)
                traced += "Trace Description" in a
                if marker.startswith("ft"):
                    if not opts:
                        # Every value of the full listing is the table's.
                        full = explained(a[a.index("==full=="):a.index("==table==")])
                        table = tabled(a[a.index("==table=="):a.index("==listed==")])
                        if full != table:
                            failures += 1
                            print(f"draw {draw} listing {marker}: the full listing and the table differ")
                            for t in sorted(set(full) | set(table)):
                                if full.get(t) != table.get(t):
                                    print(f"  trace {t}:\n    full  {full.get(t)}\n    table {table.get(t)}")
                                    break
                    if rc2 != 0 or cut_sets(a) != cut_sets(b):
                        failures += 1
                        print(f"draw {draw} {marker}: cut sets differ from a fresh session's\n"
                              f"  {cut_sets(a)}\n  {cut_sets(b)}")
                    continue
                if rc2 != 0 or a != b:
                    failures += 1
                    print(f"draw {draw} listing {marker} (options {opts}) differs from a fresh session")
                    al, bl = a.splitlines(), b.splitlines()
                    for n in range(max(len(al), len(bl))):
                        x = al[n] if n < len(al) else "<none>"
                        y = bl[n] if n < len(bl) else "<none>"
                        if x != y:
                            print(f"  line {n}: session {x!r}\n          fresh   {y!r}")
                            break
    if traced == 0:
        print("no listing printed a trace: the campaign checks nothing")
        failures += 1
    print(f"{listed - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
