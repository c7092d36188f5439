#!/usr/bin/env bash
# Readers refuse what holds no input within a bounded memory: an endless
# device of zero bytes and a long run of blanks sent through a pipe are
# refused with a message (never an abort on exhausted memory) by the circuit
# and transition-system readers, and one very long name in an ordering file
# is read in time linear in its length.
# usage: run_reader_bounds.sh VANTOR IC3_AIGER IC3_VMT
set -uo pipefail
vantor=$1
ic3_aiger=$2
ic3_vmt=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-bounds.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

failed=0

# One reader on one input: refused by a clean exit with a message.
check() {
  local label=$1
  shift
  local status=0
  (ulimit -v 600000; timeout 60 "$@") > out.txt 2> err.txt || status=$?
  if [ "$status" -ge 124 ] || [ "$status" = 0 ] || [ ! -s err.txt ] || grep -q 'bad_alloc' err.txt; then
    echo "$label: expected a refusal with a message, got status $status:"
    tail -n 3 err.txt
    failed=1
  else
    echo "$label: status $status, $(head -1 err.txt)"
  fi
}

check "aiger /dev/zero" "$ic3_aiger" /dev/zero
check "vmt /dev/zero" "$ic3_vmt" /dev/zero
check "aiger blanks" bash -c "head -c 1G /dev/zero | tr '\\0' ' ' | \"$ic3_aiger\" /dev/stdin"
check "vmt blanks" bash -c "head -c 256M /dev/zero | tr '\\0' ' ' | \"$ic3_vmt\" /dev/stdin"

# A 16 MiB name: the scanner used to walk the name again at every 8 KiB
# refill (minutes); read whole, it takes well under a second.
printf 'MODULE main\nVAR x : boolean;\n' > m.smv
awk 'BEGIN { s = "n"; while (length(s) < 16777216) s = s s; print s; print "x" }' > long.ord
start=$(date +%s)
printf 'set input_order_file long.ord\ngo\ncheck_invar -p "x | !x"\nquit\n' |
  timeout 60 "$vantor" -int -quiet m.smv > ord.out 2> ord.err || true
elapsed=$(($(date +%s) - start))
if ! grep -q 'is true' ord.out || [ "$elapsed" -gt 10 ]; then
  echo "long order name: expected the check within 10 s, took ${elapsed} s:"
  tail -n 3 ord.out ord.err
  failed=1
else
  echo "long order name: ${elapsed} s"
fi
exit $failed
