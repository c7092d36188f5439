#!/usr/bin/env bash
# Generated QF_UF diamonds: n levels of (x_i = y_i and y_i = x_i+1) or
# (x_i = z_i and z_i = x_i+1), then x_0 != x_n ("plain"), f(x_0) != f(x_n)
# ("apply") or, with the equalities' sides swapped and the levels listed in
# a shuffled order, x_0 != x_n ("shuffled"). Every one is unsat; a search
# that only learns clauses over the given equalities needs time exponential
# in n. Runs qsol_smt2 on each, and z3 beside it when installed, and prints
# the CPU seconds of both and the ratio of each time to the one of the
# previous size (a constant ratio above 1 is exponential growth, a ratio
# falling towards 1 polynomial).
# Usage: bench/diamonds.sh [BUILD_DIR] [FROM TO STEP]; SHAPES="plain apply
# shuffled" picks the shapes, TIMEOUT (seconds, default 60) bounds each run.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
from="${2:-10}"
to="${3:-30}"
step="${4:-2}"
solver="$build/bench/qsol_smt2"
[ -x "$solver" ] || { echo "no solver at $solver" >&2; exit 1; }
z3="$(command -v z3 || true)"
limit="${TIMEOUT:-60}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# generate SHAPE N > file
generate() {
  awk -v shape="$1" -v n="$2" 'BEGIN {
    srand(n);
    print "(set-logic QF_UF)\n(declare-sort U 0)\n(declare-fun f (U) U)";
    for (i = 0; i <= n; i++) print "(declare-fun x" i " () U)";
    for (i = 0; i < n; i++) { print "(declare-fun y" i " () U)"; print "(declare-fun z" i " () U)" }
    for (i = 0; i < n; i++) order[i] = i;
    if (shape == "shuffled") {
      for (i = n - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = order[i]; order[i] = order[j]; order[j] = t }
    }
    for (k = 0; k < n; k++) {
      i = order[k];
      if (shape == "shuffled" && rand() < 0.5)
        printf "(assert (or (and (= x%d z%d) (= x%d z%d)) (and (= y%d x%d) (= x%d y%d))))\n", i, i, i + 1, i, i, i, i + 1, i;
      else
        printf "(assert (or (and (= x%d y%d) (= y%d x%d)) (and (= x%d z%d) (= z%d x%d))))\n", i, i, i, i + 1, i, i, i, i + 1;
    }
    if (shape == "apply") printf "(assert (not (= (f x0) (f x%d))))\n", n;
    else printf "(assert (not (= x0 x%d)))\n", n;
    print "(check-sat)";
  }'
}

# cpu_seconds OUTFILE COMMAND...: runs the command, leaves its first output
# line in OUTFILE and prints its user+system CPU seconds (or "timeout")
cpu_seconds() {
  local out="$1"; shift
  /usr/bin/time -o "$dir/time" -f '%U %S' timeout "$limit" "$@" >"$out" 2>/dev/null
  if [ "$(head -1 "$out")" = "" ]; then echo timeout; return; fi
  tail -1 "$dir/time" | awk '{ printf "%.2f", $1 + $2 }'
}

status=0
printf "%-9s %4s %9s %7s %9s %s\n" shape n ours_s growth z3_s answer
for shape in ${SHAPES:-plain apply shuffled}; do
  prev=
  for ((n = from; n <= to; n += step)); do
    f="$dir/$shape$n.smt2"
    generate "$shape" "$n" >"$f"
    t=$(cpu_seconds "$dir/out" "$solver" "$f")
    answer=$(head -1 "$dir/out")
    [ "$t" = timeout ] && answer=timeout
    if [ "$answer" != unsat ] && [ "$answer" != timeout ]; then status=1; answer="WRONG: $answer"; fi
    tz=-
    [ -n "$z3" ] && tz=$(cpu_seconds "$dir/zout" "$z3" "$f")
    growth=-
    if [ -n "$prev" ] && [ "$t" != timeout ] && [ "$prev" != timeout ]; then
      growth=$(awk -v a="$t" -v b="$prev" 'BEGIN { if (b < 0.01) b = 0.01; printf "%.1f", a / b }')
    fi
    printf "%-9s %4d %9s %7s %9s %s\n" "$shape" "$n" "$t" "$growth" "$tz" "$answer"
    prev=$t
  done
done
exit $status
