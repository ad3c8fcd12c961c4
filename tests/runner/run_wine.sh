#!/bin/sh
# Builds the Windows runner with mingw-w64 and runs it under Wine (in a fresh
# prefix, on a virtual X server) against the test engine, checking what the
# engine's call log and the exit codes show.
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

THEME_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
set_theme() { # 0 dark, 1 light, none
    if [ "$1" = none ]; then
        wine reg delete "$THEME_KEY" /v AppsUseLightTheme /f >/dev/null 2>&1 || true
    else
        wine reg add "$THEME_KEY" /v AppsUseLightTheme /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    fi
}

# run <config lines> <program arguments...>: sets rc and leaves the log in $LOG.
run() {
    printf '%b' "$1" >"$APP/data/test_engine.ini"
    shift
    rm -f "$LOG"
    rc=0
    (cd "$ELSEWHERE" && timeout 60 wine "$APP/tivu.exe" "$@" >"$WINE_WORK/out.log" 2>&1) || rc=$?
}

# The log without what differs between runs and machines: window metrics,
# paths, times, and the window messages offered to the engine's hook.
masked() {
    grep -vE '^(TivuViewControllerProcessWindowMessage|TivuProjectGet)' "$LOG" |
        sed -E 's/ (client|view)=[0-9,-]*//g; s/ since_start_ms=[0-9.]*//; s/ (data_folder|program_folder)=[^ ]*//g;
                s/ width=[0-9]+ height=[0-9]+//'
}

views_fill_clients() { # every logged view placement equals its window's client area
    grep -oE 'client=[0-9,-]* view=[0-9,-]*' "$LOG" | awk '{ sub("client=", "", $1); sub("view=", "", $2);
        if ($1 != $2) bad = 1; n++ } END { exit (n == 0 || bad) }'
}

controller_size_is_client() {
    size=$(sed -nE 's/^TivuViewControllerCreate width=([0-9]+) height=([0-9]+).*/\1,\2/p' "$LOG")
    client=$(sed -nE 's/^shown .* client=0,0,([0-9]+),([0-9]+) .*/\1,\2/p' "$LOG")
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
step resize
step dpichanged window=100,100,1600,900
TivuViewControllerGetEngine
TivuEngineReloadSystemFonts
step fontchange
step claimed result=42
DwmSetWindowAttribute attribute=20 value=0 window=set
step theme_light
step close
TivuViewControllerDestroy visible_windows=0
TivuProjectDestroy
TivuProjectDestroy"

t3=$(now_ms)
echo "-- 144 DPI, dark apps, arguments a and ü, started from another folder"
set_theme 0
run 'dpi=144\nframe_delay_ms=300\nclaim=0x8123:42\nscript=resize,dpichanged,fontchange,claimed,theme_light,close\n' a ü
cp "$LOG" "$SUMMARY" 2>/dev/null || true
check "closing the window ends with exit code 0" [ "$rc" -eq 0 ]
check "call order of engine operations and plug-in registrations" [ "$(masked)" = "$EXPECTED_MAIN" ]
if [ "$(masked)" != "$EXPECTED_MAIN" ]; then
    echo "$EXPECTED_MAIN" >"$WINE_WORK/expected"
    masked >"$WINE_WORK/got" || true
    diff "$WINE_WORK/expected" "$WINE_WORK/got" || true
fi
check "the view fills the client area after creation, WM_SIZE and WM_DPICHANGED" views_fill_clients
check "the engine view is created with the client area's size" controller_size_is_client
check "\"data\" is the program's folder's, not the working folder's" data_beside_program
check "WM_FONTCHANGE goes to the engine's hook, then reloads the fonts" hook_before 0x001d TivuViewControllerGetEngine
check "the title bar is dark before the engine starts" first_before 'attribute=20 value=1' '^TivuViewControllerCreate'

echo "-- 120 DPI, light apps"
set_theme 1
run 'dpi=120\nscript=close\n'
check "exit code 0" [ "$rc" -eq 0 ]
check "window at (12,12) 1600 x 900" grep -q '^shown visible=1 window=12,12,1600,900 ' "$LOG"
check "light title bar" [ "$(dark_mode_calls)" = "DwmSetWindowAttribute attribute=20 value=0;" ]
check "no arguments without any given" grep -q '^TivuProjectSetEntrypointArguments argc=0 args=$' "$LOG"

echo "-- 96 DPI, no app-mode value"
set_theme none
run 'dpi=96\nscript=close\n'
check "exit code 0" [ "$rc" -eq 0 ]
check "window at (10,10) 1280 x 720" grep -q '^shown visible=1 window=10,10,1280,720 ' "$LOG"
check "the title bar is left alone" [ -z "$(dark_mode_calls)" ]

echo "-- the engine makes no view"
run 'dpi=96\nfail=view\n'
check "exit code 1" [ "$rc" -eq 1 ]
check "never shown, no frame asked for" sh -c "! grep -qE '^(shown|frame|TivuEngineSetNextFrameCallback)' '$LOG'"
check "the engine is still shut down, with no window visible" grep -q '^TivuViewControllerDestroy visible_windows=0$' "$LOG"

echo "-- the engine does not start"
run 'dpi=96\nfail=controller\n'
check "exit code 1" [ "$rc" -eq 1 ]
check "never shown" sh -c "! grep -qE '^(shown|TivuEngineGetPluginRegistrar)' '$LOG'"

echo "-- a plug-in library is missing"
mv "$APP/tivu_share_plugin.dll" "$WINE_WORK/"
run 'dpi=96\nscript=close\n'
mv "$WINE_WORK/tivu_share_plugin.dll" "$APP/"
check "the program does not start" [ "$rc" -ne 0 ]
check "the engine was never called" [ ! -e "$LOG" ]

echo "-- in-process checks of the runner's helpers and window class"
rc=0
(cd "$APP" && timeout 60 wine tivu_runner_checks.exe >"$WINE_WORK/checks.log" 2>&1) || rc=$?
tr -d '\r' <"$WINE_WORK/checks.log" | grep -E '^(ok|FAIL)' | sed 's/^/    /'
check "runner checks" [ "$rc" -eq 0 ]

echo "-- resources read back from tivu.exe"
rc=0
(cd "$APP" && timeout 60 wine tivu_resource_check.exe tivu.exe >"$WINE_WORK/resources.log" 2>&1) || rc=$?
tr -d '\r' <"$WINE_WORK/resources.log" | grep -E '^(ok|FAIL)' | sed 's/^/    /'
check "resources" [ "$rc" -eq 0 ]
t4=$(now_ms)
echo "runs: $((t4 - t3)) ms; whole Wine stage: $((t4 - t0)) ms"

echo "-- engine call log of the first run"
sed 's/^/    /' "$SUMMARY"
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
