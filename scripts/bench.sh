#!/usr/bin/env bash
# Builds the benchmarks (bench/*_bench.cpp, Google Benchmark) and runs them under
# Wine. Within a file, benchmarks are named "Group/Baseline" and "Group/<case>";
# each case is printed as a ratio of its time to its group's baseline, or to
# its own "Group/<case>Baseline" where the group has one, both measured in this
# run (the median where a benchmark runs repetitions). No
# timing is asserted anywhere. Counters a benchmark reports (absolute figures:
# frames per second, CPU shares ...) are printed under its line, from its
# median or single run. Where a benchmark runs repetitions, the spread of its
# runs is printed too (quartiles and extremes, and the case's quartiles as
# ratios to the baseline's median). OSTREL_BENCH_FILTER picks benchmarks by regex.
# OSTREL_BENCH=name runs only the executables whose name contains it. The
# screen is large enough for full-HD windows to lie wholly on it.
# OSTREL_BENCH_QUICK=1 builds the benchmarks alone (no tests, own build
# directory), which is quicker while working on one of them.
# OSTREL_BENCH_REPETITIONS=n runs every benchmark n times (medians printed).
# scripts/bench-compare.sh runs them beside those of another commit.
source "$(dirname "${BASH_SOURCE[0]}")/bench_common.sh"
ensure_apt_packages
DEPS=$(bash "$OSTREL_ROOT/scripts/build-deps.sh")
BENCH_DIR=$OSTREL_BUILD/bench
BENCH_TESTS=ON
if [ "${OSTREL_BENCH_QUICK:-0}" = 1 ]; then BENCH_DIR=$OSTREL_BUILD/bench-quick; BENCH_TESTS=OFF; fi
# The benchmarks and, in the full build, the keep-alive program of the test
# tree: the tests themselves are not built here (an optimised build of all of
# them takes long, and GCC's array-bounds warnings at -O3 stop it).
BENCH_TARGETS=()
for src in "$OSTREL_ROOT"/bench/*_bench.cpp; do
  [ -e "$src" ] && BENCH_TARGETS+=("$(basename "${src%.cpp}")")
done
[ "$BENCH_TESTS" = ON ] && [ ${#BENCH_TARGETS[@]} -gt 0 ] && BENCH_TARGETS+=(ostrel_keepalive)
build_benchmarks "$DEPS" "$OSTREL_ROOT" "$BENCH_DIR" "$BENCH_TESTS" "${BENCH_TARGETS[@]}"
KEEPALIVE=$BENCH_DIR/tests/ostrel_keepalive.exe
[ -e "$KEEPALIVE" ] || KEEPALIVE=""
trap stop_wine_session EXIT
start_bench_session "$KEEPALIVE"
cd "$BENCH_DIR/bench"
for exe in *_bench.exe; do
  [ -e "$exe" ] || { log "no benchmarks yet"; exit 0; }
  case "$exe" in *"${OSTREL_BENCH:-}"*) ;; *) continue ;; esac
  log "$exe"
  run_benchmark "$PWD/$exe" "$PWD/${exe%.exe}.json" "${OSTREL_BENCH_FILTER:-.}" || { log "$exe failed"; continue; }
  # A filter that matches none of the file's benchmarks leaves no report.
  [ -s "${exe%.exe}.json" ] || { log "$exe: nothing matched"; continue; }
  python3 "$BENCH_REPORT" show "${exe%.exe}.json"
done
