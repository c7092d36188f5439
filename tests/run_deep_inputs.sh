#!/usr/bin/env bash
# Deep input: expressions as deep as they are long (a flat sum of 15,000
# terms, an automaton label of 30,000 conjuncts, a dotted name of 200,000
# parts in an ordering file) go through the type checker, the flattener,
# the printers and the boolean, decision-diagram and circuit encodings, all
# of which walk them recursively. Each case builds its input, runs the shell
# on it and looks for the lines that show the commands completed; a stack
# overflow ends the process with a signal instead.
# usage: run_deep_inputs.sh VANTOR
set -uo pipefail
vantor=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-deep.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# repeat N WORD SEPARATOR: WORD written N times, separated.
repeat() { awk -v n="$1" -v w="$2" -v s="$3" 'BEGIN { for (i = 1; i <= n; i++) printf "%s%s", w, (i < n ? s : ""); }'; }

{ printf 'MODULE main\nVAR x : 0..3; b : boolean;\nDEFINE s := '; repeat 15000 x ' + '
  printf ';\n  d := '; repeat 15000 b ' | '; printf ';\nINVARSPEC s >= 0\nLTLSPEC G (d | !b)\n'; } > sum.smv
cat > sum.cmd <<'CMD'
go
check_invar
check_ltlspec
check_ctlspec -p "AG (s >= 0 & (d = b))"
write_flat_model -o flat.smv
build_boolean_model
write_boolean_model -o bool.smv
go_bmc
check_ltlspec_bmc -p "G (s >= 0)" -k 2
check_invar_bmc -p "s >= 0"
show_property
quit
CMD

{ printf 'MODULE main\nVAR a : boolean;\n'; } > a.smv
{ printf ' -> q0\nq0 -> q1\t\t Label "'; repeat 30000 a ' & '; printf '"\nq1 -> q1\t\t Label "TRUE"\nAcceptStates  q1\n'; } > deep.abw
cat > abw.cmd <<'CMD'
go
abw_mh_makegraph -i deep.abw
quit
CMD

{ repeat 200000 a .; printf '\na\n'; } > deep.ord
cat > ord.cmd <<'CMD'
read_model
flatten_hierarchy
encode_variables -i deep.ord
print_bdd_stats
quit
CMD

# One long token: an 8 MB identifier, scanned in linear time (read in pieces
# of a fixed size, it was walked again from its start after every piece).
{ printf 'MODULE main\nVAR '; head -c 8000000 /dev/zero | tr '\0' a; printf ' : boolean;\n'; } > long.smv
cat > long.cmd <<'CMD'
read_model
flatten_hierarchy
echo long-token-scanned
quit
CMD

fail=0
# case: script, model, the fixed strings the output must hold (| between).
run() {
  local script=$1 model=$2 expected=$3
  "$vantor" -quiet -source "$script" "$model" </dev/null >out.txt 2>err.txt
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "$script on $model: exit status $status"; tail -c 2000 err.txt; fail=1; return
  fi
  local IFS='|'
  for line in $expected; do
    if ! grep -qF -- "$line" out.txt err.txt; then
      echo "$script on $model: no line \"$line\""; tail -c 2000 out.txt; tail -c 2000 err.txt; fail=1
    fi
  done
}

run sum.cmd sum.smv '-- invariant s >= 0  is true|-- specification  G (d | !b)  is true|-- specification AG (s >= 0 & d = b)  is true|-- no counterexample found with bound 2|-- invariant s >= 0   is true'
grep -q 'x) + x) + x' flat.smv || { echo "write_flat_model lost the sum"; fail=1; }
run abw.cmd a.smv 'The length of the path is: 3'
if ! timeout 10 "$vantor" -quiet -source long.cmd long.smv </dev/null >out.txt 2>err.txt ||
   ! grep -q long-token-scanned out.txt; then
  echo "an 8 MB identifier was not scanned within 10 s"; tail -c 2000 err.txt; fail=1
fi
run ord.cmd a.smv 'has not been declared in the source file|modifiable parameters'
exit $fail
