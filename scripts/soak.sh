#!/usr/bin/env bash
# The long leak loops. CI (scripts/test.sh) runs each loop with a small count;
# this script runs them with their full count, each test on its own and
# without the test time-out, under Wine in the default prefix:
#   menus_test         Menus.CreateFreeCyclesWithImagesAreFlat                OSTREL_MENU_CYCLES (1000)
#   panelex_test       PanelExResources.CreateFreeCyclesGiveBackEveryObject  OSTREL_PANEL_CYCLES (1000)
#   styled_popup_test  StyledPopup.OpenCloseCyclesAreFlatOnTheLedger        OSTREL_POPUP_CYCLES (500)
#   graph_test         Graph.CreateFreeCyclesLeaveNothingBehind               OSTREL_GRAPH_CYCLES (1000)
#   graph_output_test  GraphOutput.OutputCyclesAreFlatOnTheLedger            OSTREL_OUTPUT_CYCLES (300)
#   buttonex_test      ButtonExResources.CreateFreeCyclesAreFlat             OSTREL_CONTROL_CYCLES (1000)
#   buttonex_test      ButtonExFills.SkinChangesLeaveTheFillCountFlat        OSTREL_SKIN_CHANGES (1000)
#   skin_lifetime_test SkinLifetime.LoadApplySwitchFreeCyclesLeaveNothingBehind (saved and damaged packs
#                                      loaded, applied to three buttons, left and freed) OSTREL_SKIN_PACK_CYCLES (20000)
#   skin_lifetime_test SkinLifetime.ASkinFreedUnderItsButtonsIsNeverReadFreed (a loader thread frees
#                                      what this thread applies)                 OSTREL_SKIN_FREE_SECONDS (120)
#   diverted_resources_test  CompositionResources.PagesOfStandardControlsGiveBackEveryObject
#                                                                            OSTREL_DIVERTED_CYCLES (1000)
#   text_control_test  TextControlResources.CreateFreeCyclesAreFlat          OSTREL_CONTROL_CYCLES (1000)
#   toolbars_test      Toolbars.CreateFreeCyclesAreFlatOnTheLedger           OSTREL_TOOLBAR_CYCLES (500)
#   rebars_test        Rebars.CreateAndFreeCyclesLeaveNoObjects              OSTREL_REBAR_CYCLES (1000)
#   explorerbar_test   ExplorerBarLifetime.FreeingBarsMidAnimationNeitherCrashesNorLeaks
#                                                                            OSTREL_EXPLORERBAR_FREES (200)
#   thread_probes_test ThreadProbes.ControlTextGettersWhileTheTextChangesAndTheControlGoes
#                                                                            OSTREL_TEXT_RACE_CYCLES (20000)
#   thread_probes_test ThreadProbes.SkinWorkersLeaveTheInterfaceThreadItsTurn (4, then 16 workers on the
#                                      skin functions beside an interface thread that reads, applies and
#                                      paints; its log prints the frames' longest gap)
#                                                                            OSTREL_SKIN_FRAMES (3600 each)
#   thread_probes_test ThreadProbes.TextGettersGiveEachThreadItsOwnText, repeated (two reading threads
#                                      that end each time)  OSTREL_PROBE_CALLS (20000), OSTREL_PROBE_REPEATS (300)
#   thread_probes_test ThreadProbes.TextGettersOnThreadsThatEndLeaveTheHeapsWhole
#                                                                            OSTREL_THREAD_END_ROUNDS (3000)
# A loop passes when the object ledger, the record lists and the live fills are flat
# (the text race when no read was torn).
#   process_exit_test  ProcessExit.*  (child processes that free the toolkit mid-animation, or
#                                      never free it, and return from main) OSTREL_EXIT_RUNS (50 each)
#   file_saves_test    FileSaves.WritersAndAReaderInOtherProcessesAllSucceed (two writer processes
#                                      and a reader on one file; every save answers 1) OSTREL_SAVE_CYCLES (300)
#   graph_random_values_test  GraphRandomValues.* (seeds 1 to 10 of extreme numbers through every
#                                      numeric Graph function, a paint after each; each seed's slowest
#                                      call and paint in its log, every call's time and its paint's in
#                                      graph-numbers-seedN.log beside the executable; then the outside
#                                      probe's seeds 1 to 10, logged to graph-probe-seedN.log, none
#                                      handing GDI+ a wide figure whole) OSTREL_GRAPH_NUMBER_CALLS (3000 a seed)
# passes when every child ended by itself with its own exit code.
#   menu_input_test    MenuInput.AClickOnTheOpenTitleClosesItsMenuForGood (real clicks: File opened
#                                      and closed by a second click on its title, idle and beside a
#                                      busy thread; passes when it never opens again) OSTREL_TITLE_CLICK_CYCLES (400 each)
# Then the long fuzzing (scripts/fuzz.sh): each fuzz target for FUZZ_SECONDS
# (default 300) from a fresh random seed, its findings under build/fuzz/findings/;
# OSTREL_SKIP_FUZZ=1 leaves it out.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_apt_packages
DEPS=$(bash "$OSTREL_ROOT/scripts/build-deps.sh")
configure_win_build "$DEPS" "$OSTREL_BUILD/win"
cmake --build "$OSTREL_BUILD/win" -j"$JOBS"
ensure_wine_prefix "$OSTREL_WINEPREFIX" default
start_xvfb
trap stop_wine_session EXIT
new_session_folder SESSION
PREFIX=$SESSION/default
start_wine_session "$OSTREL_BUILD/win/tests/ostrel_keepalive.exe" "$OSTREL_WINEPREFIX" "$PREFIX"

status=0
soak() {  # soak EXE FILTER [GTEST_ARGS...]: runs one test; its output goes to a log beside the executable
  local exe=$1 filter=$2 log="$OSTREL_BUILD/win/tests/soak-${2//[^A-Za-z0-9]/_}.log"
  shift 2
  log "soak: $filter $*"
  local start=$SECONDS
  if WINEPREFIX=$PREFIX "$WINE" "$OSTREL_BUILD/win/tests/$exe" --gtest_filter="$filter" "$@" \
       </dev/null >"$log" 2>&1; then
    log "soak: $filter passed in $((SECONDS - start)) s"
  else
    status=1
    log "soak: $filter FAILED"; tail -30 "$log" >&2
  fi
}

OSTREL_MENU_CYCLES=${OSTREL_MENU_CYCLES:-1000} soak menus_test.exe 'Menus.CreateFreeCyclesWithImagesAreFlat'
export OSTREL_PANEL_CYCLES=${OSTREL_PANEL_CYCLES:-1000}
soak panelex_test.exe 'PanelExResources.CreateFreeCyclesGiveBackEveryObject'
# The styled popup's cycles read the menus' count variable.
OSTREL_MENU_CYCLES=${OSTREL_POPUP_CYCLES:-500} soak styled_popup_test.exe 'StyledPopup.OpenCloseCyclesAreFlatOnTheLedger'
export OSTREL_GRAPH_CYCLES=${OSTREL_GRAPH_CYCLES:-1000}
soak graph_test.exe 'Graph.CreateFreeCyclesLeaveNothingBehind'
export OSTREL_OUTPUT_CYCLES=${OSTREL_OUTPUT_CYCLES:-300}
soak graph_output_test.exe 'GraphOutput.OutputCyclesAreFlatOnTheLedger'
export OSTREL_CONTROL_CYCLES=${OSTREL_CONTROL_CYCLES:-1000}
soak buttonex_test.exe 'ButtonExResources.CreateFreeCyclesAreFlat'
soak text_control_test.exe 'TextControlResources.CreateFreeCyclesAreFlat'
export OSTREL_EXPLORERBAR_FREES=${OSTREL_EXPLORERBAR_FREES:-200}
soak explorerbar_test.exe 'ExplorerBarLifetime.FreeingBarsMidAnimationNeitherCrashesNorLeaks'
export OSTREL_SKIN_CHANGES=${OSTREL_SKIN_CHANGES:-1000}
soak buttonex_test.exe 'ButtonExFills.SkinChangesLeaveTheFillCountFlat'
OSTREL_SKIN_PACK_CYCLES=${OSTREL_SKIN_PACK_CYCLES:-20000} soak skin_lifetime_test.exe 'SkinLifetime.LoadApplySwitchFreeCyclesLeaveNothingBehind'
OSTREL_SKIN_FREE_SECONDS=${OSTREL_SKIN_FREE_SECONDS:-120} soak skin_lifetime_test.exe 'SkinLifetime.ASkinFreedUnderItsButtonsIsNeverReadFreed'
# The toolbar cycles read the menus' count variable too.
OSTREL_MENU_CYCLES=${OSTREL_TOOLBAR_CYCLES:-500} soak toolbars_test.exe 'Toolbars.CreateFreeCyclesAreFlatOnTheLedger'
OSTREL_REBAR_CYCLES=${OSTREL_REBAR_CYCLES:-1000} soak rebars_test.exe 'Rebars.CreateAndFreeCyclesLeaveNoObjects'
export OSTREL_DIVERTED_CYCLES=${OSTREL_DIVERTED_CYCLES:-1000}
soak diverted_resources_test.exe 'CompositionResources.PagesOfStandardControlsGiveBackEveryObject'
export OSTREL_TEXT_RACE_CYCLES=${OSTREL_TEXT_RACE_CYCLES:-20000}
soak thread_probes_test.exe 'ThreadProbes.ControlTextGettersWhileTheTextChangesAndTheControlGoes'
# The two worker counts under two filters, so that each keeps a log of its own.
export OSTREL_SKIN_FRAMES=${OSTREL_SKIN_FRAMES:-3600}
OSTREL_SKIN_WORKERS=4 soak thread_probes_test.exe 'ThreadProbes.SkinWorkersLeaveTheInterfaceThreadItsTurn'
OSTREL_SKIN_WORKERS=16 soak thread_probes_test.exe 'ThreadProbes.SkinWorkers*'
OSTREL_PROBE_CALLS=${OSTREL_PROBE_CALLS:-20000} soak thread_probes_test.exe 'ThreadProbes.TextGettersGiveEachThreadItsOwnText' \
  --gtest_repeat="${OSTREL_PROBE_REPEATS:-300}"
OSTREL_THREAD_END_ROUNDS=${OSTREL_THREAD_END_ROUNDS:-3000} soak thread_probes_test.exe 'ThreadProbes.TextGettersOnThreadsThatEndLeaveTheHeapsWhole'
export OSTREL_EXIT_RUNS=${OSTREL_EXIT_RUNS:-50}
soak process_exit_test.exe 'ProcessExit.*'
OSTREL_SAVE_CYCLES=${OSTREL_SAVE_CYCLES:-300} soak file_saves_test.exe 'FileSaves.WritersAndAReaderInOtherProcessesAllSucceed'
OSTREL_GRAPH_NUMBER_LOG=$(winepath_of "$OSTREL_BUILD/win/tests") \
  OSTREL_GRAPH_NUMBER_CALLS=${OSTREL_GRAPH_NUMBER_CALLS:-3000} soak graph_random_values_test.exe 'GraphRandomValues.*'
OSTREL_TITLE_CLICK_CYCLES=${OSTREL_TITLE_CLICK_CYCLES:-400} soak menu_input_test.exe 'MenuInput.AClickOnTheOpenTitleClosesItsMenuForGood'
stop_wine_session
trap - EXIT

if [ "${OSTREL_SKIP_FUZZ:-0}" != 1 ]; then
  log "soak: long fuzzing"
  bash "$OSTREL_ROOT/scripts/fuzz.sh" || status=1
fi
exit $status
