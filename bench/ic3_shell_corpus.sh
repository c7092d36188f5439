#!/usr/bin/env bash
# Side-by-side driver of the IC3 command: on every circuit of
# ../shared/bench/circuits, vantor reads the .smv model and decides its
# invariant with check_invar_ic3 (from reading the model to the verdict);
# each verdict is compared with ref.tsv and, when berkeley-abc is installed,
# "read X.aig; pdr" runs on the same circuit for comparison. Prints one line
# per circuit, the totals and their ratio. Usage:
#   bench/ic3_shell_corpus.sh [build/app/vantor]
# CHECK selects another command (e.g. CHECK="check_invar_bmc_itp -k 100",
# which needs the BMC set-up the script makes anyway); TIMEOUT (seconds,
# default 120) bounds each run of either tool.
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
abc=$(command -v berkeley-abc || true)
now() { date +%s.%N; }
total_v=0
total_a=0
wrong=0
printf '%-10s %-6s %-8s %8s %8s\n' circuit ref vantor vantor_s pdr_s
while IFS=$'\t' read -r file verdict _; do
  name=${file%.smv}
  setup="read_model -i $circuits/$file\nflatten_hierarchy\nencode_variables\nbuild_boolean_model\n"
  case "$check" in check_invar_bmc_itp*) setup="${setup}bmc_setup\n" ;; esac
  start=$(now)
  out=$(printf "set on_failure_script_quits\n${setup}%s\nquit\n" "$check" |
        timeout "$limit" "$vantor" -int -quiet 2>&1)
  v=$(echo "$(now) - $start" | bc)
  got=unknown
  echo "$out" | grep -q " is true" && got=true
  echo "$out" | grep -q " is false" && got=false
  [ "$got" = "$verdict" ] || wrong=$((wrong + 1))
  a=-
  if [ -n "$abc" ]; then
    start=$(now)
    timeout "$limit" "$abc" -c "read $circuits/$name.aig; pdr" >/dev/null 2>&1
    a=$(echo "$(now) - $start" | bc)
    total_a=$(echo "$total_a + $a" | bc)
    a=$(printf '%.2f' "$a")
  fi
  total_v=$(echo "$total_v + $v" | bc)
  printf '%-10s %-6s %-8s %8.2f %8s\n' "$name" "$verdict" "$got" "$v" "$a"
done < <(tail -n +2 "$circuits/ref.tsv")
echo "total vantor ($check): ${total_v}s, total pdr: ${total_a}s, wrong or unknown: $wrong"
if [ -n "$abc" ]; then echo "ratio vantor/pdr: $(echo "scale=2; $total_v / $total_a" | bc)"; fi
[ "$wrong" -eq 0 ]
