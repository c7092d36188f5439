#!/usr/bin/env bash
# Keeps the project's front pages short, as they are meant to be read: the
# root README (what Vantor is, the two commands, the layout, the guide's
# link, what it does not do) and bench/README.md (what each driver does, how
# to run it, one current table of figures per driver: history belongs in the
# commit log). Also checks that every top-level source folder says what
# lives there. Fails with the page and its length when one has grown past
# its limit.
set -uo pipefail
cd "$(dirname "$0")/.."

status=0
limit() {  # FILE MAX-LINES
  local n
  n=$(wc -l <"$1")
  if [ "$n" -gt "$2" ]; then
    echo "docs: $1 has $n lines, more than $2: keep it to what it is for" >&2
    status=1
  fi
}
limit README.md 150
limit bench/README.md 300
for dir in app aiger bench checker dd docs engines examples fuzz ic3lib safety satsolver scripts smt tests; do
  [ -d "$dir" ] || continue
  if [ ! -f "$dir/README.md" ]; then
    echo "docs: $dir/ has no README.md saying what lives there" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "docs: front pages within their limits"
exit $status
