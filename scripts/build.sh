#!/usr/bin/env bash
# Configures and builds Vantor into build/ (setup first). Quiet by default:
# the compiler's output is kept in build/build.log and shown only when the
# build fails (every failing command in full). VERBOSE=1 shows it all.
# Warnings in the project's own sources are always printed; with
# VANTOR_WARNINGS_FATAL=1 (as in CI) they fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
if [ "${VERBOSE:-0}" != 0 ]; then
  cmake --build build
  exit
fi
log=build/build.log
if cmake --build build >"$log" 2>&1; then
  echo "build: done ($(grep -c '^\[' "$log" || true) steps; log in $log)"
  if ! scripts/warnings.sh "$log"; then
    [ "${VANTOR_WARNINGS_FATAL:-0}" = 0 ] || { echo "build: failed on warnings" >&2; exit 1; }
  fi
else
  # Everything but the progress lines: the failing commands and their errors.
  grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
  echo "build: failed (full log in $log)" >&2
  exit 1
fi
