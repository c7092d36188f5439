#!/usr/bin/env bash
# Models that exhaust memory end the shell with the out-of-memory report
# ("### Out of memory allocating N bytes", the size that could not be had,
# exit status 1), whichever allocation fails: an array of a hundred million
# booleans (operator new, whose size a new handler never sees) and a
# 20,000-deep exclusive-or chain of defines, each reading a boolean of its
# own (the node sequences of the dependency walk: every define's set is one
# larger than the one before, so that no two share their elements). The
# address space is limited to 2 GB (1 GB of it is the reserved stack of the
# run) so that both meet the limit within seconds.
# usage: run_memory_limits.sh VANTOR
set -uo pipefail
vantor=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-oom.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

printf 'MODULE main\nVAR a : array 0..100000000 of boolean;\n' > array.smv
awk 'BEGIN {
  print "MODULE main"; print "VAR";
  for (i = 0; i < 20000; i++) printf " b%d : boolean;\n", i;
  print "DEFINE"; print " d0 := b0;";
  for (i = 1; i < 20000; i++) printf " d%d := d%d xor b%d;\n", i, i - 1, i;
  print "INVARSPEC d19999 | !d19999";
}' > xor.smv

failed=0
for model in array xor; do
  status=0
  (ulimit -v 2000000; printf 'go\ncheck_invar\nquit\n' | timeout 120 "$vantor" -int -quiet "$model.smv") \
    > "$model.out" 2> "$model.err" || status=$?
  if [ "$status" != 1 ] || ! grep -Eq '^### Out of memory allocating [1-9][0-9]* bytes$' "$model.err"; then
    echo "$model: expected the out-of-memory report of a real size and status 1, got status $status:"
    tail -5 "$model.err"
    failed=1
  else
    echo "$model: $(grep '^### Out of memory' "$model.err")"
  fi
done
exit $failed
