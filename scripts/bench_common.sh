# What the benchmark scripts share (scripts/bench.sh, scripts/bench-compare.sh):
# a tree's benchmark build, the Wine session the benchmarks run in, and one run
# of one benchmark executable. Sourced, never executed.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Large enough for full-HD windows to lie wholly on the screen.
export OSTREL_XVFB_SCREEN=${OSTREL_XVFB_SCREEN:-2048x1536x24}
BENCH_REPORT=$OSTREL_ROOT/scripts/bench_report.py

# The compiler launchers the caller set (a compiler cache), handed to CMake
# explicitly so that a build folder configured without them takes them too;
# none where the caller has none, so a machine without the cache builds as well.
compiler_launcher_args() {
  local v
  for v in CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER; do
    [ -n "${!v:-}" ] && printf '%s\n' "-D$v=${!v}"
  done
  return 0
}

build_benchmarks() {  # build_benchmarks DEPS SOURCE BUILD_DIR TESTS(ON|OFF) [TARGET ...]: all targets when none
  local deps=$1 src=$2 dir=$3 tests=$4; shift 4
  local launchers=() targets=() t
  mapfile -t launchers < <(compiler_launcher_args)
  for t in "$@"; do targets+=(--target "$t"); done
  SOURCE_DIR=$src BUILD_TYPE=Release configure_win_build "$deps" "$dir" -DOSTREL_BENCH=ON -DOSTREL_TESTS="$tests" \
    "${launchers[@]}"
  cmake --build "$dir" -j"$JOBS" "${targets[@]}"
}

# A Wine session of the script's own (Xvfb, private prefix, server); the
# caller ends it with stop_wine_session, from its EXIT trap.
start_bench_session() {  # start_bench_session KEEPALIVE_EXE|"": sets BENCH_PREFIX
  local session
  ensure_wine_prefix "$OSTREL_WINEPREFIX" default
  start_xvfb
  new_session_folder session
  BENCH_PREFIX=$session/default
  start_wine_session "$1" "$OSTREL_WINEPREFIX" "$BENCH_PREFIX"
}

# One run of a benchmark executable in the session, from its own folder (the
# demonstration's benchmark finds its assets there). The report is written
# only by a run that ends well; a filter matching nothing leaves none.
# OSTREL_BENCH_REPETITIONS=n runs every benchmark n times.
run_benchmark() {  # run_benchmark EXE REPORT.json FILTER
  local exe=$1 out=$2 filter=$3 repeat=()
  [ -n "${OSTREL_BENCH_REPETITIONS:-}" ] && repeat=(--benchmark_repetitions="$OSTREL_BENCH_REPETITIONS")
  rm -f "$out"
  if ! (cd "$(dirname "$exe")" && WINEPREFIX=$BENCH_PREFIX "$WINE" "./$(basename "$exe")" \
    --benchmark_filter="$filter" "${repeat[@]}" --benchmark_enable_random_interleaving=true \
    --benchmark_format=json --benchmark_out="$(winepath_of "$out")" --benchmark_out_format=json \
    </dev/null >/dev/null 2>&1); then
    rm -f "$out"
    return 1
  fi
}

# The names of the executable's benchmarks that FILTER picks, one a line.
list_benchmarks() {  # list_benchmarks EXE FILTER
  (cd "$(dirname "$1")" && WINEPREFIX=$BENCH_PREFIX "$WINE" "./$(basename "$1")" --benchmark_list_tests=true \
    --benchmark_filter="$2" </dev/null 2>/dev/null) | tr -d '\r' || true
}
