#!/usr/bin/env bash
# Builds Vantor and runs every unit and end-to-end test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh "$@"
ctest --test-dir build --output-on-failure -j "$(nproc)"
