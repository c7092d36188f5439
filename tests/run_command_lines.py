#!/usr/bin/env python3
"""Command lines of every length reach the interpreter whole or not at all.

A line is drawn from lengths around the longest line the shell takes and far
beyond it, with a tail that would be harmful if it ran on its own (a shell
escape that creates a file, a second command after ";", a NUL byte before
them), and sent through every way the shell reads lines: a script given
with -source, a script run by the `source` command, the piped standard
input of an interactive session, and a terminal (a pseudo-terminal, so the
line editor reads it). A line that fits must run whole (its echo has every
character); a longer one, or one with a NUL byte, must be refused with a
message, and nothing of it may run: no file created, no tail echoed. The
session goes on with the next line where the channel allows it.

usage: run_command_lines.py VANTOR [CHANNEL ...]
"""
import os
import pty
import random
import re
import select
import subprocess
import sys
import tempfile
import time

import session_io

LONGEST = 65534  # characters before the line end
MODEL = "MODULE main\nVAR b : boolean;\n"
REFUSED = b"Command line refused"


def draw_lines(rng, count):
    """(line text without its line end, whether it must run) pairs."""
    lengths = [LONGEST - 1, LONGEST, LONGEST + 1, LONGEST + 2, 65536, 65537, 4096, 8193, 131072 + 7]
    lengths += [rng.randint(LONGEST - 50, LONGEST + 50) for _ in range(count)]
    lengths += [rng.randint(LONGEST, 4 * LONGEST) for _ in range(count // 2)]
    tails = ["!touch PWNED", "; echo TAIL-RAN", "; !touch PWNED"]
    lines = []
    for length in lengths:
        tail = rng.choice(tails)
        nul = rng.random() < 0.15
        head = "echo "
        fill = length - len(head) - len(tail) - (1 if nul else 0)
        if fill < 1:
            continue
        text = head + "a" * fill + ("\0" if nul else "") + tail
        assert len(text) == length
        lines.append((text, length <= LONGEST and not nul))
    return lines


def check(name, text, fits, out, work, channel):
    """A problem description, or None."""
    created = os.path.exists(os.path.join(work, "PWNED"))
    if created:
        os.remove(os.path.join(work, "PWNED"))
    # The tail's echo starts a line (a terminal also echoes the typed text).
    tail_ran = re.search(rb"(^|\n)TAIL-RAN", out) is not None
    if fits:
        fill = text[len("echo "):].split("!")[0].split(";")[0].rstrip().encode()
        if fill not in out:
            return "the line fits but its echo is not whole"
        if "TAIL-RAN" in text and not tail_ran:
            return "the line fits but its second command did not run"
        return None
    if created:
        return "a fragment of a refused line ran its shell escape"
    if tail_ran:
        return "a fragment of a refused line ran as a command"
    if REFUSED not in out:
        return "no refusal message"
    return None


def run_script(vantor, work, text, nested):
    script = os.path.join(work, "long.cmd")
    with open(script, "wb") as f:
        f.write(text.encode() + b"\necho AFTER-LINE\nquit\n")
    if nested:
        outer = os.path.join(work, "outer.cmd")
        with open(outer, "w") as f:
            f.write("source long.cmd\nquit\n")
        script = outer
    proc = subprocess.run([vantor, "-quiet", "-source", script, "m.smv"], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work, timeout=60)
    return proc.stdout


def run_piped(vantor, work, text):
    data = text.encode() + b"\necho AFTER-LINE\nquit\n"
    proc = subprocess.run([vantor, "-quiet", "-int", "m.smv"], input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, cwd=work, timeout=60)
    out = proc.stdout
    if b"AFTER-LINE" not in out.split(b"echo AFTER-LINE")[-1]:
        return out + b"\n[the session did not go on with the next line]"
    return out


def run_tty(vantor, work, text):
    """The line typed on a terminal; readline reads it."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execv(vantor, [vantor, "-quiet", "-int", "m.smv"])
    out = b""

    def drain(until, seconds):
        nonlocal out
        out = session_io.read_until(fd, out, until, seconds)
        return until in out

    try:
        drain(b"> ", 10)
        data = text.encode() + b"\r"
        at = 0
        deadline = time.time() + 60
        # Non-blocking writes, draining the echo in between: the terminal's
        # buffers fill both ways.
        os.set_blocking(fd, False)
        while at < len(data) and time.time() < deadline:
            _, ready, _ = select.select([], [fd], [], 0.05)
            if ready:
                try:
                    at += os.write(fd, data[at:at + 4096])
                except BlockingIOError:
                    pass
            drain(b"\x00never", 0)
        os.set_blocking(fd, True)
        if at < len(data):
            return out + b"\n[the terminal stopped reading the line]"
        os.write(fd, b"echo AFTER-LINE\r")
        drain(b"AFTER-LINE\r\n", 20)
        os.write(fd, b"quit\r")
        drain(b"\x00never", 2)
    finally:
        try:
            os.kill(pid, 9)
        except OSError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)
    if b"AFTER-LINE\r\n" not in out:
        return out + b"\n[the session did not go on with the next line]"
    return out


def main():
    vantor = sys.argv[1]
    channels = sys.argv[2:] or ["source_flag", "source_cmd", "piped", "tty"]
    rng = random.Random(20261231)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="vantor-lines.") as work:
        with open(os.path.join(work, "m.smv"), "w") as f:
            f.write(MODEL)
        for channel in channels:
            # The terminal reads byte by byte through the line editor: fewer,
            # shorter draws keep it within seconds.
            lines = draw_lines(rng, 4 if channel == "tty" else 12)
            if channel == "tty":
                lines = [(t, f) for t, f in lines if "\0" not in t and len(t) < 80000][:6]
            for text, fits in lines:
                if channel == "source_flag":
                    out = run_script(vantor, work, text, False)
                elif channel == "source_cmd":
                    out = run_script(vantor, work, text, True)
                elif channel == "piped":
                    out = run_piped(vantor, work, text)
                else:
                    out = run_tty(vantor, work, text)
                problem = check(channel, text, fits, out, work, channel)
                marker = re.search(rb"\n\[(the [^\]]*)\]$", out)
                if marker and problem is None:
                    problem = marker.group(1).decode()
                if problem:
                    failures += 1
                    shown = out.decode(errors="replace")
                    print("%s: line of %d characters%s: FAILED: %s\n%s" % (
                        channel, len(text), " with a NUL" if "\0" in text else "", problem,
                        shown[:300] + " ... " + shown[-600:]))
            print("%s: %d lines checked" % (channel, len(lines)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
