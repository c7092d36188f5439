#!/usr/bin/env bash
# Incremental cone-of-influence checking against the plain checks on models
# whose properties read a small part of a large model: N 8-bit words,
# each multiplied by its neighbour at every step, (the large part, which the plain checks must
# explore) beside a three-state handshake that the properties read (one
# invariant that holds, one that fails, one LTL property that holds). For
# each N the script times, from reading the model to the verdicts,
#   plain BDD:  check_invar; check_ltlspec
#   inc BDD:    check_invar_inc_coi_bdd; check_ltlspec_inc_coi_bdd
#   inc SAT:    check_invar_inc_coi_bmc -k 20
#   inc SMT:    qsol_check_invar_inc_coi -k 20
# and checks that every run gives the plain verdicts. Usage:
#   bench/icoimc_gain.sh [build/app/vantor] [N...]     (default N: 1 2 3 4)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
vantor=${1:-$root/build/app/vantor}
shift || true
sizes=${*:-1 2 3 4}
limit=${TIMEOUT:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

model() {
  local n=$1
  echo "MODULE main"
  echo "VAR s : {idle, req, ack}; go : boolean;"
  for i in $(seq 1 "$n"); do echo "VAR c$i : unsigned word[8];"; done
  echo "ASSIGN init(s) := idle;"
  echo "  next(s) := case s = idle & go : req; s = req : ack; s = ack : idle; TRUE : s; esac;"
  for i in $(seq 1 "$n"); do
    if [ "$i" = 1 ]; then
      echo "  init(c1) := 0ud8_1; next(c1) := c1 + 0ud8_3;"
    else
      echo "  init(c$i) := 0ud8_$i; next(c$i) := c$i * c$((i - 1)) + 0ud8_$(( 2 * i + 1 ));"
    fi
  done
  echo "INVARSPEC !(s = ack & go & s = idle)"
  echo "INVARSPEC s != ack"
  echo "LTLSPEC G (s = req -> X s = ack)"
}

now() { date +%s.%N; }

# Runs a script on the model; prints "seconds verdicts" (the verdicts of the
# lines that begin with the pattern).
run() {
  local file=$1 script=$2 lines=$3
  local start end out
  start=$(now)
  printf "read_model -i %s\ngo\n%bquit\n" "$file" "$script" > "$work/script.cmd"
  out=$(timeout "$limit" "$vantor" -source "$work/script.cmd" 2>/dev/null)
  end=$(now)
  local verdicts
  verdicts=$(echo "$out" | grep -E "^-- ($lines)" | grep -oE ' is (true|false)' | awk '{print $2}' | tr '\n' ' ')
  printf '%.2f %s' "$(echo "$end - $start" | bc)" "$verdicts"
}

printf '%-4s %-10s %-10s %-10s %-10s %s\n' N plain_s inc_bdd_s inc_sat_s inc_smt_s verdicts
for n in $sizes; do
  file=$work/gain_$n.smv
  model "$n" > "$file"
  p=$(run "$file" "check_invar\ncheck_ltlspec\n" "invariant|specification"); t_plain=${p%% *}; v_plain=${p#* }
  b=$(run "$file" "check_invar_inc_coi_bdd\ncheck_ltlspec_inc_coi_bdd\n" Property); t_bdd=${b%% *}; v_bdd=${b#* }
  s=$(run "$file" "go_bmc\ncheck_invar_inc_coi_bmc -k 20\n" Property); t_sat=${s%% *}; v_sat=${s#* }
  q=$(run "$file" "go_qsol\nqsol_check_invar_inc_coi -k 20\n" Property); t_smt=${q%% *}; v_smt=${q#* }
  # The invariants' verdicts come first in the plain run.
  inv_plain=$(echo "$v_plain" | awk '{print $1, $2}')
  status=ok
  [ "$v_bdd" = "$v_plain" ] || status="bdd:$v_bdd"
  [ "$(echo "$v_sat" | awk '{print $1, $2}')" = "$inv_plain" ] || status="$status sat:$v_sat"
  [ "$(echo "$v_smt" | awk '{print $1, $2}')" = "$inv_plain" ] || status="$status smt:$v_smt"
  printf '%-4s %-10s %-10s %-10s %-10s %s (%s)\n' "$n" "$t_plain" "$t_bdd" "$t_sat" "$t_smt" "$status" "$v_plain"
done
