#!/usr/bin/env bash
# Converts every circuit of the circuit corpus to an annotated transition
# system (aig2vmt) and checks it with ic3_vmt, comparing each verdict with
# ref.tsv (the IC3 library's verdicts) and timing it beside the circuit
# driver ic3_aiger. Usage: bench/ic3_vmt_corpus.sh [BUILD_DIR] [IC3_VMT OPTIONS...]
# TIMEOUT (seconds, default 60) bounds each run; a run that reaches it
# counts as unsolved, not as wrong.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
dir="$root/../shared/bench/circuits"
[ -x "$build/bench/ic3_vmt" ] || { echo "no driver in $build/bench" >&2; exit 1; }
[ -f "$dir/ref.tsv" ] || { echo "no corpus at $dir" >&2; exit 0; }
limit="${TIMEOUT:-60}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
now() { date +%s.%N; }
printf "%-8s %-6s %-8s %9s %9s %s\n" circuit ref ours vmt_s aig_s status
bad=0; unsolved=0
while IFS=$'\t' read -r file verdict _rest; do
  [ "$file" = file ] && continue
  name="${file%.smv}"
  "$build/bench/aig2vmt" "$dir/$name.aig" > "$tmp/$name.vmt" || { bad=$((bad+1)); continue; }
  t0=$(now); out=$(timeout "$limit" "$build/bench/ic3_vmt" -mode 0 "$@" "$tmp/$name.vmt" 2>/dev/null | head -1); rc=$?; t1=$(now)
  a0=$(now); timeout "$limit" "$build/bench/ic3_aiger" "$dir/$name.aig" >/dev/null 2>&1; a1=$(now)
  want=$([ "$verdict" = true ] && echo safe || echo unsafe)
  status=ok
  if [ -z "$out" ] || [ "$out" = unknown ]; then status=unsolved; unsolved=$((unsolved+1));
  elif [ "$out" != "$want" ]; then status=MISMATCH; bad=$((bad+1)); fi
  printf "%-8s %-6s %-8s %9.2f %9.2f %s\n" "$name" "$verdict" "${out:--}" "$(echo "$t1 - $t0" | bc)" "$(echo "$a1 - $a0" | bc)" "$status"
done < "$dir/ref.tsv"
echo "mismatches: $bad, unsolved: $unsolved"
[ "$bad" -eq 0 ]
