#!/usr/bin/env bash
# Builds the demonstration program and runs it under Wine. With a display
# ($DISPLAY set) it opens there; without one it runs under Xvfb, waits for the
# main window, saves a screenshot, prints its path and closes the program.
# Installs what it needs on a fresh Debian machine. OSTREL_SCREENSHOT sets the path.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
TITLE="Ostrel V2 Diverted Rendering Example 2"
SHOT=${OSTREL_SCREENSHOT:-$OSTREL_BUILD/demo-screenshot.png}

ensure_apt_packages
DEPS=$(bash "$OSTREL_ROOT/scripts/build-deps.sh")
configure_win_build "$DEPS" "$OSTREL_BUILD/win"
cmake --build "$OSTREL_BUILD/win" -j"$JOBS" --target ostrel_demo
ensure_wine_prefix "$OSTREL_WINEPREFIX" default
EXE="$OSTREL_BUILD/win/demo/OstrelDemo.exe"

if [ -n "${DISPLAY:-}" ]; then
  exec env WINEPREFIX="$OSTREL_WINEPREFIX" "$WINE" "$EXE"
fi

start_xvfb
trap 'kill $pid 2>/dev/null; WINEPREFIX=$OSTREL_WINEPREFIX wineserver -k 2>/dev/null; stop_wine_session' EXIT
WINEPREFIX=$OSTREL_WINEPREFIX "$WINE" "$EXE" </dev/null >"$OSTREL_BUILD/demo.log" 2>&1 &
pid=$!
for _ in $(seq 300); do
  xwininfo -root -tree 2>/dev/null | grep -qF "\"$TITLE\"" && break
  kill -0 $pid 2>/dev/null || { log "the program ended early:"; cat "$OSTREL_BUILD/demo.log" >&2; exit 1; }
  sleep 0.1
done
xwininfo -root -tree | grep -qF "\"$TITLE\"" || { log "no window titled \"$TITLE\" appeared"; exit 1; }
sleep 2   # let the first paints and animations settle
mkdir -p "$(dirname "$SHOT")"
import -window root "$SHOT"
echo "screenshot: $SHOT"
