#!/usr/bin/env bash
# Runs the circuit driver over the circuit corpus and compares each verdict
# with ref.tsv; with berkeley-abc installed, times its "pdr" side by side (a
# reference only). Usage: bench/ic3_corpus.sh [BUILD_DIR] [DRIVER OPTIONS...]
# ABC_CMD selects the reference command (default "pdr"; e.g. "bmc3 -F 40",
# "int"). A verdict of 2 (unknown, e.g. a bounded engine on a true circuit)
# counts as unsolved, not as wrong. TIMEOUT (seconds) bounds each run of
# either tool; a run that reaches it counts as unsolved.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
dir="$root/../shared/bench/circuits"
driver="$build/bench/ic3_aiger"
[ -x "$driver" ] || { echo "no driver at $driver" >&2; exit 1; }
[ -f "$dir/ref.tsv" ] || { echo "no corpus at $dir" >&2; exit 0; }
abc="$(command -v berkeley-abc || true)"
abc_cmd="${ABC_CMD:-pdr}"
limit=()
[ -n "${TIMEOUT:-}" ] && limit=(timeout "$TIMEOUT")
now() { date +%s.%N; }
printf "%-10s %-6s %-6s %9s %9s %s\n" circuit ref ours ours_s abc_s status
tot=0; tot_abc=0; bad=0; n=0; unknown=0
while IFS=$'\t' read -r file verdict _rest; do
  [ "$file" = file ] && continue
  aig="$dir/${file%.smv}.aig"
  t0=$(now); out=$("${limit[@]}" "$driver" "$@" "$aig" 2>/tmp/ic3_corpus_err.$$); rc=$?; t1=$(now)
  ours=$(echo "$out" | head -1)
  t=$(echo "$t1 - $t0" | bc)
  want=$([ "$verdict" = true ] && echo 0 || echo 1)
  status=ok
  if [ $rc -eq 124 ] && [ -n "${TIMEOUT:-}" ]; then status=timeout; ours=-; unknown=$((unknown+1));
  elif [ $rc -ne 0 ]; then status="error: $(head -1 /tmp/ic3_corpus_err.$$)"; bad=$((bad+1));
  elif [ "$ours" = 2 ]; then status=unknown; unknown=$((unknown+1));
  elif [ "$ours" != "$want" ]; then status=MISMATCH; bad=$((bad+1)); fi
  ta=-
  if [ -n "$abc" ]; then
    a0=$(now); "${limit[@]}" "$abc" -c "read $aig; $abc_cmd" >/dev/null 2>&1; a1=$(now)
    ta=$(echo "$a1 - $a0" | bc); tot_abc=$(echo "$tot_abc + $ta" | bc)
  fi
  tot=$(echo "$tot + $t" | bc); n=$((n+1))
  printf "%-10s %-6s %-6s %9.3f %9s %s\n" "${file%.smv}" "$want" "$ours" "$t" "$ta" "$status"
done < "$dir/ref.tsv"
rm -f /tmp/ic3_corpus_err.$$
echo "circuits: $n  solved: $((n-bad-unknown))  wrong or failed: $bad  total: ours ${tot}s  abc $abc_cmd ${tot_abc}s"
[ $bad -eq 0 ]
