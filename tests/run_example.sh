#!/usr/bin/env bash
# Runs vantor in batch mode on a bundled example and compares its standard
# output with the example's recorded output (examples/<name>.out).
# usage: run_example.sh VANTOR MODEL EXPECTED
set -uo pipefail
vantor=$1 model=$2 expected=$3
actual=$(cd "$(dirname "$model")" && "$vantor" -quiet "$(basename "$model")")
status=$?
if [ "$status" -ne 0 ]; then
  echo "vantor ended with status $status on $model" >&2
  exit 1
fi
diff -u "$expected" <(printf '%s\n' "$actual") || { echo "output of $model differs from $expected" >&2; exit 1; }
