#!/usr/bin/env bash
# Builds the vantor binary with the leak checker alone (its own folder,
# build-lsan, the vantor target only) and runs every end-to-end case with
# it. A leak report fails the case that made it (the case runner looks for
# the report; the checker's exit status differs from every expected one),
# and any failed case fails the script. Suppressions, each with its
# reason, are in scripts/lsan.supp: third-party code only.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build-lsan
cmake -S . -B build-lsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_LEAK_CHECK=ON -DVANTOR_BUILD_BENCH=OFF >/dev/null
log=build-lsan/build.log
if ! cmake --build build-lsan --target vantor >"$log" 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
  echo "leak-check: build failed (full log in $log)" >&2
  exit 1
fi
if ! scripts/warnings.sh "$log"; then
  [ "${VANTOR_WARNINGS_FATAL:-0}" = 0 ] || { echo "leak-check: build failed on warnings" >&2; exit 1; }
fi
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:exitcode=23${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ctest --test-dir build-lsan -R '^e2e/' --output-on-failure -j "$(nproc)"
