#!/usr/bin/env bash
# Builds everything and runs every test: the Win32 tests under Wine (one Xvfb,
# one persistent wineserver per prefix), the Win32-free units natively under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target on its
# corpus and then for a short bounded time from a fixed seed, and the
# install/find_package consumer check of both forms of the library (the DLL
# and the static library), each consumer run under Wine,
# the example program built against each and driven with real input, the
# check that no folder includes or links to a folder it may not use, the
# sources' format (.clang-format) and a static analysis of the toolkit (cppcheck).
# Installs what it needs on a fresh Debian machine (apt packages, dependency
# cache, Wine prefixes), and checks that the run wrote nothing into the work
# tree. Environment: OSTREL_CACHE, OSTREL_BUILD, JOBS, FUZZ_SECONDS (per
# target, default 10), FUZZ_SEED (default 1), OSTREL_SKIP_NATIVE=1,
# OSTREL_SKIP_FUZZ=1, OSTREL_TEST_REGEX (run only the CTest entries that
# match, Wine and native).
#
# The work that needs the dependency cache (the Windows build) runs in the
# background while the work that does not (format, static analysis, Wine
# prefixes, the native and fuzz builds) runs beside it; the Windows tests,
# the native tests and the fuzzing run beside the Windows tests, and the
# packages follow. Each step's start
# is logged with the seconds since the run began; the closing lines say how
# long each part took.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
FUZZ_SECONDS=${FUZZ_SECONDS:-10}
status=0
summary=()
passed=0 failed=0
count_ctest() {  # count_ctest LOG: adds ctest's totals from its summary line
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1) || return 0
  local f t
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t - f)); failed=$((failed + f))
}

# Steps: each start is logged with the time since the run began, and each
# part's length is kept for the closing lines.
parts=()
step() {  # step MESSAGE
  log "[$(printf '%4d' "$SECONDS") s] $*"
}
part_start=0
part() {  # part NAME: the part that began at the last call ends now
  parts+=("$(printf '%-44s %5d s' "$1" $((SECONDS - part_start)))")
  part_start=$SECONDS
}

# What git sees in the work tree before the run (compared at its end).
tree_before=$(git -C "$OSTREL_ROOT" status --porcelain --untracked-files=all 2>/dev/null || true)

step "packages"
ensure_apt_packages
part "packages"

# ---- Dependencies and the Windows build, in the background -----------------
# One build makes the DLL: its objects, compiled once, also make the static
# archive that the tests, the demonstration program and the benchmarks link,
# and the installable static library (the install component "static"). Its
# output goes to a log, shown whole once it has ended.
mkdir -p "$OSTREL_BUILD"
win_log=$OSTREL_BUILD/win-build.log
step "dependencies and the Windows build, in the background"
(
  set -e
  start=$SECONDS
  DEPS=$(bash "$OSTREL_ROOT/scripts/build-deps.sh" --without-benchmark)
  echo "dependencies: $((SECONDS - start)) s"
  start=$SECONDS
  configure_win_build "$DEPS" "$OSTREL_BUILD/win" -DOSTREL_SHARED=ON
  cmake --build "$OSTREL_BUILD/win" -j"$JOBS"
  echo "Windows build: $((SECONDS - start)) s"
) </dev/null >"$win_log" 2>&1 &
win_pid=$!
trap 'kill "$win_pid" 2>/dev/null || true' EXIT

# ---- House style: every C and C++ source as .clang-format states it -----------
# A source that differs fails the run; `clang-format -i FILE` puts it right.
step "checking the sources' format"
if (cd "$OSTREL_ROOT" && find . \( -name 'build*' -o -name '.*' ! -name . \) -prune -o \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | xargs -0 clang-format --dry-run --Werror); then
  summary+=("source format: as .clang-format states"); passed=$((passed + 1))
else
  status=1; failed=$((failed + 1)); summary+=("source format: FAILED (files above differ from .clang-format)")
fi

# ---- Static analysis: cppcheck over the toolkit's sources ---------------------
# Warnings, portability and performance findings; any finding fails the run. A
# false positive is suppressed where it is found, with its reason on the line
# (cppcheck-suppress). The build folder keeps the results of unchanged files.
step "static analysis of the toolkit"
mkdir -p "$OSTREL_BUILD/cppcheck"
if (cd "$OSTREL_ROOT" && cppcheck --quiet --error-exitcode=1 --inline-suppr --platform=win64 --std=c++17 \
      --language=c++ --enable=warning,portability,performance -j"$JOBS" --cppcheck-build-dir="$OSTREL_BUILD/cppcheck" \
      -D_WIN32 -DUNICODE -D_UNICODE -I. -Iinclude/ostrel core skin render controls barhost menus toolbars rebars graph runtime); then
  summary+=("static analysis: no finding"); passed=$((passed + 1))
else
  status=1; failed=$((failed + 1)); summary+=("static analysis: FAILED (findings above)")
fi

# ---- The dependency build: two callers at once build once -----------------------
# build-deps.sh's own check, on a scratch cache with a stand-in build (seconds).
step "the dependency build's lock"
if bash "$OSTREL_ROOT/scripts/build-deps.sh" --self-test; then
  summary+=("dependency build: callers at once build once"); passed=$((passed + 1))
else
  status=1; failed=$((failed + 1)); summary+=("dependency build: FAILED (self-test above)")
fi

step "the Wine prefixes"
ensure_wine_prefix "$OSTREL_WINEPREFIX" default
ensure_wine_prefix "$OSTREL_WINEPREFIX_CLASSIC" classic

# ---- Native build of the Win32-free code, under the sanitizers --------------
# Its tests run beside the Windows tests, once the Windows build is done: one
# of them reads the Windows test programs. clang, as the fuzz targets: the sanitizers' instrumentation of the
# tests takes it half the time GCC takes (GCC still builds all of this code,
# with the same warnings, for Windows).
native_built=0
if [ "${OSTREL_SKIP_NATIVE:-0}" != 1 ]; then
  step "native build with sanitizers"
  if CC=clang CXX=clang++ cmake -S "$OSTREL_ROOT" -B "$OSTREL_BUILD/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null &&
     cmake --build "$OSTREL_BUILD/native" -j"$JOBS"; then
    native_built=1
  fi
fi
fuzz_built=0
if [ "${OSTREL_SKIP_FUZZ:-0}" != 1 ] && ls "$OSTREL_ROOT"/tests/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  step "fuzz build"
  bash "$OSTREL_ROOT/scripts/fuzz.sh" --build && fuzz_built=1
fi
part "format, analysis, prefixes, native and fuzz builds"

step "waiting for the Windows build"
win_status=0
wait "$win_pid" || win_status=$?
trap - EXIT
cat "$win_log"
part "then the rest of the Windows build"
if [ $win_status != 0 ]; then
  log "the dependencies or the Windows build failed (above); nothing more can run"
  printf 'ostrel: %d passed, %d failed\n' "$passed" "$((failed + 1))"
  exit 1
fi

# ---- Folder layers: no folder includes or links to a folder it may not use -----
# (but through its one named seam); the check first shows it refuses planted faults.
step "checking the folder layers"
if bash "$OSTREL_ROOT/scripts/check_layers.sh" --self-test &&
   bash "$OSTREL_ROOT/scripts/check_layers.sh" "$OSTREL_BUILD/win/CMakeFiles/ostrel_objects.dir"; then
  summary+=("folder layers: no forbidden include or reference"); passed=$((passed + 1))
else
  status=1; failed=$((failed + 1)); summary+=("folder layers: FAILED (forbidden include or reference above)")
fi
part "folder layers"

# ---- Windows tests under Wine ----------------------------------------------------
start_xvfb
trap stop_wine_session EXIT
start_wine_session "$OSTREL_BUILD/win/tests/ostrel_keepalive.exe" \
  "$OSTREL_WINEPREFIX" "$TEST_WINEPREFIX" "$OSTREL_WINEPREFIX_CLASSIC" "$TEST_WINEPREFIX_CLASSIC"
claim_test_slots

ctest_filter=(); [ -n "${OSTREL_TEST_REGEX:-}" ] && ctest_filter=(-R "$OSTREL_TEST_REGEX")
# ---- Native tests and fuzz targets, beside the Windows tests -----------------
# They need neither Wine nor the display, and the Windows test programs one
# native test reads are built by now, so they run while the Windows tests run
# (which wait on the display much of the time). Their output goes to a log,
# shown whole once the Windows tests and the packages are done; the results
# are taken from their own logs then.
nf_log=$OSTREL_BUILD/native-and-fuzz.log
rm -f "$OSTREL_BUILD/native/ctest.status" "$OSTREL_BUILD/fuzz/ctest.status"
(
  if [ "${OSTREL_SKIP_NATIVE:-0}" != 1 ] && [ $native_built = 1 ]; then
    start=$SECONDS
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    rc=0
    (cd "$OSTREL_BUILD/native" && ctest --output-on-failure -j"$JOBS" "${ctest_filter[@]}") \
      >"$OSTREL_BUILD/native/ctest.log" 2>&1 || rc=$?
    cat "$OSTREL_BUILD/native/ctest.log"
    echo $rc >"$OSTREL_BUILD/native/ctest.status"
    echo "native tests: $((SECONDS - start)) s"
  fi
  # scripts/fuzz.sh --ci: the corpus replayed, then a bounded run from a fixed
  # seed; the long random-seed runs are scripts/soak.sh's.
  if [ "${OSTREL_SKIP_FUZZ:-0}" != 1 ] && [ $fuzz_built = 1 ]; then
    start=$SECONDS
    mkdir -p "$OSTREL_BUILD/fuzz"
    rc=0
    FUZZ_SECONDS=$FUZZ_SECONDS bash "$OSTREL_ROOT/scripts/fuzz.sh" --ci >"$OSTREL_BUILD/fuzz/summary.log" 2>&1 || rc=$?
    cat "$OSTREL_BUILD/fuzz/summary.log"
    echo $rc >"$OSTREL_BUILD/fuzz/ctest.status"
    echo "fuzz targets: $((SECONDS - start)) s"
  fi
) </dev/null >"$nf_log" 2>&1 &
nf_pid=$!

step "running the Windows tests under Wine"
# Every test process returns from main; one that stalls in its end fails by
# time-out, and no entry is run a second time.
if ! (cd "$OSTREL_BUILD/win" && ctest --output-on-failure -j"$JOBS" "${ctest_filter[@]}" </dev/null) | tee "$OSTREL_BUILD/win/ctest.log"; then
  status=1; summary+=("Windows tests: FAILED")
else
  summary+=("Windows tests: passed")
fi
count_ctest "$OSTREL_BUILD/win/ctest.log"
part "Windows tests"

# ---- The installed package, found from other MinGW projects and run -----------
# Both packages installed from the one build (the DLL with its import library;
# the static library with its dependency archives), stripped as a release is, and found
# as an application finds it (CMAKE_PREFIX_PATH). The consumer checks the
# answers of a few public functions; the example program (examples/, built
# as a release) is driven with real input by the example driver, which checks
# the commands it logs, a few screen pixels and its exit code.
example_status() {  # example_status KIND: builds and drives the example against one package
  local kind=$1 prefix=$OSTREL_BUILD/install-$1 dir=$OSTREL_BUILD/example-$1
  cmake -S "$OSTREL_ROOT/examples" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$OSTREL_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null &&
    cmake --build "$dir" >/dev/null || { log "example ($kind): the build failed"; return 1; }
  local exe=$dir/OstrelExample.exe size
  size=$(stat -c %s "$exe")
  # A release program links the toolkit without its debugging information.
  if [ "$kind" = static ] && [ "$size" -gt $((8 * 1024 * 1024)) ]; then
    log "example ($kind): the release program is $size bytes"; return 1
  fi
  if ! WINEPREFIX=$TEST_WINEPREFIX timeout 300 "$WINE" "$OSTREL_BUILD/win/tests/ostrel_example_driver.exe" \
       "$(winepath_of "$exe")" "$(winepath_of "$dir/commands.log")" </dev/null 2>/dev/null | tee "$dir/driver.log"; then
    import -window root "$dir/failure.png" 2>/dev/null || true
    log "example ($kind): the run failed (its log: $dir/commands.log, the screen: $dir/failure.png)"
    return 1
  fi
}

for kind in dll static; do
  component=(); [ $kind = static ] && component=(--component static)
  step "install and find_package(Ostrel), $kind"
  rm -rf "$OSTREL_BUILD/install-$kind" "$OSTREL_BUILD/consumer-$kind"
  cmake --install "$OSTREL_BUILD/win" "${component[@]}" --prefix "$OSTREL_BUILD/install-$kind" --strip >/dev/null
  if cmake -S "$OSTREL_ROOT/tests/consumer" -B "$OSTREL_BUILD/consumer-$kind" -G Ninja \
       -DCMAKE_TOOLCHAIN_FILE="$OSTREL_ROOT/cmake/mingw-w64-x86_64.cmake" \
       -DCMAKE_PREFIX_PATH="$OSTREL_BUILD/install-$kind" >/dev/null &&
     cmake --build "$OSTREL_BUILD/consumer-$kind" >/dev/null &&
     (cd "$OSTREL_BUILD/consumer-$kind" && WINEPREFIX=$TEST_WINEPREFIX timeout 120 "$WINE" consumer.exe </dev/null); then
    summary+=("consumer project ($kind): built and ran"); passed=$((passed + 1))
  else
    status=1; summary+=("consumer project ($kind): FAILED"); failed=$((failed + 1))
  fi
  step "the example program, $kind"
  if example_status $kind; then
    summary+=("example program ($kind): built and driven"); passed=$((passed + 1))
  else
    status=1; summary+=("example program ($kind): FAILED"); failed=$((failed + 1))
  fi
done
stop_wine_session
trap - EXIT
part "packages installed, consumers and example"

# ---- The demonstration program imports Windows system DLLs only ------------------
system_dlls='^(kernel32|user32|gdi32|comctl32|msvcrt|advapi32|ole32|oleaut32|shell32|shlwapi|comdlg32|winspool\.drv|winmm|bcrypt|msimg32|ntdll|uxtheme|dwmapi|gdiplus|version|imm32|rpcrt4|ws2_32|crypt32|api-ms-win-[a-z0-9-]+)(\.dll)?$'
foreign=$(x86_64-w64-mingw32-objdump -p "$OSTREL_BUILD/win/demo/OstrelDemo.exe" | awk '/DLL Name:/{print tolower($3)}' | grep -v -E "$system_dlls" || true)
if [ -z "$foreign" ]; then
  summary+=("demonstration program imports: system DLLs only"); passed=$((passed + 1))
else
  status=1; failed=$((failed + 1)); summary+=("demonstration program imports non-system DLLs: $foreign")
fi

# ---- The native tests and the fuzz targets: their results --------------------
step "waiting for the native tests and the fuzz targets"
wait "$nf_pid" || true
cat "$nf_log"
if [ "${OSTREL_SKIP_NATIVE:-0}" != 1 ]; then
  if [ $native_built = 1 ] && [ "$(cat "$OSTREL_BUILD/native/ctest.status" 2>/dev/null)" = 0 ]; then
    summary+=("native sanitizer tests: passed")
  else
    status=1; summary+=("native sanitizer tests: FAILED")
    [ $native_built = 1 ] || { summary+=("native build: FAILED (above)"); failed=$((failed + 1)); }
  fi
  [ $native_built = 1 ] && count_ctest "$OSTREL_BUILD/native/ctest.log"
fi
if [ "${OSTREL_SKIP_FUZZ:-0}" != 1 ] && ls "$OSTREL_ROOT"/tests/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  if [ $fuzz_built = 1 ] && [ "$(cat "$OSTREL_BUILD/fuzz/ctest.status" 2>/dev/null)" = 0 ]; then
    summary+=("fuzz targets: clean")
  else
    status=1; summary+=("fuzz targets: FAILED (findings under $OSTREL_BUILD/fuzz/findings/ci)")
  fi
  line=$(grep -E '^fuzz: [0-9]+ clean, [0-9]+ failed$' "$OSTREL_BUILD/fuzz/summary.log" 2>/dev/null | tail -1) || true
  if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/^fuzz: ([0-9]+) clean.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")))
  else
    failed=$((failed + 1))  # the fuzz build itself failed
  fi
fi
part "native tests and fuzz, what was left"

# ---- Nothing a test or fuzzer writes lands in the work tree -------------------
# (the build folder is ignored): files that appeared or changed since the run
# began fail it.
if git -C "$OSTREL_ROOT" rev-parse --git-dir >/dev/null 2>&1; then
  tree_after=$(git -C "$OSTREL_ROOT" status --porcelain --untracked-files=all 2>/dev/null || true)
  new_files=$(comm -13 <(sort <<<"$tree_before") <(sort <<<"$tree_after"))
  if [ -z "$new_files" ]; then
    summary+=("work tree: nothing written into it"); passed=$((passed + 1))
  else
    status=1; failed=$((failed + 1)); summary+=("work tree: the run wrote into it:" "$new_files")
  fi
fi

part "the rest"
printf '\nWhere the time went (JOBS=%s, %s processors):\n' "$JOBS" "$(nproc)"
for p in "${parts[@]}"; do printf '  %s\n' "$p"; done
grep -E '^(dependencies|Windows build): [0-9]+ s$' "$win_log" | sed 's/^/    in the background: /' || true
grep -E '^(native tests|fuzz targets): [0-9]+ s$' "$nf_log" 2>/dev/null | sed 's/^/    beside the Windows tests: /' || true
printf '\n'
for s in "${summary[@]}"; do printf '  %s\n' "$s"; done
# Test executables, fuzz targets and the consumer build, as one closing line.
printf 'ostrel: %d passed, %d failed\n' "$passed" "$failed"
exit $status
