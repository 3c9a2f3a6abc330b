#!/usr/bin/env bash
# Builds the benchmarks (bench/*_bench.cpp, Google Benchmark) and runs them under
# Wine. Within a file, benchmarks are named "Group/Baseline" and "Group/<case>";
# each case is printed as a ratio of its time to its group's baseline, both
# measured in this run; a benchmark run with repetitions is taken by its median.
# No timing is asserted anywhere. OSTREL_BENCH=name runs only the benchmark
# executables whose name contains it. The screen is large enough for full-HD
# windows to lie wholly on it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export OSTREL_XVFB_SCREEN=${OSTREL_XVFB_SCREEN:-2048x1536x24}
ensure_apt_packages
DEPS=$(bash "$OSTREL_ROOT/scripts/build-deps.sh")
BUILD_TYPE=Release configure_win_build "$DEPS" "$OSTREL_BUILD/bench" -DOSTREL_BENCH=ON -DOSTREL_TESTS=ON
cmake --build "$OSTREL_BUILD/bench" -j"$JOBS"
ensure_wine_prefix "$OSTREL_WINEPREFIX" default
start_xvfb
trap 'stop_wine_session "$OSTREL_WINEPREFIX"' EXIT
start_wine_session "$OSTREL_BUILD/bench/tests/ostrel_keepalive.exe" "$OSTREL_WINEPREFIX"
cd "$OSTREL_BUILD/bench/bench"
for exe in *_bench.exe; do
  [ -e "$exe" ] || { log "no benchmarks yet"; exit 0; }
  case "$exe" in *"${OSTREL_BENCH:-}"*) ;; *) continue ;; esac
  log "$exe"
  WINEPREFIX=$OSTREL_WINEPREFIX "$WINE" "$exe" --benchmark_format=json --benchmark_out="${exe%.exe}.json" \
    --benchmark_out_format=json </dev/null >/dev/null 2>&1 || { log "$exe failed"; continue; }
  python3 - "${exe%.exe}.json" <<'PY'
import json, sys
all_runs = json.load(open(sys.argv[1]))["benchmarks"]
medians = {b["run_name"]: b for b in all_runs
           if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"}
runs, seen = [], set()
for b in all_runs:
    if b.get("run_type", "iteration") != "iteration":
        continue
    name = b.get("run_name", b["name"])
    if name in seen:
        continue
    seen.add(name)
    if name in medians:
        b = dict(medians[name], name=name)
    runs.append(b)
base = {}
for b in runs:
    g, _, case = b["name"].partition("/")
    if case.split("/")[0] == "Baseline":
        base[g] = b["real_time"]
for b in runs:
    g, _, case = b["name"].partition("/")
    t = b["real_time"]
    if case.split("/")[0] == "Baseline":
        r = "baseline"
    else:
        r = f"{t / base[g]:.2f}x baseline" if g in base else "no baseline"
    print(f"  {b['name']:<50} {t:12.1f} {b['time_unit']}   {r}")
PY
done
