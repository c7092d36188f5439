#!/usr/bin/env bash
# Coverage-guided fuzzing of one input format (clang's libFuzzer with
# AddressSanitizer and UBSan), in its own build folder build-fuzz/ (only the
# libraries the targets need; fuzz/CMakeLists.txt sets their instrumentation).
#
#   scripts/fuzz.sh TARGET SECONDS   run one target (smv smt aiger trace fe
#                                    tressel ferlan order idlist cmds)
#   scripts/fuzz.sh all SECONDS      run every target, VANTOR_FUZZ_JOBS of
#                                    them at a time (default: the core count)
#   scripts/fuzz.sh build            only build the targets
#
# Seeds are copied from the project's test inputs and ../shared corpora into
# build-fuzz/corpus/TARGET/seeds at each run; what the fuzzer learns is kept
# in build-fuzz/corpus/TARGET/learned. A crash, a sanitizer report, a time-out
# or out-of-memory leaves its input in build-fuzz/findings/TARGET/, is
# printed, and makes the script fail (inputs that were only slow go to
# build-fuzz/slow/TARGET/ and are named). VANTOR_FUZZ_TIMEOUT sets the seconds
# one input may take (default 20; it is wall-clock time, so raise it for long
# runs on a loaded machine and replay a time-out alone before calling it a
# fault); VANTOR_FUZZ_SEED fixes the fuzzer's random seed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-fuzz
targets=(smv smt aiger trace fe tressel ferlan order idlist cmds)
# The shared corpora sit beside the repository, as for the tests.
shared=${VANTOR_SHARED:-$root/../shared}

usage() { echo "usage: scripts/fuzz.sh TARGET|all SECONDS | build   (targets: ${targets[*]})" >&2; exit 2; }
[ $# -ge 1 ] || usage

scripts/setup.sh
# clang and its runtime libraries (libFuzzer and the sanitizers come in a
# package of their own).
fuzzer_runtime() {
  command -v clang++ >/dev/null &&
    [ -e "$(clang++ -print-runtime-dir 2>/dev/null)/libclang_rt.fuzzer-x86_64.a" ] ||
    [ -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ]
}
if ! fuzzer_runtime; then
  echo "fuzz: installing clang and its runtime libraries"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang libclang-rt-dev >/dev/null
fi

# Builds the named targets (all of them when none is named): only the
# libraries they need are compiled.
build() {
  local names=("$@")
  [ ${#names[@]} -gt 0 ] || names=("${targets[@]}")
  mkdir -p "$out"
  # Runs of several targets at once configure and build one at a time.
  exec 9>"$out/.build.lock"
  flock 9
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None -DVANTOR_FUZZ=ON \
    -DVANTOR_BUILD_TESTS=OFF -DVANTOR_BUILD_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS= -DCMAKE_CXX_FLAGS= -DCMAKE_EXE_LINKER_FLAGS= >/dev/null
  local log=$out/build.log
  local status=0
  ${VANTOR_FUZZ_BUILD_LIMIT:+timeout "$VANTOR_FUZZ_BUILD_LIMIT"} \
    cmake --build "$out" --target "${names[@]/#/fuzz_}" >"$log" 2>&1 || status=$?
  if [ "$status" = 124 ] && [ -n "${VANTOR_FUZZ_BUILD_LIMIT:-}" ]; then
    # Only a run with a time budget (CI) sets the limit: it ends without
    # fuzzing rather than run past the budget, and says so.
    echo "fuzz: the fuzz build did not finish within ${VANTOR_FUZZ_BUILD_LIMIT} s; no target was run"
    exit 0
  fi
  if [ "$status" != 0 ]; then
    # The failing commands and what follows them (the log is full of warnings).
    if grep -q '^FAILED: ' "$log"; then
      sed -n '/^FAILED: /,$p' "$log" >&2
    else
      grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
    fi
    echo "fuzz: build failed (full log in $log)" >&2
    exit 1
  fi
  flock -u 9
  if ! scripts/warnings.sh "$log"; then
    [ "${VANTOR_WARNINGS_FATAL:-0}" = 0 ] || { echo "fuzz: build failed on warnings" >&2; exit 1; }
  fi
  echo "fuzz: targets built"
}

# The files of the given extensions among the repository's test inputs and
# the shared corpora (at most max_seed_kb kilobytes), plus the files of those
# extensions embedded in the end-to-end cases ("--- file NAME" sections),
# into the folder $1.
seed_files() {
  local dir=$1; shift
  local ext f names=() finds=()
  mkdir -p "$dir"
  for ext in "$@"; do
    names+=("*.$ext")
    finds+=(${finds[0]+-o} -name "*.$ext")
  done
  git ls-files -z -- "${names[@]}" | while IFS= read -r -d '' f; do cp "$f" "$dir/repo-${f//\//_}"; done
  { find -H "$shared" \( "${finds[@]}" \) -size "-${max_seed_kb:-64}k" -print0 2>/dev/null || true; } |
    while IFS= read -r -d '' f; do f=${f#$shared/}; cp "$shared/$f" "$dir/shared-${f//\//_}"; done
  git ls-files -z -- '*.case' | xargs -0 -r awk -v exts=" $* " -v dir="$dir" '
    FNR == 1 { if (name != "") close(name); name = ""; tag = FILENAME; gsub("/", "_", tag) }
    /^--- / { if (name != "") close(name); name = ""
              n = split($3, part, "."); if ($2 == "file" && n > 1 && index(exts, " " part[n] " "))
                name = dir "/case-" tag "-" $3
              next }
    name != "" { print > name }'
}

# Keeps in the folder $1 only the files whose text matches the pattern $2.
keep_matching() {
  { grep -L -- "$2" "$1"/* 2>/dev/null || true; } | while IFS= read -r f; do rm -f "$f"; done
}

seeds() {
  local t=$1 dir=$out/corpus/$1/seeds
  rm -rf "$dir"
  case $t in
    # Small models only: a circuit of many inputs builds slowly on the BDD
    # machine (the target has no node limit yet).
    smv) max_seed_kb=2 seed_files "$dir" smv ;;
    # Small models too; each seed also gets a last line choosing commands
    # (see fuzz/fuzz_cmds.cpp), so the first runs already try sequences.
    cmds) max_seed_kb=2 seed_files "$dir" smv
      # Characters from "<" on: their codes modulo the list's length (30)
      # run through every command as i grows.
      local f i=0 picks k
      for f in "$dir"/*; do
        [ -e "$f" ] || continue
        picks=""
        for k in 0 1 2 3; do picks+=$(printf "\\$(printf '%03o' $((60 + (i * (k + 3) + k * 11) % 30)))"); done
        printf '\n--!%s\n' "$picks" >>"$f"
        i=$((i + 1))
      done ;;
    # Only the small benchmarks: solving a large one is slow, not a fault.
    smt) max_seed_kb=4 seed_files "$dir" smt2 ;;
    aiger) max_seed_kb=8 seed_files "$dir" aag aig ;;
    trace) seed_files "$dir" xml; keep_matching "$dir" '<counter-example' ;;
    fe) seed_files "$dir" xml; keep_matching "$dir" '<fault_extension\|<fe\b\|<FaultExtension' ;;
    tressel) seed_files "$dir" xml; keep_matching "$dir" '<tressel' ;;
    ferlan) seed_files "$dir" xml; keep_matching "$dir" '<ferlan' ;;
    order) seed_files "$dir" ord ;;
    idlist) seed_files "$dir" txt ;;
  esac
  # A seed naming variables of the target's own model (fuzz/FuzzShell.h),
  # for the formats the project keeps no files of.
  printf 'x\nb\nfa\nw.1\nfb\nw\n' >"$dir/own-model-names"
}

run() {
  local t=$1 seconds=$2
  local bin=$out/fuzz/fuzz_$t findings=$out/findings/$t learned=$out/corpus/$t/learned
  [ -x "$bin" ] || { echo "fuzz: no target $t" >&2; usage; }
  seeds "$t"
  mkdir -p "$findings" "$learned"
  rm -f "$findings"/*
  local log=$out/fuzz-$t.log status=0
  echo "fuzz: $t for ${seconds}s ($(ls "$out/corpus/$t/seeds" | wc -l) seeds)"
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin" -max_total_time="$seconds" -timeout="${VANTOR_FUZZ_TIMEOUT:-20}" ${VANTOR_FUZZ_SEED:+-seed="$VANTOR_FUZZ_SEED"} -report_slow_units=30 -rss_limit_mb=2048 -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$learned" "$out/corpus/$t/seeds" \
      >"$log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/fuzz: $t /" || true
  # Inputs slower than 30 s are kept apart and named, not counted as
  # findings: on a loaded machine any input can be slow; only the time-out
  # above is a fault.
  local slow=$out/slow/$t f
  rm -rf "$slow"
  for f in "$findings"/slow-unit-*; do
    [ -e "$f" ] || continue
    mkdir -p "$slow"
    mv "$f" "$slow/"
    echo "fuzz: $t: an input took over 30 s, kept in $slow/${f##*/} (replay it alone)"
  done
  if [ "$status" != 0 ] || [ -n "$(ls -A "$findings")" ]; then
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|==[0-9]+==' "$log" | grep -v 'slow-unit-' | head -40 >&2 || true
    for f in "$findings"/*; do
      [ -e "$f" ] || continue
      echo "fuzz: finding of $t kept in $f:" >&2
      head -c 4000 "$f" | cat -v >&2
      echo >&2
    done
    echo "fuzz: $t failed (log in $log)" >&2
    return 1
  fi
}

# Runs every target, jobs of them at a time; fails when any failed. Each
# target's messages are printed together when it ends.
run_all() {
  local seconds=$1 jobs=${VANTOR_FUZZ_JOBS:-$(nproc)} failed=0 t
  for t in "${targets[@]}"; do
    while [ "$(jobs -pr | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    rm -f "$out/run-$t.ok"
    { run "$t" "$seconds" && touch "$out/run-$t.ok"; } >"$out/run-$t.out" 2>&1 &
  done
  wait
  for t in "${targets[@]}"; do
    cat "$out/run-$t.out"
    [ -e "$out/run-$t.ok" ] || failed=1
  done
  return $failed
}

case $1 in
  build) build ;;
  all)
    [ $# -eq 2 ] || usage
    build
    run_all "$2" ;;
  *)
    [ $# -eq 2 ] || usage
    build "$1"
    run "$1" "$2" ;;
esac
