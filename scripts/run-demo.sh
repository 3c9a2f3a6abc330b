#!/usr/bin/env bash
# Builds the demonstration program and runs it under Wine from its asset
# folder (the build copies the images and the Tenebrix skin next to it).
#
# With a display ($DISPLAY set) it opens there until you close it. Without
# one it runs under Xvfb: it waits for the main window, lets the animations
# run for two seconds, saves a screenshot of the window and prints its path,
# prints the frame rates of both animations over those two seconds, closes
# the program through its close event (WM_CLOSE, as the close box sends it)
# and checks that it exits with code 0.
#
# Installs what it needs on a fresh Debian machine. OSTREL_SCREENSHOT sets
# the screenshot's path.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
TITLE="Ostrel V2 Diverted Rendering Example 2"
SHOT=${OSTREL_SCREENSHOT:-$OSTREL_BUILD/demo-screenshot.png}
FRAMES=$OSTREL_BUILD/demo-frames.txt
RUN_SECONDS=2

ensure_apt_packages
DEPS=$(bash "$OSTREL_ROOT/scripts/build-deps.sh")
configure_win_build "$DEPS" "$OSTREL_BUILD/win"
cmake --build "$OSTREL_BUILD/win" -j"$JOBS" --target ostrel_demo
ensure_wine_prefix "$OSTREL_WINEPREFIX" default
DIR="$OSTREL_BUILD/win/demo"
EXE="$DIR/OstrelDemo.exe"

# The program runs in a Wine session of this run's own (a private prefix and
# its own wineserver, common.sh): ending it ends nothing of a test run or
# another demonstration going on beside it.
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; stop_wine_session' EXIT
new_session_folder SESSION
PREFIX=$SESSION/default

if [ -n "${DISPLAY:-}" ]; then
  start_wine_session "" "$OSTREL_WINEPREFIX" "$PREFIX"
  (cd "$DIR" && WINEPREFIX=$PREFIX "$WINE" "$EXE")
  exit
fi

now_ms() { date +%s%3N; }

start_xvfb
start_wine_session "" "$OSTREL_WINEPREFIX" "$PREFIX"
rm -f "$FRAMES"
(cd "$DIR" && OSTREL_DEMO_FRAMES="$FRAMES" WINEPREFIX=$PREFIX exec "$WINE" "$EXE") \
  </dev/null >"$OSTREL_BUILD/demo.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 600); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$TITLE\"" | awk '{print $1}' | head -1 || true)
  [ -n "$window" ] && break
  kill -0 $pid 2>/dev/null || { log "the program ended early:"; cat "$OSTREL_BUILD/demo.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { log "no window titled \"$TITLE\" appeared"; exit 1; }

# Frame counts come from the program's own log (every 100 ms); the rates are
# taken between the samples nearest the start and the end of the two seconds.
# The window exists (hidden) before the program has shown it: the two seconds
# start once both animations have rendered and painted a frame.
for _ in $(seq 600); do
  [ -s "$FRAMES" ] && tail -1 "$FRAMES" | awk '{exit !($2 > 0 && $3 > 0 && $4 > 0 && $5 > 0)}' && break
  sleep 0.1
done
t0=$(now_ms)
sleep "$RUN_SECONDS"
t1=$(now_ms)
mkdir -p "$(dirname "$SHOT")"
# The window's place on the screen, cut out of a picture of the whole screen.
geometry=$(xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
  /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{if (w > 1 && h > 1) printf "%dx%d+%d+%d", w, h, x, y}')
if [ -n "$geometry" ]; then
  import -window root -crop "$geometry" +repage "$SHOT"
else
  import -window root "$SHOT"
fi
echo "screenshot: $SHOT"
awk -v t0="$t0" -v t1="$t1" '
  function nearest(t,   i, best, d, bd) { bd = -1
    for (i = 1; i <= n; i++) { d = T[i] - t; if (d < 0) d = -d; if (bd < 0 || d < bd) { bd = d; best = i } }
    return best }
  { n++; T[n] = $1; SR[n] = $2; SP[n] = $3; PR[n] = $4; PP[n] = $5 }
  END {
    if (n < 2) { print "frame rates: no frame log"; exit 1 }
    a = nearest(t0); b = nearest(t1); s = (T[b] - T[a]) / 1000.0
    if (s <= 0) { print "frame rates: frame log too short"; exit 1 }
    printf "frame rates over %.2f s: square %.1f rendered, %.1f painted per second; ", s, (SR[b]-SR[a])/s, (SP[b]-SP[a])/s
    printf "stars %.1f rendered, %.1f painted per second\n", (PR[b]-PR[a])/s, (PP[b]-PP[a])/s
  }' "$FRAMES"

WINEPREFIX=$PREFIX "$WINE" "$OSTREL_BUILD/win/demo/OstrelCloseWindow.exe" "$TITLE" </dev/null >/dev/null 2>&1 ||
  { log "could not send the close event"; exit 1; }
code=""
for _ in $(seq 300); do
  kill -0 $pid 2>/dev/null || { wait $pid; code=$?; break; }
  sleep 0.1
done
pid_was=$pid; pid=""
[ -n "$code" ] || { kill $pid_was 2>/dev/null; log "the program did not end after its close event"; exit 1; }
echo "closed through the close event; exit code $code"
[ "$code" = 0 ]
