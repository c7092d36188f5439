#!/usr/bin/env bash
# Peak memory of the shell's circuit road by phase, beside berkeley-abc: on
# the N largest circuits (by AND gates) of ../shared/bench/hwmcc and its
# outliers/, each phase is a fresh `vantor -int -quiet` run that stops after
#   read   read_aiger_model
#   enc    ... encode_variables
#   build  ... build_boolean_model
#   bmc    ... bmc_setup; check_invar_bmc_inc -a falsification -k K
# and abc runs "read" alone and "read; bmc3 -F K+1" (on a copy with free
# initial values made explicit, as bench/bmc_hwmcc.sh hands it). Prints per
# circuit the gates and latches, the peak resident MB of every run and the
# ratios read/abc-read and bmc/bmc3 (a bmc3 that refuses the circuit, as on
# one without latches, shows "-").
# Usage: bench/circuit_memory.sh [BUILD_DIR]; N (default 10), K (default
# 50), TIMEOUT (seconds per run, default 60), ONLY="a b" (names instead).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
dir="${HWMCC_DIR:-$root/../shared/bench/hwmcc}"
n="${N:-10}"
k="${K:-50}"
limit="${TIMEOUT:-60}"
abc="$(command -v berkeley-abc || true)"
[ -d "$dir" ] || { echo "no corpus at $dir: skipped"; exit 0; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# peak_mb COMMAND...: the peak resident MB of the command ("T" on a time-out).
peak_mb() {
  /usr/bin/time -o "$tmp/time" -f '%M' timeout "$limit" "$@" >"$tmp/out" 2>&1
  local rc=$?
  [ $rc -eq 124 ] && { echo T; return; }
  awk '/^[0-9]+$/ { m = $1 } END { printf "%d", m / 1024 }' "$tmp/time"
}

vantor_phase() {
  printf '%squit\n' "$1" >"$tmp/script"
  peak_mb "$build/app/vantor" -int -quiet <"$tmp/script"
}

# shellcheck source=bench/largest_circuits.sh
source "$root/bench/largest_circuits.sh"
mapfile -t files < <(largest_circuits "$dir" "$n")

printf '%-22s %8s %7s | %6s %6s %6s %6s | %8s %6s | %5s %5s\n' circuit gates latches read enc build bmc abc_read bmc3 r/r b/b
for f in "${files[@]}"; do
  name=$(basename "${f%.aig}")
  read -r gates latches <<<"$(head -c 200 "$f" | head -1 | awk '{ print $6, $4 }')"
  r="read_aiger_model -i $f
"
  e="${r}encode_variables
"
  b="${e}build_boolean_model
"
  m="${b}bmc_setup
check_invar_bmc_inc -a falsification -k $k
"
  mr=$(vantor_phase "$r") me=$(vantor_phase "$e") mb=$(vantor_phase "$b") mm=$(vantor_phase "$m")
  ar=- ab=-
  if [ -n "$abc" ]; then
    ar=$(peak_mb "$abc" -c "read $f")
    read_file="$f"
    python3 "$root/bench/aiger_free_init.py" "$f" "$tmp/free.aig" && read_file="$tmp/free.aig"
    ab=$(peak_mb "$abc" -c "read $read_file; bmc3 -F $((k + 1))")
    grep -q 'Does not work\|Error' "$tmp/out" && ab=-
  fi
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ /^[0-9]+$/ && b ~ /^[0-9]+$/ && b > 0) printf "%.1f", a / b; else print "-" }'; }
  printf '%-22s %8s %7s | %6s %6s %6s %6s | %8s %6s | %5s %5s\n' "$name" "$gates" "$latches" "$mr" "$me" "$mb" "$mm" \
    "$ar" "$ab" "$(ratio "$mr" "$ar")" "$(ratio "$mm" "$ab")"
done
