"""What the session drivers of tests/ share: reading a running vantor's
output until a token arrives, and the long-running models they drive."""
import os
import select
import time


def read_until(fd, out, token, seconds):
    """Reads what fd delivers, appended to out, until token is in it, the
    stream ends, or seconds have passed (one look at least, even with no
    time to wait); returns everything read so far."""
    end = time.time() + seconds
    first = True
    while token not in out and (first or time.time() < end):
        first = False
        ready, _, _ = select.select([fd], [], [], 0.05 if seconds > 0 else 0)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
    return out


# A 24-bit counter beside two latched failures: the fault tree's event waits
# for the counter to go all the way round.
FAULTS = """MODULE main
VAR c : unsigned word[24]; f1 : boolean; f2 : boolean;
ASSIGN init(c) := 0ud24_0; next(c) := c + 0ud24_1;
  init(f1) := FALSE; next(f1) := case f1 : TRUE; TRUE : {TRUE, FALSE}; esac;
  init(f2) := FALSE; next(f2) := case f2 : TRUE; TRUE : {TRUE, FALSE}; esac;
DEFINE fm1 := f1; fm2 := f2;
INVARSPEC !(f1 & f2 & c = 0ud24_16777215)
"""

# The task of FAULTS' two failures.
TASK = """<tressel>
<fmlist>
<fm name="fm1" nominal_value="FALSE" probability="0.1" history="f1"/>
<fm name="fm2" nominal_value="FALSE" probability="0.2" history="f2"/>
</fmlist>
</tressel>
"""
