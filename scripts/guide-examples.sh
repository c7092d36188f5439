#!/usr/bin/env bash
# Runs every example of the user guide the way a reader would, and compares
# what the guide shows with what the programs print.
#
# usage: scripts/guide-examples.sh [BUILD_DIR [GUIDE]]
#   BUILD_DIR defaults to build/, GUIDE to docs/user-guide.md.
#
# The guide marks its examples with HTML comments (invisible when rendered),
# each followed by an indented block:
#   <!-- file NAME -->   the block is the file examples/guide/NAME, as is
#   <!-- vantor -->      a script, run as `../build/app/vantor -quiet -source script.cmd`
#   <!-- sh -->          shell commands, run with bash
#   <!-- output -->      what the run before it prints on its standard output
#   <!-- output both --> the same on its standard output and error together
#   <!-- output FILE --> the same of a file the run before it wrote
# The runs go in the guide's order in one scratch folder holding copies of
# examples/*.smv and examples/guide/*, next to a `build` link to BUILD_DIR,
# as the guide tells the reader to set it up. An output block matches when
# its lines appear in the output in order; a line "..." stands for any
# number of lines, and the lines between two "..." follow each other.
# Trailing blanks are not compared. A vantor script must end with quit and
# its run with status 0.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
guide=${2:-$root/docs/user-guide.md}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
mkdir "$work/scratch" "$work/parts"
cp "$root"/examples/*.smv "$work/scratch/"
cp "$root"/examples/guide/* "$work/scratch/"

# The marked blocks, one file each: parts/NNN.KIND[.NAME].
awk -v out="$work/parts" '
  function flush() {
    if (kind == "") return
    while (n > 0 && lines[n] == "") n--
    f = sprintf("%s/%03d.%s", out, ++count, kind)
    printf "" > f
    for (i = 1; i <= n; i++) print lines[i] > f
    close(f)
    kind = ""; n = 0; started = 0
  }
  /^<!-- (file [^ ]+|vantor|sh|output|output [^ ]+) -->$/ {
    flush()
    kind = $2; if ($2 == "file") kind = "file." $3
    if ($2 == "output" && $3 != "-->") kind = "output." $3
    next
  }
  kind != "" {
    if (/^    / || (/^$/ && started) || /^\t/) {
      if (/^$/) { lines[++n] = "" } else { started = 1; sub(/^    /, ""); lines[++n] = $0 }
      next
    }
    if (/^$/ && !started) next
    flush()
  }
  END { flush() }
' "$guide"

failures=0 runs=0 last_out="" last_name=""
fail() {
  echo "guide example $1: $2" >&2
  failures=$((failures + 1))
}

# Does every chunk of the expected block (chunks split at "..." lines)
# appear in the actual output, in order, each as consecutive lines?
matches() {
  awk '
    function rstrip(s) { sub(/[ \t]+$/, "", s); return s }
    FNR == NR { actual[++na] = rstrip($0); next }
    { expected[++ne] = rstrip($0) }
    END {
      pos = 1; i = 1
      while (i <= ne) {
        if (expected[i] == "...") { i++; continue }
        j = i; while (j <= ne && expected[j] != "...") j++
        len = j - i; found = 0
        for (p = pos; p + len - 1 <= na && !found; p++) {
          ok = 1
          for (k = 0; k < len && ok; k++) if (actual[p + k] != expected[i + k]) ok = 0
          if (ok) { found = 1; pos = p + len }
        }
        if (!found) { print "missing: " expected[i]; exit 1 }
        i = j
      }
    }
  ' "$1" "$2"
}

# Runs part $1 (a vantor script or shell commands) in the scratch folder,
# its standard output into $2 and its standard error into $3 (the same
# name: both together); the status of the run.
run_part() {
  local part=$1 kind=${1##*.}
  if [ "$kind" = vantor ]; then
    cp "$part" script.cmd
    if [ "$2" = "$3" ]; then
      ../build/app/vantor -quiet -source script.cmd >"$2" 2>&1 </dev/null
    else
      ../build/app/vantor -quiet -source script.cmd >"$2" 2>"$3" </dev/null
    fi
  elif [ "$2" = "$3" ]; then
    bash "$part" >"$2" 2>&1 </dev/null
  else
    bash "$part" >"$2" 2>"$3" </dev/null
  fi
}

cd "$work/scratch" || exit 1
last_part=""
for part in "$work"/parts/*; do
  name=$(basename "$part")
  kind=${name#*.}
  case $kind in
    file.*)
      file=${kind#file.}
      if [ ! -f "$root/examples/guide/$file" ]; then
        fail "$name" "examples/guide/$file is missing"
      elif ! diff -u "$root/examples/guide/$file" "$part" >&2; then
        fail "$name" "the guide's copy of examples/guide/$file differs from the file"
      fi
      ;;
    vantor | sh)
      runs=$((runs + 1))
      last_part=$part last_name=$name last_out="$work/$name.out"
      run_part "$part" "$last_out" "$work/$name.err"
      status=$?
      if [ "$kind" = vantor ] && [ "$(grep -v '^ *$' "$part" | tail -n 1)" != quit ]; then
        fail "$name" "the script does not end with quit"
      fi
      if [ "$kind" = vantor ] && [ "$status" -ne 0 ]; then
        fail "$name" "vantor ended with status $status:"
        sed 's/^/    /' "$part" "$work/$name.err" >&2
      fi
      ;;
    output*)
      if [ -z "$last_part" ]; then
        fail "$name" "an output block without a run before it"
        continue
      fi
      actual=$last_out
      case $kind in
        output.both)
          # Run again with both streams into one file, in the order written.
          actual="$work/$last_name.both"
          [ -f "$actual" ] || run_part "$last_part" "$actual" "$actual"
          ;;
        output.*) actual=${kind#output.} ;;
      esac
      if [ ! -f "$actual" ]; then
        fail "$last_name" "it wrote no file $actual"
      elif ! why=$(matches "$actual" "$part"); then
        fail "$last_name" "its output does not show what the guide shows ($why); it printed:"
        sed 's/^/    /' "$actual" >&2
      fi
      ;;
  esac
done

if [ "$runs" -eq 0 ]; then
  echo "guide examples: no example found in $guide" >&2
  exit 1
fi
if [ "$failures" -ne 0 ]; then
  echo "guide examples: $failures of the checks failed" >&2
  exit 1
fi
echo "guide examples: $runs runs as the guide shows them"
