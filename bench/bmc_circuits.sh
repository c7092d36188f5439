#!/usr/bin/env bash
# Side-by-side driver: on every circuit of ../shared/bench/circuits whose
# property fails (ref.tsv), check_invar_bmc (een-sorensson, bound 60) must
# find the counterexample; when berkeley-abc is installed, its bmc3 runs on
# the same .aig for comparison. Prints one line per circuit and the ratio
# of the total times. Usage: bench/bmc_circuits.sh [build/app/vantor]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
vantor=${1:-$root/build/app/vantor}
circuits=$root/../shared/bench/circuits
if [ ! -f "$circuits/ref.tsv" ]; then
  echo "no circuits at $circuits: skipped"
  exit 0
fi
abc=$(command -v berkeley-abc || true)
now() { date +%s.%N; }
total_v=0
total_a=0
missed=0
printf '%-10s %8s %8s %s\n' circuit vantor_s abc_s verdict
while IFS=$'\t' read -r file verdict _; do
  [ "$verdict" = false ] || continue
  name=${file%.smv}
  start=$(now)
  out=$(printf 'go_bmc\ncheck_invar_bmc -a een-sorensson -k 60\nquit\n' |
        timeout 300 "$vantor" -int -quiet "$circuits/$file" 2>&1)
  v=$(echo "$(now) - $start" | bc)
  found=refuted
  echo "$out" | grep -q " is false" || { found=MISSED; missed=$((missed + 1)); }
  a=-
  if [ -n "$abc" ]; then
    start=$(now)
    "$abc" -c "read $circuits/$name.aig; bmc3 -F 60" >/dev/null 2>&1
    a=$(echo "$(now) - $start" | bc)
    total_a=$(echo "$total_a + $a" | bc)
  fi
  total_v=$(echo "$total_v + $v" | bc)
  [ "$a" = - ] || a=$(printf '%.2f' "$a")
  printf '%-10s %8.2f %8s %s\n' "$name" "$v" "$a" "$found"
done < <(tail -n +2 "$circuits/ref.tsv")
echo "total vantor: ${total_v}s, total bmc3: ${total_a}s, missed: $missed"
if [ -n "$abc" ]; then echo "ratio vantor/bmc3: $(echo "scale=1; $total_v / $total_a" | bc)"; fi
