#!/usr/bin/env bash
# Reading a circuit is linear in its size: one corpus circuit (BASE, default
# cal176 of ../shared/bench/hwmcc, whose doubles stay under the BDD package's
# variable limit) doubled 0..STEPS times by berkeley-abc ("logic; double;
# ...; strash"), each copy read by `vantor` (read_aiger_model, then
# encode_variables and build_boolean_model) and by berkeley-abc's "read":
# per copy the AND gates, each phase's seconds (the shell's own "time"),
# microseconds per gate of the reading, the ratio of reading to "read" and
# the growth of each phase from the previous copy (about 2 when linear).
# Usage: bench/aiger_read_scaling.sh [BUILD_DIR]; BASE=PATH, STEPS (default 3).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
base="${BASE:-$root/../shared/bench/hwmcc/cal176.aig}"
steps="${STEPS:-3}"
abc="$(command -v berkeley-abc || true)"
[ -n "$abc" ] || { echo "no berkeley-abc: skipped"; exit 0; }
[ -f "$base" ] || { echo "no circuit $base: skipped"; exit 0; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# seconds COMMAND...: the elapsed seconds of a shell phase, in order.
phase_seconds() { grep -o 'elapse: [0-9.]*' "$1" | awk '{ print $2 }' | tr '\n' ' '; }

printf "%-7s %9s | %7s %7s %7s | %6s | %7s %6s | %s\n" copies gates read enc build us/gate abc_read ratio "growth (read enc build)"
prev=""
for ((k = 0; k <= steps; k++)); do
  cmd="read $base; logic;"
  for ((j = 0; j < k; j++)); do cmd="$cmd double;"; done
  "$abc" -c "$cmd strash; write $tmp/c$k.aig" >/dev/null 2>&1
  gates=$(head -1 "$tmp/c$k.aig" | awk '{ print $6 }')
  printf 'time\nread_aiger_model -i %s\ntime\nencode_variables\ntime\nbuild_boolean_model\ntime\nquit\n' "$tmp/c$k.aig" \
    >"$tmp/script"
  "$build/app/vantor" -int -quiet <"$tmp/script" >"$tmp/out" 2>&1
  read -r _ r e b <<<"$(phase_seconds "$tmp/out")"
  a=$(/usr/bin/time -f '%U %S' "$abc" -c "read $tmp/c$k.aig" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.2f", $1 + $2 }')
  growth=""
  if [ -n "$prev" ]; then
    read -r pr pe pb <<<"$prev"
    growth=$(awk -v r="$r" -v e="$e" -v b="$b" -v pr="$pr" -v pe="$pe" -v pb="$pb" \
      'function g(x, y) { return y > 0 ? sprintf("%.2f", x / y) : "-" } BEGIN { print g(r, pr), g(e, pe), g(b, pb) }')
  fi
  awk -v k="$((1 << k))" -v n="$gates" -v r="$r" -v e="$e" -v b="$b" -v a="$a" -v g="$growth" \
    'BEGIN { printf "%-7s %9d | %7.2f %7.2f %7.2f | %6.2f | %7.2f %6.2f | %s\n", k "x", n, r, e, b, 1e6 * r / n, a, (a > 0 ? r / a : 0), g }'
  prev="$r $e $b"
done
