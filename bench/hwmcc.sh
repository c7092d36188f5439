#!/usr/bin/env bash
# Competition circuits side by side: on every circuit of
# ../shared/bench/hwmcc (ref.tsv) and on the circuits of its outliers/ with a
# safety property (named outliers/NAME, no reference verdict: the roads are
# held against each other), three roads, each under a CPU-time limit:
#   shell  vantor: read_aiger_model; encode_variables; build_boolean_model;
#          check_invar_ic3 (from reading the circuit to the verdict); on a
#          circuit whose inputs and latches need more BDD variables than the
#          diagrams hold (one per input, two per latch: more than 65534),
#          which plain encode_variables refuses, "encode_variables -n": it
#          gives BDD variables only to a model with enumerative variables,
#          which a circuit never has, and the IC3 road needs none
#          (a counterexample is then re-executed on the model in a second,
#          untimed run; NO_RECHECK=1 skips that)
#   ic3    build/bench/ic3_aiger with its defaults (every witness is replayed
#          on the circuit by the driver itself before it is printed)
#   abc    berkeley-abc "read FILE; pdr", with "logic; undc; strash; zero;"
#          before pdr on the circuits whose latches start uninitialised
#          (ref.tsv's fourth column, or a latch in the file whose reset is
#          its own literal: the column misses some), so that their free
#          initial values stay
# Runs at most JOBS (default 6) processes at once. Prints one line per
# circuit (verdict and CPU seconds, user + system, process start included, of
# each road) and then, per Vantor road against abc, the table:
#   both solved / only ABC / only Vantor / total CPU vs ABC (over the circuits
#   both solved) / median and worst single ratio (times under 0.05 s count as
#   0.05 s).
# A verdict that differs from another road's or from ref.tsv is printed with
# a "!" and makes the script fail.
# Usage: bench/hwmcc.sh [BUILD_DIR]; TIMEOUT (CPU seconds per run, default
# 60), JOBS,
# ONLY="a b" (circuit names without .aig), ROADS (default "shell ic3 abc"),
# IC3_OPTS (extra ic3_aiger options), KEEP=DIR keeps every road's output.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
dir="${HWMCC_DIR:-$root/../shared/bench/hwmcc}"
limit="${TIMEOUT:-60}"
jobs="${JOBS:-6}"
roads="${ROADS:-shell ic3 abc}"
[ -f "$dir/ref.tsv" ] || { echo "no corpus at $dir: skipped"; exit 0; }
abc="$(command -v berkeley-abc || true)"
if [ -z "$abc" ]; then roads="${roads//abc/}"; fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export build limit tmp abc dir
export IC3_OPTS="${IC3_OPTS:-}"

# "${limited[@]}" COMMAND...: runs it under a CPU-time limit of $limit seconds (and a
# wall-clock limit of three times that, for a loaded machine).

# run_one ROAD NAME UNINIT: writes "$tmp/NAME.ROAD" as "verdict seconds".
run_one() {
  local road=$1 name=$2 uninit=$3 aig="$dir/$2.aig" out="$tmp/$2.$1.out" t v
  local limited=(bash -c 'ulimit -t "$0" && exec timeout "$((3 * $0))" "$@"' "$limit")
  case "$road" in
    shell)
      local encode=encode_variables
      [ "$(bdd_variables "$aig")" -gt 65534 ] && encode="encode_variables -n"
      printf 'set on_failure_script_quits\nread_aiger_model -i %s\n%s\nbuild_boolean_model\ncheck_invar_ic3\nquit\n' "$aig" "$encode" \
        >"$tmp/$name.script"
      /usr/bin/time -o "$tmp/$name.$road.time" -f '%U %S' \
        "${limited[@]}" "$build/app/vantor" -int -quiet <"$tmp/$name.script" >"$out" 2>&1
      ;;
    ic3)
      # shellcheck disable=SC2086
      /usr/bin/time -o "$tmp/$name.$road.time" -f '%U %S' \
        "${limited[@]}" "$build/bench/ic3_aiger" $IC3_OPTS "$aig" >"$out" 2>&1
      ;;
    abc)
      local pre=""
      [ "$uninit" = yes ] && pre="logic; undc; strash; zero; "
      /usr/bin/time -o "$tmp/$name.$road.time" -f '%U %S' \
        "${limited[@]}" "$abc" -c "read $aig; ${pre}pdr" >"$out" 2>&1
      ;;
  esac
  local rc=$?
  t=$(grep -E '^[0-9.]+ [0-9.]+$' "$tmp/$name.$road.time" | tail -1 | awk '{ printf "%.2f", $1 + $2 }')
  v=unknown
  if [ $rc -eq 124 ] || [ $rc -eq 137 ] || [ $rc -eq 152 ]; then
    v=timeout
  else
    case "$road" in
      shell)
        grep -q -- '-- invariant .* is true' "$out" && v=safe
        grep -q -- '-- invariant .* is false' "$out" && v=unsafe
        ;;
      ic3)
        case "$(head -1 "$out")" in 0) v=safe ;; 1) v=unsafe ;; esac
        grep -q 'internal error' "$out" && v=error
        ;;
      abc)
        grep -q 'Property proved' "$out" && v=safe
        grep -qE 'was asserted in frame|Counter-example|is violated' "$out" && v=unsafe
        ;;
    esac
  fi
  # The shell's counterexample is re-executed on the model (SAT executor) in
  # a second, untimed run: "unsafe" becomes "unsafe?" when it does not
  # execute (or the executor gives no answer within the limit).
  if [ "$road" = shell ] && [ "$v" = unsafe ] && [ -z "${NO_RECHECK:-}" ]; then
    sed 's/^check_invar_ic3$/check_invar_ic3\nbmc_setup\nexecute_traces -e sat/' "$tmp/$name.script" >"$tmp/$name.recheck"
    "${limited[@]}" "$build/app/vantor" -int -quiet <"$tmp/$name.recheck" >"$tmp/$name.recheck.out" 2>&1
    grep -q 'execution completed successfully' "$tmp/$name.recheck.out" || v="unsafe?"
  fi
  echo "$v ${t:-0}" >"$tmp/$name.$road"
  if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP/outliers"; cp "$out" "$KEEP/$name.$road.out"; fi
}
export -f run_one

# bdd_variables FILE: the BDD variables plain encode_variables would give the
# circuit's inputs and latches (read off the header).
bdd_variables() {
  head -c 200 "$1" | head -1 | awk '{ print $3 + 2 * $4 }'
}
export -f bdd_variables

# has_uninit FILE: "yes" when a latch of the circuit starts uninitialised
# (its reset is its own literal), whatever ref.tsv's column says.
has_uninit() {
  awk 'NR == 1 { if ($1 != "aig" && $1 != "aag") exit; a = $1 == "aag"; i = $3; l = $4; first = a ? i + 2 : 2; next }
       NR < first { next }
       NR >= first + l { exit }
       { k = NR - first; lit = a ? $1 : 2 * (i + k + 1); r = a ? $3 : $2; if (r != "" && r == lit) { print "yes"; exit } }' "$1"
}

names=()
declare -A ref uninit
while IFS=$'\t' read -r file verdict _t un _path; do
  [ "$file" = file ] && continue
  name="${file%.aig}"
  if [ -n "${ONLY:-}" ] && [[ " $ONLY " != *" $name "* ]]; then continue; fi
  [ "$(has_uninit "$dir/$file")" = yes ] && un=yes
  names+=("$name"); ref[$name]=$verdict; uninit[$name]=$un
done <"$dir/ref.tsv"
# The circuits of outliers/ with a safety property and no justice property.
mkdir -p "$tmp/outliers"
for f in "$dir"/outliers/*.aig; do
  [ -f "$f" ] || continue
  base="$(basename "$f" .aig)" name="outliers/$(basename "$f" .aig)"
  if [ -n "${ONLY:-}" ] && [[ " $ONLY " != *" $name "* ]] && [[ " $ONLY " != *" $base "* ]]; then continue; fi
  read -r _f _m _i _l o _a b _c j _rest < <(head -c 200 "$f" | head -1)
  [ "${j:-0}" = 0 ] && [ $((${o:-0} + ${b:-0})) -gt 0 ] || continue
  names+=("$name"); ref[$name]="?"; uninit[$name]="$(has_uninit "$f")"; uninit[$name]="${uninit[$name]:-no}"
done

for name in "${names[@]}"; do
  for road in $roads; do echo "$road $name ${uninit[$name]}"; done
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" "$2"'

printf "%-44s %-7s" circuit ref
for road in $roads; do printf " | %-5s %-7s %6s" "$road" verdict cpu_s; done
echo
status=0
declare -A got
for name in "${names[@]}"; do
  printf "%-44s %-7s" "$name" "${ref[$name]}"
  definite=""
  for road in $roads; do
    read -r v t <"$tmp/$name.$road"
    got[$name.$road]="$v $t"
    mark=""
    [ "$v" = "unsafe?" ] && status=1
    if [ "$v" = safe ] || [ "$v" = unsafe ]; then
      if { [ "${ref[$name]}" = safe ] || [ "${ref[$name]}" = unsafe ]; } && [ "$v" != "${ref[$name]}" ]; then mark="!"; fi
      if [ -n "$definite" ] && [ "$v" != "$definite" ]; then mark="!"; fi
      definite=$v
    fi
    [ -n "$mark" ] && status=1
    printf " | %-5s %-7s %6s" "$road" "$mark$v" "$t"
  done
  echo
done

if [[ " $roads " == *" abc "* ]]; then
  echo
  echo "| road | both solved | only ABC | only Vantor | total CPU vs ABC | median | worst |"
  echo "|---|---|---|---|---|---|---|"
  for road in $roads; do
    [ "$road" = abc ] && continue
    for name in "${names[@]}"; do
      read -r va ta <<<"${got[$name.abc]}"
      read -r vv tv <<<"${got[$name.$road]}"
      echo "$name $va $ta $vv $tv"
    done | awk -v road="$road" -v n="${#names[@]}" '
      function solved(v) { return v == "safe" || v == "unsafe" }
      {
        a = solved($2); b = solved($4)
        if (a && b) {
          both++; ta += $3; tv += $5
          x = $3 < 0.05 ? 0.05 : $3; y = $5 < 0.05 ? 0.05 : $5
          r[both] = y / x
          if (y / x > worst) { worst = y / x; at = $1 " " $5 " s vs " $3 " s" }
        } else if (a) { onlya++; lost = lost " " $1 }
        else if (b) onlyv++
      }
      END {
        m = 0
        if (both > 0) {
          for (i = 1; i <= both; i++) for (j = i + 1; j <= both; j++) if (r[j] < r[i]) { s = r[i]; r[i] = r[j]; r[j] = s }
          m = both % 2 ? r[(both + 1) / 2] : (r[both / 2] + r[both / 2 + 1]) / 2
        }
        printf "| %s (%d) | %d | %d%s | %d | %.2fx (%.1f s vs %.1f s) | %.2fx | %.1fx (%s) |\n",
          road, n, both, onlya, (lost == "" ? "" : " (" substr(lost, 2) ")"), onlyv,
          (ta > 0 ? tv / ta : 0), tv, ta, m, worst, at
      }'
  done
fi
exit $status
