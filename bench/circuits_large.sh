#!/usr/bin/env bash
# The SAT-based engines of the circuit checker on every circuit of
# ../shared/bench/circuits-large (thousands of gates, hundreds of latches):
# "ic3", "itp" and "bmc" (bound BMC_K, default 50) through ic3_aiger, each
# beside its counterpart in berkeley-abc when installed ("pdr", "int" and
# "bmc3 -F BMC_K" on the same file, run right after ours so that both see
# the same load). Prints per circuit the verdict of every engine against
# ref.tsv and the CPU seconds (user + system, process start included) of
# both sides, then per engine the totals, their ratio and the worst single
# ratio (times under 0.05 s count as 0.05 s). A verdict of 2 (unknown: bmc on
# a circuit whose property holds) is not wrong; any other verdict that
# differs from ref.tsv is, and makes the script fail.
# Usage: bench/circuits_large.sh [BUILD_DIR]; ENGINES="ic3 itp bmc" picks
# engines, ONLY=b9011 one circuit, TIMEOUT (seconds, default 120) bounds
# every run, REPEAT=N runs every command N times and keeps its least CPU
# time (both sides alike; the machine's load moves single runs by a tick or
# two of the 10 ms the times are read at).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
dir="$root/../shared/bench/circuits-large"
driver="$build/bench/ic3_aiger"
[ -x "$driver" ] || { echo "no driver at $driver" >&2; exit 1; }
[ -f "$dir/ref.tsv" ] || { echo "no corpus at $dir: skipped"; exit 0; }
abc="$(command -v berkeley-abc || true)"
bmc_k="${BMC_K:-50}"
limit="${TIMEOUT:-120}"
engines="${ENGINES:-ic3 itp bmc}"
repeat="${REPEAT:-1}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

. "$root/bench/least_cpu.sh"

abc_cmd() {
  case "$1" in
    ic3) echo pdr ;;
    itp) echo int ;;
    bmc) echo "bmc3 -F $bmc_k" ;;
  esac
}

declare -A total ref_total worst worst_at wrong solved
for e in $engines; do total[$e]=0; ref_total[$e]=0; worst[$e]=0; worst_at[$e]=-; wrong[$e]=0; solved[$e]=0; done
printf "%-8s %-5s" circuit ref
for e in $engines; do printf " | %-3s %7s %7s" "$e" ours_s abc_s; done
echo
n=0
while IFS=$'\t' read -r file verdict _rest; do
  [ "$file" = file ] && continue
  name="${file%.aig}"
  [ -n "${ONLY:-}" ] && [ "$name" != "$ONLY" ] && continue
  aig="$dir/$file"
  want=$([ "$verdict" = true ] && echo 0 || echo 1)
  printf "%-8s %-5s" "$name" "$verdict"
  for e in $engines; do
    opts=(-a "$e")
    [ "$e" = bmc ] && opts+=(-k "$bmc_k")
    t=$(cpu "$driver" "${opts[@]}" "$aig")
    got=$(head -1 "$tmp/out")
    [ "$t" = timeout ] && got=T
    if [ "$got" = "$want" ]; then
      solved[$e]=$((solved[$e] + 1))
    elif [ "$got" != 2 ] && [ "$got" != T ]; then
      got="!$got"; wrong[$e]=$((wrong[$e] + 1))
    fi
    [ "$t" = timeout ] && t=$limit
    ta=-
    if [ -n "$abc" ]; then
      ta=$(cpu "$abc" -c "read $aig; $(abc_cmd "$e")")
      [ "$ta" = timeout ] && ta=$limit
      ref_total[$e]=$(echo "${ref_total[$e]} + $ta" | bc)
      r=$(awk -v a="$t" -v b="$ta" 'BEGIN { if (a < 0.05) a = 0.05; if (b < 0.05) b = 0.05; printf "%.2f", a / b }')
      if awk -v r="$r" -v w="${worst[$e]}" 'BEGIN { exit !(r > w) }'; then worst[$e]=$r; worst_at[$e]=$name; fi
    fi
    total[$e]=$(echo "${total[$e]} + $t" | bc)
    printf " | %-3s %7s %7s" "$got" "$t" "$ta"
  done
  echo
  n=$((n + 1))
done <"$dir/ref.tsv"
status=0
for e in $engines; do
  line="$e: $n circuits, ${solved[$e]} answered as ref.tsv, ${wrong[$e]} wrong; CPU ours ${total[$e]} s"
  if [ -n "$abc" ]; then
    ratio=$(awk -v a="${total[$e]}" -v b="${ref_total[$e]}" 'BEGIN { if (b <= 0) b = 0.01; printf "%.2f", a / b }')
    line="$line, abc $(abc_cmd "$e") ${ref_total[$e]} s, ratio $ratio, worst ${worst[$e]} (${worst_at[$e]})"
  fi
  echo "$line"
  [ "${wrong[$e]}" -eq 0 ] || status=1
done
exit $status
