#!/usr/bin/env bash
# Corpus driver of the model simplifier: on every circuit of
# ../shared/bench/circuits, vantor writes the relational simplified model
# (write_simplified_model_rel), the functional one (write_simplified_model_func)
# and the range-reduced one (write_range_reduced_model -c), reads each written
# model back and decides its invariants with CHECK (default check_invar_ic3).
# Every verdict of every written model must be the circuit's verdict in
# ref.tsv. Prints one line per circuit and the number of mismatches; exits 1
# on any mismatch, unreadable model or time-out. Usage:
#   bench/simplify_corpus.sh [build/app/vantor]
# TIMEOUT (seconds, default 120) bounds each run; ONLY (a pattern) picks circuits.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
vantor=${1:-$root/build/app/vantor}
circuits=$root/../shared/bench/circuits
if [ ! -f "$circuits/ref.tsv" ]; then
  echo "no circuits at $circuits: skipped"
  exit 0
fi
check=${CHECK:-check_invar_ic3}
limit=${TIMEOUT:-120}
only=${ONLY:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() { # run SETUP FILE COMMANDS... : prints the session's output
  local setup=$1 file=$2
  shift 2
  { printf 'set on_failure_script_quits\nread_model -i %s\n%b' "$file" "$setup"
    printf '%s\n' "$@" quit; } | timeout "$limit" "$vantor" -int -quiet 2>&1
}
# The simplifier needs the BDD machine; the written models are decided
# without it (a monitored property can make its decision diagram large).
full='go\n'
light='flatten_hierarchy\nencode_variables\nbuild_boolean_model\n'

# verdict OUTPUT: "true"/"false" when every checked invariant says so,
# "mixed" when they differ, "none" when nothing was decided.
verdict() {
  local t f
  t=$(grep -c " is true" <<<"$1")
  f=$(grep -c " is false" <<<"$1")
  if [ "$t" -gt 0 ] && [ "$f" -gt 0 ]; then echo mixed
  elif [ "$t" -gt 0 ]; then echo true
  elif [ "$f" -gt 0 ]; then echo false
  else echo none
  fi
}

wrong=0
printf '%-8s %-6s %-6s %-6s %-6s\n' circuit ref rel func range
while IFS=$'\t' read -r file ref _; do
  name=${file%.smv}
  if [ -n "$only" ] && ! [[ $name == $only ]]; then continue; fi
  run "$full" "$circuits/$file" \
    "write_simplified_model_rel -o $work/$name.rel.smv" \
    "write_simplified_model_func -o $work/$name.func.smv" \
    "write_range_reduced_model -c -o $work/$name.range.smv" >"$work/$name.log"
  line=$(printf '%-8s %-6s' "$name" "$ref")
  for kind in rel func range; do
    got=unwritten
    if [ -s "$work/$name.$kind.smv" ]; then
      got=$(verdict "$(run "$light" "$work/$name.$kind.smv" "$check")")
    fi
    [ "$got" = "$ref" ] || wrong=$((wrong + 1))
    line+=$(printf ' %-6s' "$got")
  done
  echo "$line"
done < <(tail -n +2 "$circuits/ref.tsv")
echo "mismatches: $wrong"
[ "$wrong" -eq 0 ]
