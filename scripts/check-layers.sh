#!/usr/bin/env bash
# Checks that includes point down the layers, never up. Between top folders
# each folder may include only the folders listed beside it below; inside
# smt/ the components are ranked from the bottom (the utilities) to the top
# (the API and the engines built over it), and a component may include only
# its own headers and those of components ranked below it. Tests, benchmarks
# and fuzz targets sit over everything and are not looked at. The check fails
# on any upward include and prints each with its file and line.
set -uo pipefail
cd "$(dirname "$0")/.."

# Top folders and what each may include besides itself.
declare -A allowed=(
  [app]="safety engines checker smt ic3lib aiger satsolver dd"
  [safety]="engines checker smt ic3lib aiger satsolver dd"
  [engines]="checker smt ic3lib aiger satsolver dd"
  [checker]="satsolver dd"
  [ic3lib]="aiger satsolver"
  [smt]=""
  [aiger]=""
  [satsolver]=""
  [dd]=""
)

# smt components from the bottom up.
smt_order="os utils terms control preprocess aig proof dpll theory itp theory/euf
  theory/la theory/dl theory/arr theory/bv theory/fp theory/combination model
  env existelim parser api ic3 tools"

status=0
sources() {  # DIR: the product sources under DIR, without tests
  git ls-files -- "$1/*.h" "$1/*.hpp" "$1/*.cpp" "$1/*.y" "$1/*.yy" "$1/*.l" | grep -v '/tests/' || true
}

for top in "${!allowed[@]}"; do
  [ -d "$top" ] || continue
  while IFS=: read -r file line text; do
    dest=${text#*\"}
    dest=${dest%%/*}
    [ "$dest" = "$top" ] && continue
    [ -d "$dest" ] || continue
    case " ${allowed[$top]} " in *" $dest "*) continue ;; esac
    echo "layers: $file:$line: $top includes $dest, which sits above it or beside it: $text" >&2
    status=1
  done < <(sources "$top" | xargs -r grep -nE '^\s*#\s*include\s+"[a-z0-9_]+/' /dev/null)
done

# The component of an smt path: theory/X for theory solvers, else the first folder.
component() {
  local p=${1#smt/}
  case "$p" in
    theory/*/*) p=${p#theory/}; echo "theory/${p%%/*}" ;;
    */*) echo "${p%%/*}" ;;
    *) echo "top" ;;
  esac
}
declare -A rank=()
i=0
for c in $smt_order; do rank[$c]=$i; i=$((i + 1)); done
rank[top]=$i

while IFS=: read -r file line text; do
  dest=${text#*\"}
  dest=${dest%%\"*}
  from=$(component "$file")
  to=$(component "$dest")
  [ "$from" = "$to" ] && continue
  [ -n "${rank[$from]:-}" ] && [ -n "${rank[$to]:-}" ] || {
    echo "layers: $file:$line: smt component '$from' or '$to' has no rank in scripts/check-layers.sh" >&2
    status=1
    continue
  }
  [ "${rank[$to]}" -lt "${rank[$from]}" ] && continue
  echo "layers: $file:$line: smt/$from includes smt/$to, which is ranked above it: $text" >&2
  status=1
done < <(sources smt | xargs -r grep -nE '^\s*#\s*include\s+"smt/' /dev/null)

[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
