#!/usr/bin/env bash
# Lists the compiler warnings of a build log that point into the project's
# own sources (relative to the build folder, or under the checkout), one per
# place, and fails when there is any. Warnings located in system headers or
# printed by the linker are left out: the project cannot change those.
#
#   scripts/warnings.sh LOG
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/warnings.sh LOG" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
# A warning line starts with its file: a relative path (the build runs in a
# folder of the checkout) or an absolute one below the checkout.
found=$(grep -aE "^([^/ :][^ :]*|${root//./\\.}/[^ :]*):[0-9][^ ]*: warning: " "$1" | sort -u || true)
[ -z "$found" ] && exit 0
printf '%s\n' "$found"
echo "warnings: $(printf '%s\n' "$found" | wc -l) in the project's sources (log: $1)" >&2
exit 1
