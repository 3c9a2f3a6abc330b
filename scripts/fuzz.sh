#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz/ (libFuzzer, native clang) and runs
# each of them, in one of two ways:
#   scripts/fuzz.sh --ci   (what scripts/test.sh runs) replays every file of the
#       target's corpus (tests/fuzz/corpus/TARGET/), then fuzzes for
#       FUZZ_SECONDS (default 10) from the fixed seed FUZZ_SEED (default 1),
#       starting each run from the committed corpus alone: the same build makes
#       the same inputs in the same order on every run, so a run fails for a
#       fault of the change, not for luck.
#   scripts/fuzz.sh        (what scripts/soak.sh runs) fuzzes each target for
#       FUZZ_SECONDS (default 300) from a fresh random seed, keeping what it
#       learns in a corpus under build/ that grows from run to run.
# Everything it writes is under $OSTREL_BUILD/fuzz (work folders, logs, and
# findings: findings/ci/TARGET/ for --ci, findings/DATE-TIME/TARGET/ for each
# long run; files crash-*, leak-*, timeout-*, oom-*); nothing lands in the
# work tree. FUZZ_TARGETS (a regular expression) picks targets by name.
# A finding becomes a corpus file with its fix: see docs/building.md, "Tests".
# The targets run side by side, JOBS at a time, each on a processor of its
# own for its time. Ends with one line "fuzz: N clean, M failed" and status 1
# when any failed. scripts/fuzz.sh --build only builds the targets.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
mode=long
[ "${1:-}" = --ci ] && mode=ci
[ "${1:-}" = --build ] && mode=build
if [ $mode = ci ]; then FUZZ_SECONDS=${FUZZ_SECONDS:-10}; else FUZZ_SECONDS=${FUZZ_SECONDS:-300}; fi
FUZZ_SEED=${FUZZ_SEED:-1}
FUZZ_TARGETS=${FUZZ_TARGETS:-.}
out=$OSTREL_BUILD/fuzz

log "building the fuzz targets"
CC=clang CXX=clang++ cmake -S "$OSTREL_ROOT" -B "$out" -G Ninja -DOSTREL_FUZZ=ON >/dev/null
cmake --build "$out" -j"$JOBS"
[ $mode = build ] && exit 0

# A fixed seed alone does not repeat a run: libFuzzer also learns from the
# values its targets compare, pointers among them, which move with address
# randomisation, and it rereads its corpus folder every second, wherever the
# run has got to. CI runs turn both off (setarch -R where the system allows it).
fixed=()
if [ $mode = ci ] && setarch "$(uname -m)" -R true 2>/dev/null; then fixed=(setarch "$(uname -m)" -R); fi

clean=0 failed=0
stamp=$(date -u +%Y%m%d-%H%M%S)
report_findings() {  # report_findings DIR: names what a run left in DIR, and how to keep it
  local f
  for f in "$1"/*; do
    [ -e "$f" ] || continue
    log "  finding: $f"
  done
  log "  reproduce: $exe FILE; once fixed, commit FILE with the fix as tests/fuzz/corpus/$name/<what it holds>"
}

fuzz_target() {  # fuzz_target EXE: runs one target; its messages go to standard error
  local exe=$1 name seeds findings run_log common ok files work args corpus
  name=$(basename "$exe")
  seeds=$OSTREL_ROOT/tests/fuzz/corpus/$name
  # A CI run's findings replace the last CI run's; each long run keeps its own.
  if [ $mode = ci ]; then findings=$out/findings/ci/$name/; rm -rf "$findings"
  else findings=$out/findings/$stamp/$name/; fi
  run_log=$out/$name.log
  mkdir -p "$findings"
  # libFuzzer writes what it finds to -artifact_prefix and new inputs to the
  # first corpus folder; it runs from the build folder, so that nothing else
  # it might write can land in the work tree.
  common=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$findings")
  ok=1
  if [ $mode = ci ]; then
    # Every committed input once, by name: a fixed finding stays fixed.
    files=()
    [ -d "$seeds" ] && mapfile -t files < <(find "$seeds" -type f | sort)
    if [ ${#files[@]} -gt 0 ] &&
       ! (cd "$out" && "$exe" "${common[@]}" "${files[@]}") >"$run_log" 2>&1; then
      ok=0; log "fuzz $name: the corpus file $(grep -o 'Running: .*' "$run_log" | tail -1 | cut -c10-) fails (replay)"
    fi
    # Then the bounded fuzzing from the fixed seed, from the committed corpus
    # alone (a fresh work folder, so no earlier run changes this one).
    work=$out/work/$name
    rm -rf "$work"; mkdir -p "$work"
    args=("$work"); [ -d "$seeds" ] && args+=("$seeds")
    if [ $ok = 1 ] && ! (cd "$out" && "${fixed[@]}" "$exe" "${common[@]}" -seed="$FUZZ_SEED" -reload=0 \
         -max_total_time="$FUZZ_SECONDS" "${args[@]}") >>"$run_log" 2>&1; then
      ok=0; log "fuzz $name: FAILED with seed $FUZZ_SEED"
    fi
  else
    corpus=$out/corpus/$name
    mkdir -p "$corpus"
    args=("$corpus"); [ -d "$seeds" ] && args+=("$seeds")
    if ! (cd "$out" && "$exe" "${common[@]}" -seed=0 -max_total_time="$FUZZ_SECONDS" "${args[@]}") \
         >"$run_log" 2>&1; then
      ok=0; log "fuzz $name: FAILED"
    fi
  fi
  if [ $ok = 1 ]; then
    log "fuzz $name: clean"
  else
    tail -40 "$run_log" >&2
    report_findings "$findings"
    return 1
  fi
}

# Each target's messages are kept apart and shown in the targets' order.
targets=()
for exe in "$out"/tests/*_fuzz; do
  [[ $(basename "$exe") =~ $FUZZ_TARGETS ]] && targets+=("$exe")
done
messages=$out/messages
rm -rf "$messages"; mkdir -p "$messages"
running=0
for exe in "${targets[@]}"; do
  if [ $running -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
  name=$(basename "$exe")
  ( if fuzz_target "$exe" 2>"$messages/$name"; then touch "$messages/$name.clean"; fi ) &
  running=$((running + 1))
done
wait
for exe in "${targets[@]}"; do
  name=$(basename "$exe")
  cat "$messages/$name" >&2
  if [ -e "$messages/$name.clean" ]; then clean=$((clean + 1)); else failed=$((failed + 1)); fi
done
printf 'fuzz: %d clean, %d failed\n' "$clean" "$failed"
[ $failed = 0 ]
