#!/usr/bin/env bash
# Side-by-side driver for deep bounded falsification from the shell: on the
# circuits of ../shared/bench/circuits whose property holds (c655, c680,
# c688, c740 by default), `check_invar_bmc_inc -a falsification -k N` from
# the .smv to the answer, against `bmc3 -F N` of berkeley-abc on the same
# .aig when it is installed. Each pair runs ROUNDS times interleaved (ours,
# then the reference); the CPU seconds (user + system, process start
# included) printed are medians. Every run of ours must end with the
# inconclusive line of bound N-1 or N and never report a counterexample.
# Usage: bench/bmc_deep.sh [build/app/vantor] [rounds] [bounds] [circuits]
#   e.g. bench/bmc_deep.sh build/app/vantor 7 "100 200" "c655 c740"
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
vantor=${1:-$root/build/app/vantor}
rounds=${2:-5}
bounds=${3:-100 200}
names=${4:-c655 c680 c688 c740}
circuits=$root/../shared/bench/circuits
if [ ! -f "$circuits/ref.tsv" ]; then
  echo "no circuits at $circuits: skipped"
  exit 0
fi
abc=$(command -v berkeley-abc || true)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpu() {  # command... -> user+sys CPU seconds of the command on stdout
  /usr/bin/time -f '%U %S' -o "$tmp/time" "$@" >"$tmp/out" 2>&1
  awk '{ printf "%.3f\n", $1 + $2 }' "$tmp/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

wrong=0
printf '%-6s %5s %9s %9s %6s %s\n' circuit bound vantor_s bmc3_s ratio verdict
for k in $bounds; do
  printf 'go_bmc\ncheck_invar_bmc_inc -a falsification -k %d\nquit\n' "$k" >"$tmp/cmd"
  for name in $names; do
    : >"$tmp/v"
    : >"$tmp/a"
    verdict=ok
    for _ in $(seq "$rounds"); do
      cpu "$vantor" -source "$tmp/cmd" -quiet "$circuits/$name.smv" >>"$tmp/v"
      if grep -q ' is false' "$tmp/out" || ! grep -q "found with bound $k\$" "$tmp/out"; then verdict=WRONG; fi
      if [ -n "$abc" ]; then cpu "$abc" -c "read $circuits/$name.aig; bmc3 -F $k" >>"$tmp/a"; fi
    done
    [ "$verdict" = ok ] || wrong=$((wrong + 1))
    v=$(median <"$tmp/v")
    if [ -n "$abc" ]; then
      a=$(median <"$tmp/a")
      r=$(awk -v v="$v" -v a="$a" 'BEGIN { printf "%.2f", (a > 0 ? v / a : 0) }')
    else
      a=-
      r=-
    fi
    printf '%-6s %5d %9s %9s %6s %s\n' "$name" "$k" "$v" "$a" "$r" "$verdict"
  done
done
[ "$wrong" -eq 0 ] || { echo "wrong verdicts: $wrong"; exit 1; }
