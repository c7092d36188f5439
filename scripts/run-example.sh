#!/usr/bin/env bash
# Builds Vantor and runs it in batch mode on the bundled example model.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/app/vantor "${@:-examples/counter.smv}"
