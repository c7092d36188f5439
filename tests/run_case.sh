#!/usr/bin/env bash
# Runs one end-to-end case against the vantor binary.
#
# A case file holds sections, each introduced by a line "--- <kind> [arg]":
#   --- args             one line: the command-line words after "vantor"
#                        (split by the shell, so quoting works)
#   --- file NAME        a file written into the case's scratch directory
#                        (NAME is the rest of the line; it may hold blanks)
#   --- stdin            what vantor reads on its standard input
#   --- stdout           expected standard output   (absent: not compared)
#   --- stderr           expected standard error    (absent: not compared)
#   --- status           expected exit status       (absent: 0)
# Lines before the first section are the description of the case.
# A section's text is its lines, each ending in a newline; write
# "--- stdout noeol" (or stderr/file/stdin) to drop the last newline.
# In args and in the expected texts, @DIR@ stands for the scratch directory.
set -u
vantor=$1
case_file=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-case.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/sec"

# Split the case into section files: sec/<n>.<kind>[.<arg>] plus a noeol mark.
awk -v dir="$work/sec" '
  function flush() {
    if (out != "") {
      if (noeol && n > 0) printf "%s", buf > out; else if (n > 0) printf "%s\n", buf > out; else printf "" > out
      close(out)
    }
  }
  /^--- [a-z]+( .*)?$/ {
    flush()
    kind = $2; noeol = 0
    arg = substr($0, length("--- " kind) + 2)
    if (arg ~ /(^| )noeol$/) { noeol = 1; sub(/ ?noeol$/, "", arg) }
    idx++
    out = dir "/" idx "." kind (arg != "" ? "." arg : "")
    buf = ""; n = 0
    next
  }
  out != "" { buf = (n ? buf "\n" : "") $0; n++ }
  END { flush() }
' "$case_file"

args=""
expect_status=0
has_stdout=0; has_stderr=0
stdin_file=/dev/null
for f in "$work"/sec/*; do
  [ -e "$f" ] || continue
  base=$(basename "$f")
  kind=$(printf '%s' "$base" | cut -d. -f2)
  name=$(printf '%s' "$base" | cut -d. -f3-)
  case "$kind" in
    args) args=$(head -n 1 "$f") ;;
    file) mkdir -p "$(dirname "$work/run/$name")"; cp "$f" "$work/run/$name" ;;
    stdin) stdin_file=$f ;;
    stdout) cp "$f" "$work/expected.out"; has_stdout=1 ;;
    stderr) cp "$f" "$work/expected.err"; has_stderr=1 ;;
    status) expect_status=$(head -n 1 "$f" | tr -d '[:space:]') ;;
    *) echo "unknown section '$kind' in $case_file"; exit 2 ;;
  esac
done

args=${args//@DIR@/$work/run}
# Expected texts may name the scratch directory as @DIR@ too.
for f in "$work/expected.out" "$work/expected.err"; do
  [ -e "$f" ] || continue
  text=$(cat "$f"; printf x); text=${text%x}
  printf '%s' "${text//@DIR@/$work/run}" >"$f"
done
cd "$work/run" || exit 2
eval "set -- $args"
HOME="$work/run" VANTOR_LIBRARY_PATH="$work/run" "$vantor" "$@" <"$stdin_file" >"$work/actual.out" 2>"$work/actual.err"
status=$?

fail=0
if [ "$status" != "$expect_status" ]; then
  echo "exit status: expected $expect_status, got $status"
  fail=1
fi
# A leak report (a build with the leak checker) fails the case whatever the
# status and the texts it expects.
if grep -q 'ERROR: LeakSanitizer' "$work/actual.err"; then
  echo "the leak checker reported leaks (see the standard error below)"
  has_stderr=0
  fail=1
fi
if [ $has_stdout = 1 ] && ! cmp -s "$work/expected.out" "$work/actual.out"; then
  echo "standard output differs (--- expected, +++ actual):"
  diff -u "$work/expected.out" "$work/actual.out" | tail -n +3
  fail=1
fi
if [ $has_stderr = 1 ] && ! cmp -s "$work/expected.err" "$work/actual.err"; then
  echo "standard error differs (--- expected, +++ actual):"
  diff -u "$work/expected.err" "$work/actual.err" | tail -n +3
  fail=1
fi
if [ $fail = 1 ]; then
  echo "--- case: $case_file"
  [ $has_stderr = 1 ] || { echo "--- actual standard error:"; cat "$work/actual.err"; }
fi
exit $fail
