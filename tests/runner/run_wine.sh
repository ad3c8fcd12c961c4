#!/bin/sh
# Builds the Windows runner with mingw-w64, installs it as a user gets it, and
# runs the installed program under Wine (in a fresh prefix, on a virtual X
# server) against the test engine, checking what the window tree (seen by a
# probe from another process), the engine's call log and the exit codes show.
# Usage: run_wine.sh <build dir>    (the call log is left in <build dir>.calls.log)
#        run_wine.sh --show-log <build dir>    prints the call log of the last run, if any
set -eu
if [ "${1:-}" = "--show-log" ]; then
    if [ -f "$2.calls.log" ]; then
        echo "Engine calls of the runner under Wine (last run):"
        sed 's/^/    /' "$2.calls.log"
    fi
    exit 0
fi
REPO_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$REPO_ROOT/tests/runner/wine_env.sh"
wine_need_display "$0" "$@"

WINE_BUILD=$(mkdir -p "$1" && cd "$1" && pwd)
SUMMARY="$WINE_BUILD.calls.log"
rm -f "$SUMMARY"
WINE_WORK=$(mktemp -d /tmp/tivu-wine.XXXXXX)
# Only the server of this run's own prefix is stopped.
trap '[ "${WINEPREFIX:-}" = "$WINE_WORK/prefix" ] && wineserver -k 2>/dev/null; rm -rf "$WINE_WORK"' EXIT
# Stopped by a time-out, it still cleans up.
trap 'exit 1' INT TERM HUP

failures=0
check() { # name, then a command that must succeed
    name=$1
    shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}

t0=$(now_ms)
wine_build "$WINE_BUILD"
t1=$(now_ms)
echo "build: $((t1 - t0)) ms"
wine_boot
t2=$(now_ms)
echo "fresh prefix: $((t2 - t1)) ms"

APP="$WINE_WORK/app"
wine_stage "$APP"
LOG="$APP/data/engine_calls.log"
# Started from here, so a "data" folder of the working directory would be found
# if the program looked there.
ELSEWHERE="$WINE_WORK/elsewhere"
mkdir -p "$ELSEWHERE/data"
printf 'dpi=192\n' >"$ELSEWHERE/data/test_engine.ini"

PLUGINS="app_links audio_playback webrtc geolocation permissions audio_recording share url_launcher"
installed_layout() { # the program, the engine, the plug-ins and data\ side by side, nothing else
    [ -f "$APP/tivu.exe" ] && [ -f "$APP/tivu_engine.dll" ] && [ -d "$APP/data" ] || return 1
    for plugin in $PLUGINS; do [ -f "$APP/tivu_${plugin}_plugin.dll" ] || return 1; done
    # dwmapi.dll is the harness's title-bar probe.
    [ "$(ls "$APP" | grep -cvxE 'tivu\.exe|tivu_engine\.dll|tivu_[a-z_]+_plugin\.dll|data|dwmapi\.dll')" -eq 0 ]
}
check "installed: tivu.exe, the engine, the eight plug-ins and data\\ side by side, nothing else" installed_layout

# start <config lines> <program arguments...>: starts the installed program in
# the background, from another folder; finish sets rc once it has ended.
start() {
    if [ -d "$APP/data" ]; then printf '%b' "$1" >"$APP/data/test_engine.ini"; fi
    shift
    rm -f "$LOG"
    (cd "$ELSEWHERE" && exec timeout 60 wine "$APP/tivu.exe" "$@" >"$WINE_WORK/out.log" 2>&1) &
    runner_pid=$!
}
finish() {
    rc=0
    wait "$runner_pid" || rc=$?
}
# run <config lines> <program arguments...>: a run that ends by itself.
run() {
    start "$@"
    finish
}
# probe <steps...>: the window probe's report in $PROBE. It also sets the app
# mode and the system's DPI (which the engine's own query reads) for programs
# started afterwards.
probe() { PROBE=$(timeout 60 wine "$WINE_TOOLS/tivu_window_probe.exe" "$@" 2>/dev/null | tr -d '\r') || true; }

# From the probe's report: the window's rectangle, and that its one child is a
# visible child window without a frame that fills the client area exactly.
window_is() { echo "$PROBE" | grep -q "^tree window=$1 "; }
view_fills_window() {
    client=$(echo "$PROBE" | sed -nE 's/^tree .* client=([0-9]+,[0-9]+) children=1$/\1/p')
    [ -n "$client" ] && [ "$client" != "0,0" ] &&
        echo "$PROBE" | grep -qx "child visible=1 style=child frame=0 rect=0,0,$client"
}
probe_did() { echo "$PROBE" | grep -qx "$1 done"; }

# The log without what differs between runs and machines: window metrics,
# paths, times, and the window messages offered to the engine's hook.
masked() {
    grep -vE '^(TivuViewControllerProcessWindowMessage|TivuProjectGet)' "$LOG" |
        sed -E 's/ (client|view)=[0-9,-]*//g; s/ since_start_ms=[0-9.]*//; s/ (data_folder|program_folder)=[^ ]*//g;
                s/ width=[0-9]+ height=[0-9]+//'
}

views_fill_clients() { # every placement the test engine logged equals its window's client area
    grep -oE 'client=[0-9,-]* view=[0-9,-]*' "$LOG" | awk '{ sub("client=", "", $1); sub("view=", "", $2);
        if ($1 != $2) bad = 1; n++ } END { exit (n == 0 || bad) }'
}

controller_size_is_client() {
    size=$(sed -nE 's/^TivuViewControllerCreate width=([0-9]+) height=([0-9]+).*/\1,\2/p' "$LOG")
    client=$(echo "$PROBE" | sed -nE 's/^tree .* client=([0-9]+,[0-9]+) .*/\1/p')
    [ -n "$size" ] && [ "$size" = "$client" ]
}

data_beside_program() {
    line=$(grep '^TivuViewControllerCreate' "$LOG")
    data=$(echo "$line" | sed -E 's/.* data_folder=([^ ]*) .*/\1/')
    program=$(echo "$line" | sed -E 's/.* program_folder=([^ ]*) .*/\1/')
    [ "$data" = "$program\\data" ]
}

hook_before() { # the hook saw message $1 right before the engine call $2
    grep -A2 "^TivuViewControllerProcessWindowMessage message=$1\$" "$LOG" | grep -q "^$2"
}

dark_mode_calls() { grep '^DwmSetWindowAttribute' "$LOG" | sed 's/ window=set//' | tr '\n' ';'; }

first_before() { # the first line matching $1 comes before the first matching $2
    a=$(grep -n -m1 "$1" "$LOG" | cut -d: -f1)
    b=$(grep -n -m1 "$2" "$LOG" | cut -d: -f1)
    [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}

# The quit handling is asked for once, after the line matching $1, while the
# view exists, and before the engine is shut down.
quit_handling_before_shutdown() {
    [ "$(grep -c '^TivuEngineQuit' "$LOG")" -eq 1 ] && grep -q '^TivuEngineQuit views=1 ' "$LOG" &&
        first_before "$1" '^TivuEngineQuit' && first_before '^TivuEngineQuit' '^TivuViewControllerDestroy'
}

EXPECTED_MAIN="TivuProjectCreate data=data
TivuProjectSetEntrypointArguments argc=2 args=61,c3bc
TivuProjectCreate data=data
TivuProjectSetEntrypointArguments argc=2 args=61,c3bc
TivuEngineGetDpiForPoint x=10 y=10 dpi=144
DwmSetWindowAttribute attribute=20 value=1 window=set
TivuViewControllerCreate args=61,c3bc
TivuViewControllerGetEngine
TivuViewControllerGetView
TivuEngineGetPluginRegistrar name=app_links
TivuEngineGetPluginRegistrar name=audio_playback
TivuEngineGetPluginRegistrar name=cloud_services_core
TivuEngineGetPluginRegistrar name=webrtc
TivuEngineGetPluginRegistrar name=geolocation
TivuEngineGetPluginRegistrar name=permissions
TivuEngineGetPluginRegistrar name=audio_recording
TivuEngineGetPluginRegistrar name=share
TivuEngineGetPluginRegistrar name=url_launcher
TivuViewGetNativeWindow
TivuEngineSetNextFrameCallback visible_windows=0
TivuViewControllerForceRedraw
frame visible=0
shown visible=1 window=15,15,1920,1080 focus=1
DwmSetWindowAttribute attribute=20 value=0 window=set
DwmSetWindowAttribute attribute=20 value=1 window=set
step resize
step dpichanged window=100,100,1600,900
TivuViewControllerGetEngine
TivuEngineReloadSystemFonts
step fontchange
step claimed result=42
step close
TivuEngineQuit views=1 visible_windows=0
TivuViewControllerDestroy visible_windows=0
TivuProjectDestroy
TivuProjectDestroy"

t3=$(now_ms)
echo "-- 144 DPI, dark apps, arguments a and ü, started from another folder"
probe theme=dark dpi=144
start 'frame_delay_ms=300\nclaim=0x8123:42\nscript=resize,dpichanged,fontchange,claimed,close\nscript_on=probe\n' a ü
# The app mode switches to light and back: announced by WM_SETTINGCHANGE, by a
# setting change of another area (nothing to do), by the colourisation notice.
probe tree theme=light settingchange=ImmersiveColorSet theme=dark settingchange=intl colorization script gone
finish
cp "$LOG" "$SUMMARY" 2>/dev/null || true
check "closing the window ends with exit code 0" [ "$rc" -eq 0 ]
check "window at (15,15) 1920 x 1080" window_is 15,15,1920,1080
check "the view is a visible child filling the client area, without a frame" view_fills_window
check "the engine view is created with the client area's size" controller_size_is_client
check "call order of engine operations and plug-in registrations" [ "$(masked)" = "$EXPECTED_MAIN" ]
if [ "$(masked)" != "$EXPECTED_MAIN" ]; then
    echo "$EXPECTED_MAIN" >"$WINE_WORK/expected"
    masked >"$WINE_WORK/got" || true
    diff "$WINE_WORK/expected" "$WINE_WORK/got" || true
fi
check "the title bar is dark before the engine starts" first_before 'attribute=20 value=1' '^TivuViewControllerCreate'
check "the title bar follows the app mode on WM_SETTINGCHANGE and the colourisation notice" \
    [ "$(dark_mode_calls)" = "DwmSetWindowAttribute attribute=20 value=1;DwmSetWindowAttribute attribute=20 value=0;DwmSetWindowAttribute attribute=20 value=1;" ]
check "the window probe did every step" sh -c "! echo \"\$1\" | grep -q ' failed\$'" - "$PROBE"
check "the view fills the client area after WM_SIZE and WM_DPICHANGED" views_fill_clients
check "\"data\" is the program's folder's, not the working folder's" data_beside_program
check "WM_FONTCHANGE goes to the engine's hook, then reloads the fonts" hook_before 0x001d TivuViewControllerGetEngine
check "closing runs the application's quit handling before the engine shuts down" quit_handling_before_shutdown '^step close'

echo "-- 120 DPI, light apps"
probe theme=light dpi=120
start 'script_on=probe\n'
probe tree close gone
finish
check "exit code 0 on close" [ "$rc" -eq 0 ]
check "window at (12,12) 1600 x 900" window_is 12,12,1600,900
check "the view is a visible child filling the client area, without a frame" view_fills_window
check "light title bar" [ "$(dark_mode_calls)" = "DwmSetWindowAttribute attribute=20 value=0;" ]
check "no arguments without any given" grep -q '^TivuProjectSetEntrypointArguments argc=0 args=$' "$LOG"
check "closing runs the application's quit handling before the engine shuts down" quit_handling_before_shutdown '^shown'

echo "-- 96 DPI, no app-mode value"
probe theme=none dpi=96
start 'script_on=probe\n'
probe tree close gone
finish
check "exit code 0 on close" [ "$rc" -eq 0 ]
check "window at (10,10) 1280 x 720" window_is 10,10,1280,720
check "the view is a visible child filling the client area, without a frame" view_fills_window
check "the title bar is left alone" [ -z "$(dark_mode_calls)" ]

echo "-- no data\\ beside the program (one in the working folder)"
mv "$APP/data" "$APP/data.away"
run ''
mv "$APP/data.away" "$APP/data"
check "exit code 1" [ "$rc" -eq 1 ]

echo "-- the engine makes no view"
run 'fail=view\n'
check "exit code 1" [ "$rc" -eq 1 ]
check "never shown, no frame asked for" sh -c "! grep -qE '^(shown|frame|TivuEngineSetNextFrameCallback)' '$LOG'"
check "the engine is still shut down, with no window visible" grep -q '^TivuViewControllerDestroy visible_windows=0$' "$LOG"

echo "-- the engine does not start"
run 'fail=controller\n'
check "exit code 1" [ "$rc" -eq 1 ]
check "never shown" sh -c "! grep -qE '^(shown|TivuEngineGetPluginRegistrar)' '$LOG'"

echo "-- a plug-in library is missing"
mv "$APP/tivu_share_plugin.dll" "$WINE_WORK/"
run 'script=close\n'
mv "$WINE_WORK/tivu_share_plugin.dll" "$APP/"
check "the program does not start" [ "$rc" -ne 0 ]
check "the engine was never called" [ ! -e "$LOG" ]

echo "-- in-process checks of the runner's helpers and window class"
rc=0
(cd "$WINE_TOOLS" && timeout 60 wine tivu_runner_checks.exe >"$WINE_WORK/checks.log" 2>&1) || rc=$?
tr -d '\r' <"$WINE_WORK/checks.log" | grep -E '^(ok|FAIL)' | sed 's/^/    /'
check "runner checks" [ "$rc" -eq 0 ]

echo "-- resources read back from the installed tivu.exe"
rc=0
(cd "$APP" && timeout 60 wine "$WINE_TOOLS/tivu_resource_check.exe" tivu.exe >"$WINE_WORK/resources.log" 2>&1) || rc=$?
tr -d '\r' <"$WINE_WORK/resources.log" | grep -E '^(ok|FAIL)' | sed 's/^/    /'
check "resources" [ "$rc" -eq 0 ]

echo "-- the installer's checks: held against writers, version and signature read"
rc=0
(cd "$APP" && timeout 60 wine "$WINE_TOOLS/tivu_installer_check.exe" tivu.exe >"$WINE_WORK/installer.log" 2>&1) || rc=$?
tr -d '\r' <"$WINE_WORK/installer.log" | grep -E '^(ok|FAIL)' | sed 's/^/    /'
check "installer checks" [ "$rc" -eq 0 ]
t4=$(now_ms)
echo "runs: $((t4 - t3)) ms; whole Wine stage: $((t4 - t0)) ms"

echo "-- engine call log of the first run"
sed 's/^/    /' "$SUMMARY"
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
