#!/usr/bin/env python3
"""Reads Google Benchmark JSON reports of the project's benchmarks.

  bench_report.py show RUN.json
      one run: each case as a ratio to its group's baseline (scripts/bench.sh)
  bench_report.py compare LABEL_A LABEL_B A1.json B1.json A2.json B2.json ...
      rounds of two trees run alternately (scripts/bench-compare.sh): each
      tree's median over the rounds side by side, their ratio (B/A), each
      tree's ratio to its own baseline of the same run, and the counters.

Benchmarks are named "Group/Baseline" and "Group/<case>"; a case with a
baseline of its own in the group, "Group/<case>Baseline", is measured against
that one instead. A benchmark run with
repetitions is read from its median (and its minimum, when it computes one);
one without from its single run. A missing or empty report (a run that failed
or a filter that matched nothing) is left out.
"""
import json
import os
import re
import statistics
import sys

# Counters are the numeric keys a benchmark adds to its entry.
STANDARD = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
            "aggregate_unit", "items_per_second", "bytes_per_second", "label", "error_occurred", "error_message"}


class Run:
    """One report: per benchmark its time, minimum, unit, counters and single runs."""

    def __init__(self, path):
        self.times, self.minima, self.units, self.counters, self.runs = {}, {}, {}, {}, {}
        order = []
        for b in json.load(open(path))["benchmarks"]:
            name = re.sub(r"/(iterations|repeats):\d+|/manual_time", "", b.get("run_name", b["name"]))
            kind, agg = b.get("run_type", "iteration"), b.get("aggregate_name")
            if name not in self.units:
                order.append(name)
                self.units[name] = b["time_unit"]
            found = {k: v for k, v in b.items() if k not in STANDARD and isinstance(v, (int, float))}
            if kind == "aggregate" and agg == "median":
                self.times[name] = b["real_time"]
                self.counters[name] = found
            elif kind == "aggregate" and agg == "min":
                self.minima[name] = b["real_time"]
            elif kind == "iteration":
                self.runs.setdefault(name, []).append(b["real_time"])
                if name not in self.times:
                    self.times[name] = b["real_time"]
                    self.counters[name] = found
        # Random interleaving shuffles the runs: each group with its baselines first.
        first = {n: i for i, n in enumerate(order)}
        self.order = sorted(order, key=lambda n: (group(n), not is_baseline(n), case(n) != "Baseline", first[n]))
        self.names = set(order)

    def baseline_of(self, name):
        """The name of the benchmark's baseline in this run, or None (a baseline has none)."""
        return baseline_of(name, self.names)

    def to_baseline(self, name):
        """The benchmark's time as a ratio to its baseline in this run, or None."""
        b = self.baseline_of(name)
        if b is None or not self.times.get(b):
            return None
        return self.times[name] / self.times[b]


def group(name):
    return name.partition("/")[0]


def case(name):
    return name.partition("/")[2]


def is_baseline(name):
    """"Group/Baseline", or a case's own "Group/<case>Baseline"."""
    return case(name).endswith("Baseline")


def baseline_of(name, names):
    """The baseline a case is measured against among the names: its own
    "Group/<case>Baseline" where there is one, else "Group/Baseline"; None for
    a baseline, or where the group has none."""
    if is_baseline(name):
        return None
    own = name + "Baseline"
    if own in names:
        return own
    common = group(name) + "/Baseline"
    return common if common in names else None


def read(path):
    return Run(path) if os.path.exists(path) and os.path.getsize(path) > 0 else None


def show(path):
    run = Run(path)
    for name in run.order:
        t, b = run.times[name], run.baseline_of(name)
        if is_baseline(name):
            r = "baseline"
        elif b is not None:
            r = f"{t / run.times[b]:.2f}x {'baseline' if case(b) == 'Baseline' else case(b)}"
            if name in run.minima and b in run.minima:
                r += f" (minima {run.minima[name]:.1f} / {run.minima[b]:.1f}: {run.minima[name] / run.minima[b]:.2f}x)"
        else:
            r = "no baseline"
        print(f"  {name:<40} {t:10.1f} {run.units[name]}   {r}")
        own = sorted(run.runs.get(name, []))
        if len(own) >= 4:
            q = lambda f: own[min(len(own) - 1, int(f * (len(own) - 1) + 0.5))]
            line = f"      spread of {len(own)} runs: {own[0]:.2f} | {q(0.25):.2f} - {q(0.75):.2f} | {own[-1]:.2f} {run.units[name]}"
            if b is not None:
                base = run.times[b]
                line += f"; quartiles {q(0.25) / base:.2f}x - {q(0.75) / base:.2f}x baseline"
            print(line)
        for k, v in run.counters.get(name, {}).items():
            print(f"      {k:<24} {v:12.2f}")


def median(values):
    return statistics.median(values) if values else None


def ratio(b, a):
    return f"{b / a:.2f}x" if a and b is not None else "-"


def number(v, width=11):
    return f"{v:{width}.2f}" if v is not None else f"{'-':>{width}}"


def compare(label_a, label_b, paths):
    rounds_a = [read(p) for p in paths[0::2]]
    rounds_b = [read(p) for p in paths[1::2]]
    rounds_a = [r for r in rounds_a if r]
    rounds_b = [r for r in rounds_b if r]
    if not rounds_a and not rounds_b:
        print("  no results")
        return
    names = []
    for r in rounds_b + rounds_a:
        names += [n for n in r.order if n not in names]
    first = {n: i for i, n in enumerate(names)}
    names.sort(key=lambda n: (group(n), not is_baseline(n), case(n) != "Baseline", first[n]))
    a, b = label_a[:11], label_b[:11]
    print(f"  A = {label_a}, B = {label_b}: medians of {max(len(rounds_a), len(rounds_b))} rounds; 'A:base' and"
          " 'B:base' each tree's ratio to its baseline of the same run (median of the rounds)")
    print(f"  {'benchmark':<36} {a:>11} {b:>11} {'B/A':>7}   {'A:base':>8} {'B:base':>8}   {'minima B/A':>10}")
    for name in names:
        ta = [r.times[name] for r in rounds_a if name in r.times]
        tb = [r.times[name] for r in rounds_b if name in r.times]
        unit = next(r.units[name] for r in rounds_b + rounds_a if name in r.units)
        ma, mb = median(ta), median(tb)
        if is_baseline(name):
            base_a = base_b = "baseline"
        else:
            ra = [x for x in (r.to_baseline(name) for r in rounds_a if name in r.times) if x is not None]
            rb = [x for x in (r.to_baseline(name) for r in rounds_b if name in r.times) if x is not None]
            base_a = f"{median(ra):.2f}x" if ra else "-"
            base_b = f"{median(rb):.2f}x" if rb else "-"
        mins = ratio(min(tb) if tb else None, min(ta) if ta else None)
        print(f"  {name:<36} {number(ma)} {number(mb)} {ratio(mb, ma):>7}   {base_a:>8} {base_b:>8}   {mins:>10}")
        fmt = lambda xs: " ".join(f"{x:.2f}" for x in xs) or "-"
        print(f"      {unit} per round, A: {fmt(ta)}   B: {fmt(tb)}")
        keys = []
        for r in rounds_b + rounds_a:
            keys += [k for k in r.counters.get(name, {}) if k not in keys]
        for k in keys:
            ca = median([r.counters[name][k] for r in rounds_a if k in r.counters.get(name, {})])
            cb = median([r.counters[name][k] for r in rounds_b if k in r.counters.get(name, {})])
            print(f"      {k:<30} {number(ca)} {number(cb)} {ratio(cb, ca):>7}")


def main(argv):
    if len(argv) == 3 and argv[1] == "show":
        show(argv[2])
    elif len(argv) >= 4 and argv[1] == "compare" and len(argv) % 2 == 0:
        compare(argv[2], argv[3], argv[4:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
