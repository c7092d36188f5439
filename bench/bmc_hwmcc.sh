#!/usr/bin/env bash
# The shell's bounded falsification road on competition circuits, side by
# side with berkeley-abc's bmc3: on every circuit of ../shared/bench/hwmcc
# (ref.tsv) and, when present, its outliers/ folder,
#   shell  vantor -int -quiet: read_aiger_model -i F; encode_variables;
#          build_boolean_model; bmc_setup;
#          check_invar_bmc_inc -a falsification -k K
#   bmc3   berkeley-abc "read F; bmc3 -F K+1" (frames 0..K, the same bounds);
#          that reader starts an uninitialised latch at 0, so a circuit with
#          such latches is handed to it as rewritten by aiger_free_init.py
#          (free initial values made explicit, the question the shell answers)
# each under a CPU-time limit. A counterexample of the shell is re-executed
# on the model (execute_traces -e sat) in a second, untimed run. Prints one
# line per circuit (verdict, CPU seconds user + system with process start,
# peak resident MB) and, over the circuits both roads finished, the total
# times and the largest ratio of peak memory. A verdict that
# differs between the roads, or a counterexample that does not execute,
# is marked "!" and makes the script fail.
# Usage: bench/bmc_hwmcc.sh [BUILD_DIR]; K (default 50), TIMEOUT (CPU
# seconds per run, default 60), JOBS (default 3), ONLY="a b" (names).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
dir="${HWMCC_DIR:-$root/../shared/bench/hwmcc}"
k="${K:-50}"
limit="${TIMEOUT:-60}"
jobs="${JOBS:-3}"
[ -f "$dir/ref.tsv" ] || { echo "no corpus at $dir: skipped"; exit 0; }
abc="$(command -v berkeley-abc || true)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export build limit tmp abc k root

# run_one ROAD FILE: writes "$tmp/NAME.ROAD" as "verdict seconds".
run_one() {
  local road=$1 aig=$2 name out t m v rc
  name=$(basename "${aig%.aig}")
  out="$tmp/$name.$road.out"
  local limited=(bash -c 'ulimit -t "$0" && exec timeout "$((3 * $0))" "$@"' "$limit")
  if [ "$road" = shell ]; then
    printf 'set on_failure_script_quits\nread_aiger_model -i %s\nencode_variables\nbuild_boolean_model\nbmc_setup\ncheck_invar_bmc_inc -a falsification -k %d\nquit\n' "$aig" "$k" \
      >"$tmp/$name.script"
    /usr/bin/time -o "$tmp/$name.$road.time" -f '%U %S %M' \
      "${limited[@]}" "$build/app/vantor" -int -quiet <"$tmp/$name.script" >"$out" 2>&1
  else
    local read="$aig"
    python3 "$root/bench/aiger_free_init.py" "$aig" "$tmp/$name.free.aig" && read="$tmp/$name.free.aig"
    /usr/bin/time -o "$tmp/$name.$road.time" -f '%U %S %M' \
      "${limited[@]}" "$abc" -c "read $read; bmc3 -F $((k + 1))" >"$out" 2>&1
  fi
  rc=$?
  local line
  line=$(grep -E '^[0-9.]+ [0-9.]+ [0-9]+$' "$tmp/$name.$road.time" | tail -1)
  t=$(awk '{ printf "%.2f", $1 + $2 }' <<<"$line")
  m=$(awk '{ printf "%d", $3 / 1024 }' <<<"$line")
  v=unknown
  if [ $rc -eq 124 ] || [ $rc -eq 137 ] || [ $rc -eq 152 ]; then
    v=timeout
  elif [ "$road" = shell ]; then
    grep -q -- "found with bound $k\$" "$out" && v=bounded
    grep -q -- '-- invariant .* is false' "$out" && v=unsafe
  else
    grep -q 'No output asserted' "$out" && v=bounded
    grep -qE 'was asserted in frame' "$out" && v=unsafe
  fi
  if [ "$road" = shell ] && [ "$v" = unsafe ]; then
    sed 's/^check_invar_bmc_inc .*$/&\nexecute_traces -e sat/' "$tmp/$name.script" >"$tmp/$name.recheck"
    # The re-execution repeats the search: it gets three times the limit.
    bash -c 'ulimit -t "$0" && exec timeout "$((3 * $0))" "$@"' "$((3 * limit))" \
      "$build/app/vantor" -int -quiet <"$tmp/$name.recheck" >"$tmp/$name.recheck.out" 2>&1
    grep -q 'execution completed successfully' "$tmp/$name.recheck.out" || v="unsafe?"
  fi
  echo "$v ${t:-0} ${m:-0}" >"$tmp/$name.$road"
}
export -f run_one

files=()
while IFS=$'\t' read -r file _rest; do
  [ "$file" = file ] && continue
  files+=("$dir/$file")
done <"$dir/ref.tsv"
for f in "$dir"/outliers/*.aig; do [ -f "$f" ] && files+=("$f"); done
if [ -n "${ONLY:-}" ]; then
  kept=()
  for f in "${files[@]}"; do [[ " $ONLY " == *" $(basename "${f%.aig}") "* ]] && kept+=("$f"); done
  files=("${kept[@]}")
fi
roads="shell"
[ -n "$abc" ] && roads="shell bmc3"
for f in "${files[@]}"; do
  for road in $roads; do echo "$road $f"; done
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"'

status=0
printf '%-44s %-8s %6s %6s %-8s %6s %6s\n' circuit shell cpu_s mb bmc3 cpu_s mb
for f in "${files[@]}"; do
  name=$(basename "${f%.aig}")
  read -r vs ts ms <"$tmp/$name.shell"
  vb=- tb=- mb=-
  [ -n "$abc" ] && read -r vb tb mb <"$tmp/$name.bmc3"
  mark=""
  [ "$vs" = "unsafe?" ] && mark="!"
  if [ -n "$abc" ] && { [ "$vs" = unsafe ] || [ "$vs" = bounded ]; } &&
    { [ "$vb" = unsafe ] || [ "$vb" = bounded ]; } && [ "$vs" != "$vb" ]; then mark="!"; fi
  [ -n "$mark" ] && status=1
  printf '%-44s %-8s %6s %6s %-8s %6s %6s\n' "$name" "$mark$vs" "$ts" "$ms" "$vb" "$tb" "$mb"
  echo "$vs $ts $vb $tb $ms $mb $name" >>"$tmp/all"
done
if [ -n "$abc" ]; then
  awk 'function done_(v) { return v == "unsafe" || v == "bounded" }
       done_($1) && done_($3) { n++; s += $2; b += $4; r = $5 / ($6 > 0 ? $6 : 1); if (r > w) { w = r; at = $7 } }
       END { printf "both finished: %d, total shell %.2f s, bmc3 %.2f s, ratio %.2fx; peak memory at most %.1fx bmc3 (%s)\n",
                    n, s, b, (b > 0 ? s / b : 0), w, at }' "$tmp/all"
fi
exit $status
