#!/usr/bin/env bash
# Stands in for a vantor binary built with the leak checker that prints the
# expected banner of a case and then a leak report, with a clean status: the
# case runner must fail such a run on the report alone.
cat <<'TEXT'
Vantor > 
TEXT
echo "==1==ERROR: LeakSanitizer: detected memory leaks" >&2
exit 0
