#!/usr/bin/env bash
# scripts/bench-compare.sh REV [FILTER] [EXECUTABLES]
#
# Measures this work tree (as it is, uncommitted changes included) against REV,
# a commit of this repository (main, 8526dac, HEAD~3 ...), on this machine and
# at the same time, so that figures taken under different loads or on
# different machines are never compared:
#  - REV is unpacked with git archive into a folder of its own under the build
#    folder (the work tree and the repository are left as they are) and both
#    trees are built as quick Release benchmark builds (no tests), each in its
#    own folder; the work tree's is build/bench-quick, as scripts/bench.sh's.
#  - The benchmarks FILTER picks (a regular expression of benchmark names, as
#    OSTREL_BENCH_FILTER; all by default) run in one Wine session of the
#    script's own, round after round (OSTREL_COMPARE_ROUNDS, 3 at least and by
#    default), each executable REV's first and then the tree's, one right after
#    the other. Only executables with a benchmark FILTER picks are run.
#    EXECUTABLES, a regular expression of executable names
#    ("splitter_explorerbar", "skin_load|controls"; default OSTREL_BENCH),
#    limits what is built and run, which makes a run short.
#  - Printed per benchmark: the median over the rounds of each tree's time and
#    the ratio tree/REV; each tree's ratio to its own group's baseline of the
#    same run (the median over the rounds); the ratio of the minima; each
#    round's time; and each counter (tick_p95_ms ...), median over the rounds,
#    side by side with its ratio. The machine's load is printed before and
#    after, and the reports are kept in build/bench-compare/.
# OSTREL_COMPARE_KEEP=1 keeps REV's folder (build/compare.*) for a look after.
# The build uses a compiler cache only where the caller set one
# (CMAKE_C_COMPILER_LAUNCHER, CMAKE_CXX_COMPILER_LAUNCHER and ccache's own
# variables in the environment).
source "$(dirname "${BASH_SOURCE[0]}")/bench_common.sh"

usage() { log "usage: scripts/bench-compare.sh REV [FILTER] [EXECUTABLES] (the script's opening comment says more)"; exit 2; }
[ $# -ge 1 ] && [ $# -le 3 ] || usage
REV=$1
FILTER=${2:-${OSTREL_BENCH_FILTER:-.}}
EXES=${3:-${OSTREL_BENCH:-.}}
ROUNDS=${OSTREL_COMPARE_ROUNDS:-3}
[[ "$ROUNDS" =~ ^[0-9]+$ ]] && [ "$ROUNDS" -ge 3 ] || { log "OSTREL_COMPARE_ROUNDS must be 3 or more"; exit 2; }
SHA=$(git -C "$OSTREL_ROOT" rev-parse --verify --quiet "$REV^{commit}") || { log "$REV is not a commit here"; exit 2; }
LABEL=$(git -C "$OSTREL_ROOT" rev-parse --short "$SHA")
TREE_AT=$(git -C "$OSTREL_ROOT" rev-parse --short HEAD)
[ -z "$(git -C "$OSTREL_ROOT" status --porcelain --untracked-files=no)" ] || TREE_AT+=" with uncommitted changes"

# The benchmark executables a tree has that EXECUTABLES picks.
executables_of() {  # executables_of SOURCE
  local f
  for f in "$1"/bench/*_bench.cpp; do
    [ -e "$f" ] || continue
    f=$(basename "$f" .cpp)
    if grep -Eq -- "$EXES" <<<"$f"; then echo "$f"; fi
  done
}

ensure_apt_packages
DEPS=$(bash "$OSTREL_ROOT/scripts/build-deps.sh")
mkdir -p "$OSTREL_BUILD"
WORK=$(mktemp -d "$OSTREL_BUILD/compare.XXXXXX")
RESULTS=$OSTREL_BUILD/bench-compare
cleanup() {
  stop_wine_session
  if [ "${OSTREL_COMPARE_KEEP:-0}" = 1 ]; then log "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# REV's tree lies in the same place relative to its build folder as the work
# tree does to its own, so that a compiler cache finds the objects they share.
REV_SRC=$WORK/src
mkdir -p "$REV_SRC"
git -C "$OSTREL_ROOT" archive --format=tar "$SHA" | tar -x -C "$REV_SRC"
declare -A DIR=([a]=$REV_SRC/build/bench-quick [b]=$OSTREL_BUILD/bench-quick)
mapfile -t EXES_A < <(executables_of "$REV_SRC")
mapfile -t EXES_B < <(executables_of "$OSTREL_ROOT")
ALL=$(printf '%s\n' "${EXES_A[@]}" "${EXES_B[@]}" | sed '/^$/d' | sort -u)
[ -n "$ALL" ] || { log "no benchmark executable matches '$EXES'"; exit 2; }
log "building $LABEL's benchmarks: ${EXES_A[*]}"
# The build's output goes with the log, to standard error: standard output is the comparison.
[ ${#EXES_A[@]} -eq 0 ] || build_benchmarks "$DEPS" "$REV_SRC" "${DIR[a]}" OFF "${EXES_A[@]}" >&2
log "building this tree's benchmarks: ${EXES_B[*]}"
[ ${#EXES_B[@]} -eq 0 ] || build_benchmarks "$DEPS" "$OSTREL_ROOT" "${DIR[b]}" OFF "${EXES_B[@]}" >&2

start_bench_session ""
rm -rf "$RESULTS"
mkdir -p "$RESULTS"

# Only what FILTER picks in either tree runs.
RUN=()
for exe in $ALL; do
  picked=""
  for t in a b; do
    [ -e "${DIR[$t]}/bench/$exe.exe" ] && picked+=$(list_benchmarks "${DIR[$t]}/bench/$exe.exe" "$FILTER")
  done
  if [ -n "$picked" ]; then RUN+=("$exe"); else log "$exe: nothing matches '$FILTER'"; fi
done
[ ${#RUN[@]} -gt 0 ] || { log "no benchmark matches '$FILTER'"; exit 2; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
LOAD_BEFORE=$(load)
log "A = $LABEL, B = this tree ($TREE_AT); $ROUNDS rounds of ${RUN[*]}; load $LOAD_BEFORE"
for round in $(seq "$ROUNDS"); do
  log "round $round of $ROUNDS (load $(load))"
  for exe in "${RUN[@]}"; do
    for t in a b; do
      [ -e "${DIR[$t]}/bench/$exe.exe" ] || continue
      run_benchmark "${DIR[$t]}/bench/$exe.exe" "$RESULTS/$exe.$round.$t.json" "$FILTER" ||
        log "$exe failed in round $round (tree ${t^^})"
    done
  done
done
LOAD_AFTER=$(load)

NAMED=$LABEL
[ "$REV" = "$LABEL" ] || NAMED+=" ($REV)"
echo "A = $NAMED, B = this tree ($TREE_AT); $ROUNDS rounds, each A then B in one Wine session"
echo "load average (1, 5, 15 minutes) before: $LOAD_BEFORE, after: $LOAD_AFTER; $(nproc) cores"
for exe in "${RUN[@]}"; do
  echo "== $exe"
  reports=()
  for round in $(seq "$ROUNDS"); do reports+=("$RESULTS/$exe.$round.a.json" "$RESULTS/$exe.$round.b.json"); done
  python3 "$BENCH_REPORT" compare "$LABEL" tree "${reports[@]}"
done
