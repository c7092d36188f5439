#!/usr/bin/env bash
# The transition-system front end refuses a numeric option whose value is
# not wholly a number, naming the option and the value, and both IC3 front
# ends take numbers (the circuit front end reads its numeric options as the
# engine's option table does: digits up to the first other character, none
# giving 0). Each row runs one program and checks its exit status and the
# first line of its output or error stream.
# usage: run_tool_options.sh IC3_AIGER IC3_VMT
set -uo pipefail
ic3_aiger=$1
ic3_vmt=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-options.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# A latch that follows its input, bad when set: violated at step 1.
printf 'aag 2 1 1 0 0 1\n2\n4 2\n4\n' > violated.aag
cat > safe.vmt <<'VMT'
(declare-fun x () Bool)
(declare-fun x.next () Bool)
(define-fun .x () Bool (! x :next x.next))
(define-fun init () Bool (! (not x) :init true))
(define-fun trans () Bool (! (= x.next x) :trans true))
(define-fun prop () Bool (! (not x) :invar-property 0))
VMT

failed=0
# row STATUS FIRST-LINE PROGRAM ARGS...
row() {
  local want_status=$1 want_line=$2
  shift 2
  local status=0
  timeout 60 "$@" > out.txt 2> err.txt || status=$?
  local line
  line=$(cat err.txt out.txt | head -n 1)
  if [ "$status" != "$want_status" ] || [ "$line" != "$want_line" ]; then
    echo "FAIL $*: status $status (want $want_status), first line '$line' (want '$want_line')"
    failed=1
  else
    echo "ok   $*"
  fi
}

row 0 "1" "$ic3_aiger" -ic3-reuse-ctis 0 -p 1 -paramic3-params-prob-err 0.5 violated.aag
row 2 "ic3_vmt: bad value \`x' for option \`-mode': an integer is expected" "$ic3_vmt" -mode x safe.vmt
row 2 "ic3_vmt: bad value \`0.5' for option \`-property': an integer is expected" "$ic3_vmt" -property 0.5 safe.vmt
row 2 "ic3_vmt: bad value \`' for option \`-v': an integer is expected" "$ic3_vmt" -v "" safe.vmt
row 0 "safe" "$ic3_vmt" -mode 0 -property 0 -v 0 safe.vmt
exit $failed
