# Shared settings for the project's scripts: where the caches live and how
# Wine is run. Sourced, never executed.
set -euo pipefail

OSTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OSTREL_CACHE=${OSTREL_CACHE:-$HOME/.cache/ostrel}
OSTREL_BUILD=${OSTREL_BUILD:-$OSTREL_ROOT/build}
JOBS=${JOBS:-$(nproc)}

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export WINEARCH=win64

APT_PACKAGES="g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine xvfb xauth
  libz-mingw-w64-dev cmake ninja-build fonts-wine imagemagick x11-apps nasm
  clang libclang-rt-14-dev libexpat1-dev libarchive-dev libcapstone-dev dpkg-dev
  libgtest-dev libgmock-dev googletest x11-utils cppcheck clang-format xdotool"

log() { printf '== %s\n' "$*" >&2; }

ensure_apt_packages() {
  local missing=()
  for p in $APT_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# ---- Wine ------------------------------------------------------------------
# Prefixes live in the cache and are made once: a template from wineboot, then
# copies of it. "default" keeps Wine's own visual style; "classic" turns visual
# styles off so that the classic drawing paths can be tested too.
OSTREL_WINEPREFIX=${OSTREL_WINEPREFIX:-$OSTREL_CACHE/wine-default}
OSTREL_WINEPREFIX_CLASSIC=${OSTREL_WINEPREFIX_CLASSIC:-$OSTREL_CACHE/wine-classic}
WINE=$(command -v wine64 || command -v wine || echo wine)

wine_in() {  # wine_in PREFIX args...: a quiet Wine command that holds no pipe open
  local p=$1; shift
  WINEPREFIX=$p "$WINE" "$@" </dev/null >/dev/null 2>&1
}

winepath_of() {  # winepath_of PATH: the Windows name of an absolute path (drive Z: is /)
  printf 'Z:%s' "${1//\//\\}"
}

make_wine_template() {
  local t=$OSTREL_CACHE/wine-template
  [ -f "$t/.complete" ] && return 0
  log "creating the Wine prefix template (once)"
  rm -rf "$t"
  WINEPREFIX=$t wineboot -i </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$t wineserver -w
  # No window manager under Xvfb: unmanaged windows, or each hide stalls.
  wine_in "$t" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  mkdir -p "$t/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$t/drive_c/windows/Fonts/" 2>/dev/null || true
  WINEPREFIX=$t wineserver -w
  touch "$t/.complete"
}

ensure_wine_prefix() {  # ensure_wine_prefix PREFIX [classic]
  local p=$1 kind=${2:-default}
  if [ -f "$p/.complete" ]; then
    # Wine brings a prefix up to date at its first use after an upgrade of
    # Wine. Shared prefixes are only copied from, never used: update here.
    local inf=/usr/share/wine/wine.inf
    local stamp
    stamp=$(tr -d '[:space:]' <"$p/.update-timestamp" 2>/dev/null || true)  # Wine ends it with CR LF
    if [ -f "$inf" ] && [ "$stamp" != disable ] && [ "$stamp" != "$(stat -c %Y "$inf")" ]; then
      log "updating the Wine prefix $p"
      wine_in "$p" wineboot -u
      WINEPREFIX=$p wineserver -w
    fi
    return 0
  fi
  make_wine_template
  rm -rf "$p"
  cp -a "$OSTREL_CACHE/wine-template" "$p"
  if [ "$kind" = classic ]; then
    wine_in "$p" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive /d 0 /f
    WINEPREFIX=$p wineserver -w
  fi
  touch "$p/.complete"
}

XVFB_PID=""
# Xvfb chooses its display number itself (-displayfd) and takes the number's
# lock as it starts: a number looked up here first could be taken by another
# script starting beside this one, and two runs would then share one screen
# and one pointer, each moving the other's.
start_xvfb() {  # sets DISPLAY to a fresh Xvfb unless OSTREL_USE_DISPLAY=1; screen OSTREL_XVFB_SCREEN
  if [ "${OSTREL_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
  local number_file n=""
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${OSTREL_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  # It writes the number, ended by a line break, once it takes connections.
  for _ in $(seq 300); do
    if [ "$(wc -l <"$number_file")" -ge 1 ]; then n=$(tr -dc 0-9 <"$number_file"); break; fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -n "$n" ]; then
    export DISPLAY=:$n
    # A desktop session gives its screen a resource database at login (xrdb).
    # Without one, Xlib looks for ~/.Xdefaults and the host's defaults file
    # again at every XGetDefault, which Wine calls for its font settings
    # whenever a DC selects a font or a bitmap: three system calls each that a
    # user's desktop does not pay and that would weigh in every paint measured
    # here. An empty defaults file of the environment's own gives Xlib a
    # database to keep.
    export XENVIRONMENT=${XENVIRONMENT:-/dev/null}
    return 0
  fi
  kill "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  log "could not start Xvfb"; return 1
}

# ---- Wine sessions -----------------------------------------------------------
# A script runs its Wine programs in a session of its own, so that ending its
# session ends nothing of another script running beside it (a demonstration
# beside a test run, say). A session's prefixes are private: each is made from
# a shared prefix above, its registry copied and drive C shared through a link
# (about 2 MB, no time), and served by a wineserver of its own that the
# session starts and ends. No script runs a program in a shared prefix.
#
# The test session's prefixes lie at fixed places in the build folder, where
# the CTest entries name them (configure_win_build): one test run per build
# folder at a time. The other scripts make theirs in a folder of their own per
# run (new_session_folder), removed when the session ends.
TEST_WINEPREFIX=$OSTREL_BUILD/wine/test-default
TEST_WINEPREFIX_CLASSIC=$OSTREL_BUILD/wine/test-classic

make_session_prefix() {  # make_session_prefix SHARED PRIVATE
  local shared=$1 private=$2
  # A server left by an earlier run of the same session that was killed.
  if [ -e "$private/system.reg" ]; then WINEPREFIX=$private wineserver -k 2>/dev/null || true; fi
  rm -rf "$private"
  mkdir -p "$private/dosdevices"
  cp "$shared"/*.reg "$shared/.update-timestamp" "$private/"
  ln -s "$shared/drive_c" "$private/drive_c"
  ln -s ../drive_c "$private/dosdevices/c:"
  ln -s / "$private/dosdevices/z:"
  # A Temp folder of its own: drive C is shared, the tests name their folders
  # in Temp by process id, and every wineserver counts process ids afresh, so
  # two sessions running at once would otherwise write into one folder.
  mkdir -p "$private/temp"
  local temp
  temp=$(cd "$private/temp" && pwd)
  TEMP_FOLDER="Z:${temp//\//\\\\}" awk '/^"(TEMP|TMP)"=/ { sub(/=.*/, ""); print $0 "=\"" ENVIRON["TEMP_FOLDER"] "\""; next } { print }' \
    "$shared/user.reg" >"$private/user.reg"
}

SESSION_FOLDERS=()
new_session_folder() {  # new_session_folder VARIABLE: a fresh folder for this run's private prefixes
  mkdir -p "$OSTREL_BUILD/wine"
  local folder
  folder=$(mktemp -d "$OSTREL_BUILD/wine/session.XXXXXX")
  SESSION_FOLDERS+=("$folder")
  printf -v "$1" '%s' "$folder"
}

# One persistent wineserver per private prefix for the whole session; Wine's
# services are started with stdio on /dev/null so that they never hold a
# test's pipe open, and one small process (when given) keeps Wine's desktop
# alive between the session's programs.
#
# The desktop itself is started by the session's first program that makes a
# window, and keeps that program's standard error for its life: the
# keepalive, its output on /dev/null, makes it, and the session waits until
# it has (tests/support/keepalive.cpp). Otherwise the first test could start
# it, and CTest would wait for that test's output pipe until the session ends.
keepalive_ready() {  # keepalive_ready PREFIX: the file the keepalive makes there once on the desktop
  printf '%s/keepalive.ready' "$1"
}

wait_for_keepalive() {  # wait_for_keepalive PREFIX: waits (60 s at most) until the keepalive is on the desktop
  local ready
  ready=$(keepalive_ready "$1")
  for _ in $(seq 600); do
    [ -e "$ready" ] && return 0
    sleep 0.1
  done
  log "the keepalive of $1 did not reach the desktop"
}

SESSION_PREFIXES=()
KEEPALIVE_PIDS=()
start_wine_session() {  # start_wine_session KEEPALIVE_EXE|"" SHARED PRIVATE [SHARED PRIVATE ...]
  local exe=$1; shift
  while [ $# -ge 2 ]; do
    local shared=$1 p=$2; shift 2
    make_session_prefix "$shared" "$p"
    SESSION_PREFIXES+=("$p")
    WINEPREFIX=$p wineserver -p
    wine_in "$p" cmd /c exit
    if [ -n "$exe" ]; then
      ( WINEPREFIX=$p exec "$WINE" "$exe" "$(winepath_of "$(keepalive_ready "$p")")" </dev/null >/dev/null 2>&1 ) &
      KEEPALIVE_PIDS+=($!)
      wait_for_keepalive "$p"
    fi
  done
}

# ---- Display slots for the tests that give input ------------------------------
# A test that moves the pointer, types or takes the foreground runs on a
# display of its own (tests/support/own_session.sh): one of the slots under
# TEST_SLOTS, each an Xvfb with a private prefix of each kind beside it,
# served by wineservers of their own. A test takes a free slot for its run
# (a lock), makes what the slot lacks, and leaves it running for the next
# test; the script that runs the tests owns the slots (claim_test_slots) and
# its stop_wine_session ends them. Without an owner running, each such test
# makes a session of its own and ends it after itself.
TEST_SLOTS=$OSTREL_BUILD/wine/slots

claim_test_slots() {  # the slots' owner is this script: ended with its session
  stop_test_slots
  mkdir -p "$TEST_SLOTS"
  echo $$ >"$TEST_SLOTS/owner"
}

stop_test_slots() {  # ends every slot's servers (their programs with them) and its Xvfb
  local slot p pid
  for slot in "$TEST_SLOTS"/*/; do
    [ -d "$slot" ] || continue
    for p in "$slot"test-*/; do
      [ -e "$p/system.reg" ] || continue
      WINEPREFIX=${p%/} wineserver -k 2>/dev/null || true
      WINEPREFIX=${p%/} wineserver -w 2>/dev/null || true
    done
    pid=$(cat "$slot/xvfb.pid" 2>/dev/null || true)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$TEST_SLOTS"
}

# Ends the servers this session started, and with them every program still
# running in its prefixes; then the Xvfb it started and its session folders,
# and the display slots when this script owns them.
stop_wine_session() {
  local p
  if [ "$(cat "$TEST_SLOTS/owner" 2>/dev/null || true)" = "$$" ]; then stop_test_slots; fi
  for p in "${SESSION_PREFIXES[@]}"; do
    WINEPREFIX=$p wineserver -k 2>/dev/null || true
    WINEPREFIX=$p wineserver -w 2>/dev/null || true
  done
  SESSION_PREFIXES=()
  for p in "${KEEPALIVE_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  KEEPALIVE_PIDS=()
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  for p in "${SESSION_FOLDERS[@]}"; do rm -rf "$p"; done
  SESSION_FOLDERS=()
}

# SOURCE_DIR=... configures another checkout of the project (an older tree
# that a comparison builds) instead of this one.
configure_win_build() {  # configure_win_build DEPS_PREFIX BUILD_DIR [extra cmake args]
  local deps=$1 dir=$2 src=${SOURCE_DIR:-$OSTREL_ROOT}; shift 2
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" -DOSTREL_DEPS_PREFIX="$deps" \
    -DOSTREL_WINEPREFIX="$TEST_WINEPREFIX" -DOSTREL_WINEPREFIX_CLASSIC="$TEST_WINEPREFIX_CLASSIC" \
    "$@" >/dev/null
}
