#!/usr/bin/env bash
# Tests judge work, never time: a test file (under a tests/ folder, or a
# *_test.cpp / *Test.cpp file) that reads a clock makes its verdict depend on
# the machine and its load. Every line of a test file that reads a clock
# fails this check unless a marker comment, on the line or the one before
# it, says why it may: "clock: safety stop" for a generous guard that makes
# a hang fail instead of blocking the run, on which no verdict depends, and
# "clock: under test" where the clock reader itself is what the test checks.
set -euo pipefail
cd "$(dirname "$0")/.."

# What reads a clock: the C and POSIX clocks, the standard library's, the
# resource usage, and the CPU-time readers of the project's own libraries.
pattern='std::clock\(|[^_a-zA-Z]clock\(\)|CLOCKS_PER_SEC|clock_gettime|gettimeofday|getrusage|steady_clock|system_clock|high_resolution_clock|[^_a-zA-Z]time\((nullptr|NULL|0)?\)|cpu_time\(|get_cpu_time|cpu_ms\('
markers='clock: safety stop|clock: under test'

files=$(git ls-files -- '*.cpp' '*.cc' '*.h' '*.hpp' | grep -E '(^|/)tests?/|_test\.(cpp|cc)$|Test\.(cpp|cc)$' || true)
failed=0
for f in $files; do
  [ -f "$f" ] || continue
  # Lines that read a clock, outside comments, with the line before them.
  out=$(awk -v pat="$pattern" -v mark="$markers" '
    {
      code = $0
      sub(/\/\/.*/, "", code)
      if (code ~ pat && $0 !~ mark && prev !~ mark)
        printf "%s:%d: %s\n", FILENAME, FNR, $0
      prev = $0
    }' "$f")
  if [ -n "$out" ]; then
    echo "$out"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "clocks: the test lines above read a clock; count the work instead (solver calls, conflicts," >&2
  echo "clocks: steps), or mark a generous guard on which no verdict depends with \"// clock: safety stop\"" >&2
  exit 1
fi
echo "clocks: no test reads a clock but for the marked safety stops and clocks under test"
