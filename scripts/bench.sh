#!/usr/bin/env bash
# Builds the benchmarks (bench/*_bench.cpp, Google Benchmark) and runs them under
# Wine. Within a file, benchmarks are named "Group/Baseline" and "Group/<case>";
# each case is printed as a ratio of its time to its group's baseline, both
# measured in this run (the median where a benchmark runs repetitions). No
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
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export OSTREL_XVFB_SCREEN=${OSTREL_XVFB_SCREEN:-2048x1536x24}
ensure_apt_packages
DEPS=$(bash "$OSTREL_ROOT/scripts/build-deps.sh")
BENCH_DIR=$OSTREL_BUILD/bench
BENCH_TESTS=ON
if [ "${OSTREL_BENCH_QUICK:-0}" = 1 ]; then BENCH_DIR=$OSTREL_BUILD/bench-quick; BENCH_TESTS=OFF; fi
BUILD_TYPE=Release configure_win_build "$DEPS" "$BENCH_DIR" -DOSTREL_BENCH=ON -DOSTREL_TESTS=$BENCH_TESTS
cmake --build "$BENCH_DIR" -j"$JOBS"
ensure_wine_prefix "$OSTREL_WINEPREFIX" default
start_xvfb
trap stop_wine_session EXIT
new_session_folder SESSION
PREFIX=$SESSION/default
KEEPALIVE=$BENCH_DIR/tests/ostrel_keepalive.exe
[ -e "$KEEPALIVE" ] || KEEPALIVE=""
start_wine_session "$KEEPALIVE" "$OSTREL_WINEPREFIX" "$PREFIX"
REPEAT=()
[ -n "${OSTREL_BENCH_REPETITIONS:-}" ] && REPEAT=(--benchmark_repetitions="$OSTREL_BENCH_REPETITIONS")
cd "$BENCH_DIR/bench"
for exe in *_bench.exe; do
  [ -e "$exe" ] || { log "no benchmarks yet"; exit 0; }
  case "$exe" in *"${OSTREL_BENCH:-}"*) ;; *) continue ;; esac
  log "$exe"
  WINEPREFIX=$PREFIX "$WINE" "$exe" --benchmark_filter="${OSTREL_BENCH_FILTER:-.}" "${REPEAT[@]}" \
    --benchmark_enable_random_interleaving=true --benchmark_format=json --benchmark_out="${exe%.exe}.json" \
    --benchmark_out_format=json </dev/null >/dev/null 2>&1 || { log "$exe failed"; continue; }
  # A filter that matches none of the file's benchmarks leaves no report.
  [ -s "${exe%.exe}.json" ] || { log "$exe: nothing matched"; continue; }
  python3 - "${exe%.exe}.json" <<'PY'
import json, re, sys
# A benchmark run with repetitions reports its median (and its minimum, when
# it computes one); one without reports its single run.
times, minima, units, order = {}, {}, {}, []
runs = {}  # the single runs of a benchmark with repetitions
# Counters are the keys a benchmark adds to its entry.
standard = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
            "aggregate_unit", "items_per_second", "bytes_per_second", "label", "error_occurred", "error_message"}
counters = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    name = re.sub(r"/(iterations|repeats):\d+|/manual_time", "", b.get("run_name", b["name"]))
    kind, agg = b.get("run_type", "iteration"), b.get("aggregate_name")
    if name not in units:
        order.append(name)
        units[name] = b["time_unit"]
    found = {k: v for k, v in b.items() if k not in standard and isinstance(v, (int, float))}
    if kind == "aggregate" and agg == "median":
        times[name] = b["real_time"]
        counters[name] = found
    elif kind == "aggregate" and agg == "min":
        minima[name] = b["real_time"]
    elif kind == "iteration":
        runs.setdefault(name, []).append(b["real_time"])
        if name not in times:
            times[name] = b["real_time"]
            counters[name] = found
# Random interleaving shuffles the runs: print each group with its baseline first.
first = {n: i for i, n in enumerate(order)}
order.sort(key=lambda n: (n.partition("/")[0], n.partition("/")[2] != "Baseline", first[n]))
base = {}
for name in order:
    g, _, case = name.partition("/")
    if case == "Baseline":
        base[g] = name
for name in order:
    g, _, case = name.partition("/")
    t = times[name]
    if case == "Baseline":
        r = "baseline"
    elif g in base:
        r = f"{t / times[base[g]]:.2f}x baseline"
        if name in minima and base[g] in minima:
            r += f" (minima {minima[name]:.1f} / {minima[base[g]]:.1f}: {minima[name] / minima[base[g]]:.2f}x)"
    else:
        r = "no baseline"
    print(f"  {name:<40} {t:10.1f} {units[name]}   {r}")
    own = sorted(runs.get(name, []))
    if len(own) >= 4:
        q = lambda f: own[min(len(own) - 1, int(f * (len(own) - 1) + 0.5))]
        line = f"      spread of {len(own)} runs: {own[0]:.2f} | {q(0.25):.2f} - {q(0.75):.2f} | {own[-1]:.2f} {units[name]}"
        if case != "Baseline" and g in base:
            line += f"; quartiles {q(0.25) / times[base[g]]:.2f}x - {q(0.75) / times[base[g]]:.2f}x baseline"
        print(line)
    for k, v in counters.get(name, {}).items():
        print(f"      {k:<24} {v:12.2f}")
PY
done
