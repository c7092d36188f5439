#!/usr/bin/env bash
# Checks the format of the lines a change touches in C++ sources against the
# house style (.clang-format, smt/.clang-format); untouched lines are not
# looked at, so older code need not be reformatted first. The change is the
# work tree against a base: $VANTOR_FORMAT_BASE, else where HEAD left main
# (the merge base with main or origin/main); on main itself (HEAD is that
# base and the tree is clean) the change is what HEAD brought against its
# first parent, so a landing merged onto main is checked whole. Skipped,
# with a message, when there is no base to compare with (no main, a shallow
# clone, a root commit) or no clang-format. Prints the reformatting it expects and fails
# when a touched line is not in the house style.
set -uo pipefail
cd "$(dirname "$0")/.."

skip() { echo "format: skipped ($1)"; exit 0; }

command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1 || skip "not a git checkout"
formatter=""
for f in clang-format clang-format-14 clang-format-15 clang-format-16; do
  command -v "$f" >/dev/null && { formatter=$f; break; }
done
[ -n "$formatter" ] || skip "no clang-format"
command -v git-clang-format >/dev/null || skip "no git-clang-format"

base="${VANTOR_FORMAT_BASE:-}"
if [ -z "$base" ]; then
  for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$ref" 2>/dev/null) && break
      base=""
    fi
  done
fi
[ -n "$base" ] || skip "no base to compare with"
git rev-parse -q --verify "$base^{commit}" >/dev/null || skip "base $base is not a commit"
if [ "$(git rev-parse "$base")" = "$(git rev-parse HEAD)" ] && git diff --quiet HEAD --; then
  base=$(git rev-parse -q --verify "HEAD^1^{commit}") || skip "HEAD has no parent to compare with"
fi

# Generated and third-party sources are not ours to format.
out=$(git clang-format --binary "$formatter" --diff --extensions cpp,h,hpp,cc "$base" -- \
  app aiger bench checker dd engines fuzz ic3lib safety satsolver smt 2>&1)
status=$?
case "$out" in
  *"no modified files to format"*|*"did not modify any files"*|"")
    echo "format: the touched lines are in the house style (against ${base:0:12})"; exit 0 ;;
esac
if [ $status -gt 1 ]; then echo "$out"; echo "format: git clang-format failed" >&2; exit 1; fi
echo "$out"
echo "format: touched lines differ from the house style (above, against ${base:0:12});" \
  "run: git clang-format ${base:0:12}" >&2
exit 1
