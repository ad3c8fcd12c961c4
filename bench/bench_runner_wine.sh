#!/bin/sh
# Start-up of the runner under Wine against the test engine, from process start
# to the window shown on the engine's first frame, beside a bare Win32 window
# program built with the same toolchain; the two are run in turns in one fresh
# prefix. Target: the runner at most 1.2 times the bare program.
# Usage: bench_runner_wine.sh [build dir] [rounds]
set -eu
REPO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$REPO_ROOT/tests/runner/wine_env.sh"
wine_need_display "$0" "$@"

WINE_BUILD=$(mkdir -p "${1:-$REPO_ROOT/build/runner-win}" && cd "${1:-$REPO_ROOT/build/runner-win}" && pwd)
ROUNDS=${2:-10}
WINE_WORK=$(mktemp -d /tmp/tivu-wine-bench.XXXXXX)
# Only the server of this run's own prefix is stopped.
trap '[ "${WINEPREFIX:-}" = "$WINE_WORK/prefix" ] && wineserver -k 2>/dev/null; rm -rf "$WINE_WORK"' EXIT

wine_build "$WINE_BUILD"
wine_boot
APP="$WINE_WORK/app"
wine_stage "$APP"
# The system's own title-bar library, not the harness's probe.
rm -f "$APP/dwmapi.dll"
printf 'dpi=96\nscript=close\nquiet=1\n' >"$APP/data/test_engine.ini"

runner_round() {
    rm -f "$APP/data/engine_calls.log"
    start=$(now_ms)
    (cd "$APP" && timeout 60 wine tivu.exe >/dev/null 2>&1)
    end=$(now_ms)
    shown=$(sed -nE 's/^shown .* since_start_ms=([0-9.]+).*/\1/p' "$APP/data/engine_calls.log")
    echo "$shown $((end - start))" >>"$WINE_WORK/runner"
}

bare_round() {
    start=$(now_ms)
    shown=$(cd "$APP" && timeout 60 wine "$WINE_TOOLS/tivu_bare_window.exe" 2>/dev/null | tr -d '\r' |
        sed -nE 's/^shown since_start_ms=([0-9.]+).*/\1/p')
    end=$(now_ms)
    echo "$shown $((end - start))" >>"$WINE_WORK/bare"
}

# One round of each first, so both find the prefix's files in the cache.
runner_round
bare_round
: >"$WINE_WORK/runner"
: >"$WINE_WORK/bare"
i=0
while [ "$i" -lt "$ROUNDS" ]; do
    runner_round
    bare_round
    i=$((i + 1))
done

median() { # column of a file
    sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

rs=$(median "$WINE_WORK/runner" 1)
bs=$(median "$WINE_WORK/bare" 1)
rw=$(median "$WINE_WORK/runner" 2)
bw=$(median "$WINE_WORK/bare" 2)
echo "rounds: $ROUNDS (medians)"
echo "                         runner    bare window   ratio"
awk -v r="$rs" -v b="$bs" 'BEGIN { printf "start to shown (ms)   %9.1f  %12.1f   %5.2fx\n", r, b, r / b }'
awk -v r="$rw" -v b="$bw" 'BEGIN { printf "whole run (ms)        %9.1f  %12.1f   %5.2fx\n", r, b, r / b }'
awk -v r="$rs" -v b="$bs" 'BEGIN { if (r / b <= 1.2) print "target (start to shown <= 1.2x): met"; else print "target (start to shown <= 1.2x): NOT met" }'
