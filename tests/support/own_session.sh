#!/usr/bin/env bash
# own_session.sh PROGRAM [ARGS...]: runs one Windows test program on an X
# display of its own, in a Wine session that no other test uses meanwhile.
#
# A test that moves the pointer, types or takes the foreground cannot share a
# display with any other test: a window another test shows takes the
# foreground, and two tests' pointers move each other. On the run's shared
# display such tests would have to run alone, one after the other, while
# every other test waits. Here each gets a display, and beside it a private
# prefix made from the same shared prefix as the run's (its registry copied,
# drive C shared through a link; common.sh) with a wineserver of its own, so
# these tests run beside each other and beside the rest. So does a test that
# stands in for something a session has once for all its programs
# (OSTREL_OWN_SESSION; tests/CMakeLists.txt).
#
# While the script that runs the tests owns the display slots (common.sh,
# claim_test_slots), a test takes a free slot, makes what it lacks (its Xvfb,
# the prefix of the wanted kind and its server) and leaves it running for the
# next test: one start of Wine's services per slot, not per test. Otherwise
# (ctest run by hand) the test makes a display and session of its own and
# ends them after itself.
#
# WINEPREFIX (set by the CTest entry) names the run's private prefix of the
# wanted kind (test-default, test-classic); the shared prefix behind it is the
# one its drive C links to. The program runs through run_program.sh: its exit
# code is the script's, and a failure says it.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
set +e
program=$1
shift
run_prefix=${WINEPREFIX:?own_session.sh: WINEPREFIX names the run prefix}
kind=$(basename "$run_prefix")
shared=$(dirname "$(readlink -f "$run_prefix/drive_c")")
keepalive=$(dirname "$program")/ostrel_keepalive.exe
slots=$(dirname "$run_prefix")/slots

# Starts a server for the prefix and Wine's services in it, then the
# keepalive, which makes the desktop before the test can (common.sh): all
# with output on /dev/null (none may hold CTest's pipe open) and without the
# slot's lock (descriptor 9), each left to run on its own.
start_prefix() {  # start_prefix PREFIX PERSISTENCE
  local prefix=$1 persistence=$2
  make_session_prefix "$shared" "$prefix" 9>&-
  WINEPREFIX=$prefix wineserver "-p$persistence" </dev/null >/dev/null 2>&1 9>&-
  wine_in "$prefix" cmd /c exit 9>&-
  if [ -f "$keepalive" ]; then
    (WINEPREFIX=$prefix "$WINE" "$keepalive" "$(winepath_of "$(keepalive_ready "$prefix")")" </dev/null >/dev/null 2>&1 9>&- &)
    wait_for_keepalive "$prefix"
  fi
}

# Starts an Xvfb that outlives this script (a CTest time-out ends this
# script's children, not the slot's display); prints its display number.
start_slot_xvfb() {  # start_slot_xvfb SLOT
  local slot=$1 n=""
  rm -f "$slot/display"
  (Xvfb -displayfd 3 -screen 0 "${OSTREL_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp \
     3>"$slot/display" </dev/null >/dev/null 2>&1 9>&- &
   echo $! >"$slot/xvfb.pid")
  for _ in $(seq 300); do
    if [ "$(wc -l <"$slot/display" 2>/dev/null || echo 0)" -ge 1 ]; then n=$(tr -dc 0-9 <"$slot/display"); break; fi
    sleep 0.1
  done
  [ -n "$n" ] && echo "$n"
}

owner=$(cat "$slots/owner" 2>/dev/null)
if [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null; then
  # A free slot: at most as many tests run at once as CTest's jobs.
  slot=""
  for i in $(seq 1 64); do
    mkdir -p "$slots/$i"
    exec 9>"$slots/$i/lock"
    if flock -n 9; then slot=$slots/$i; break; fi
    exec 9>&-
  done
  [ -n "$slot" ] || { echo "own_session.sh: no free display slot" >&2; exit 1; }
  pid=$(cat "$slot/xvfb.pid" 2>/dev/null)
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
    # A new slot, or one whose display was ended: its servers start afresh.
    for p in "$slot"/test-*; do
      [ -e "$p/system.reg" ] && WINEPREFIX=$p wineserver -k 2>/dev/null
      rm -rf "$p"
    done
    n=$(start_slot_xvfb "$slot") || { echo "own_session.sh: could not start Xvfb" >&2; exit 1; }
  fi
  export DISPLAY=:$(tr -dc 0-9 <"$slot/display")
  prefix=$slot/$kind
  [ -e "$prefix/.started" ] || { start_prefix "$prefix" "" && touch "$prefix/.started"; }
  WINEPREFIX=$prefix bash "$here/run_program.sh" "$WINE" "$program" "$@" </dev/null 9>&-
  exit $?
fi

# No owner: a display and a session for this program alone.
folder=$(mktemp -d "$run_prefix.own.XXXXXX")
prefix=$folder/$kind
end_session() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix wineserver -w 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$folder"
}
trap end_session EXIT
OSTREL_USE_DISPLAY=0 start_xvfb || exit 1
# The server outlives its last program by a few seconds only: should this
# script be killed (a CTest time-out), nothing of its session stays behind.
start_prefix "$prefix" 5
WINEPREFIX=$prefix bash "$here/run_program.sh" "$WINE" "$program" "$@" </dev/null
status=$?
exit $status
