#!/usr/bin/env bash
# The SAT solver on a corpus of DIMACS files: the BMC unrollings of every
# circuit of ../shared/bench/circuits-large at bound K (default 10), written
# by `vantor` itself (read_aiger_model; gen_ltlspec_bmc -k K -l X) into
# CNF_DIR (default BUILD_DIR/bench/sat-corpus, made once and kept), plus any
# *.cnf already there. Runs `sat_dimacs` on every file beside `cadical -q`
# when installed (right after ours, so that both see the same load), checks
# that both give the same "s" line, and prints per file the CPU seconds
# (user + system, reading the file included) of both sides, then the totals,
# their ratio and the worst single ratio (times under 0.05 s count as
# 0.05 s). Differing answers make the script fail.
# Usage: bench/sat_corpus.sh [BUILD_DIR]; K, CNF_DIR, ONLY=NAME (one file),
# JOBS (parallel writers, default 4), TIMEOUT (seconds, default 120),
# REPEAT=N (least CPU time of N runs, both sides alike).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
dir="$root/../shared/bench/circuits-large"
driver="$build/bench/sat_dimacs"
vantor="$build/app/vantor"
[ -x "$driver" ] || { echo "no driver at $driver" >&2; exit 1; }
k="${K:-10}"
cnf_dir="${CNF_DIR:-$build/bench/sat-corpus}"
limit="${TIMEOUT:-120}"
repeat="${REPEAT:-1}"
jobs="${JOBS:-4}"
cadical="$(command -v cadical || true)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$cnf_dir"

# write_unrolling AIG OUT: the BMC problem of the circuit's bad output at bound K
write_unrolling() {
  local cmd="$tmp/$(basename "$2").cmd"
  printf '%s\n' "read_aiger_model -i $1" go_bmc \
    "gen_ltlspec_bmc -k $k -l X -p \"G !_aiger_o0__\" -o ${2%.cnf}" quit >"$cmd"
  "$vantor" -source "$cmd" >/dev/null 2>&1 && mv "${2%.cnf}.dimacs" "$2"
}

if [ -x "$vantor" ] && [ -d "$dir" ]; then
  for aig in "$dir"/*.aig; do
    out="$cnf_dir/$(basename "${aig%.aig}")_k$k.cnf"
    [ -f "$out" ] && continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    write_unrolling "$aig" "$out" &
  done
  wait
fi

. "$root/bench/least_cpu.sh"

total=0 ref_total=0 worst=0 worst_at=- wrong=0 n=0
printf "%-14s %-6s %8s %8s %6s\n" file answer ours_s ref_s ratio
for f in "$cnf_dir"/*.cnf; do
  [ -f "$f" ] || continue
  name="$(basename "${f%.cnf}")"
  [ -n "${ONLY:-}" ] && [ "$name" != "$ONLY" ] && continue
  t=$(cpu "$driver" "$f")
  got=$(grep -m1 '^s ' "$tmp/out" | awk '{ print $2 }')
  [ "$t" = timeout ] && { got=T; t=$limit; }
  tr=- ratio=-
  if [ -n "$cadical" ]; then
    tr=$(cpu "$cadical" -q "$f")
    want=$(grep -m1 '^s ' "$tmp/out" | awk '{ print $2 }')
    [ "$tr" = timeout ] && { want=T; tr=$limit; }
    if [ "$got" != "$want" ] && [ "$got" != T ] && [ "$want" != T ]; then
      got="!$got"; wrong=$((wrong + 1))
    fi
    ratio=$(awk -v a="$t" -v b="$tr" 'BEGIN { a = a < 0.05 ? 0.05 : a; b = b < 0.05 ? 0.05 : b; printf "%.2f", a / b }')
    ref_total=$(awk -v s="$ref_total" -v t="$tr" 'BEGIN { printf "%.2f", s + t }')
    if awk -v r="$ratio" -v w="$worst" 'BEGIN { exit !(r > w) }'; then worst=$ratio; worst_at=$name; fi
  fi
  total=$(awk -v s="$total" -v t="$t" 'BEGIN { printf "%.2f", s + t }')
  n=$((n + 1))
  printf "%-14s %-6s %8s %8s %6s\n" "$name" "${got:0:6}" "$t" "$tr" "$ratio"
done
if [ -n "$cadical" ]; then
  r=$(awk -v a="$total" -v b="$ref_total" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "sat: $n files, $wrong answered unlike the reference; CPU ours $total s, cadical $ref_total s, ratio $r, worst $worst ($worst_at)"
else
  echo "sat: $n files; CPU ours $total s (no cadical installed)"
fi
[ "$wrong" -eq 0 ]
