# Shared by the Wine harness and its benchmark (sourced, not run).
# wine_build <build dir>: cross-builds the runner, the test engine and the checks.
# wine_boot: a fresh 64-bit prefix under $WINE_WORK (set by the caller).
# wine_stage <folder>: the program folder of a run: programs, libraries, data/.

# The caller sets REPO_ROOT.

now_ms() { date +%s%3N; }

wine_build() {
    launcher=""
    if command -v ccache >/dev/null 2>&1; then
        launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
    fi
    if [ ! -f "$1/build.ninja" ]; then
        # shellcheck disable=SC2086
        cmake -S "$REPO_ROOT/runner" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_TOOLCHAIN_FILE="$REPO_ROOT/cmake/mingw-w64.cmake" $launcher >"$1.configure.log" 2>&1 ||
            { cat "$1.configure.log"; return 1; }
    fi
    cmake --build "$1" --parallel 2 >"$1.build.log" 2>&1 || { cat "$1.build.log"; return 1; }
}

wine_boot() {
    export WINEPREFIX="$WINE_WORK/prefix" WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
    # No Mono or Gecko installers (there is no network); the title-bar probe
    # beside the program stands in for the system's library.
    export WINEDLLOVERRIDES="mscoree,mshtml=;dwmapi=n,b"
    # One server for every run of this prefix, kept until the harness ends.
    mkdir -p "$WINEPREFIX"
    wineserver -p
    wineboot -i >"$WINE_WORK/wineboot.log" 2>&1 || { cat "$WINE_WORK/wineboot.log"; return 1; }
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
}

wine_stage() {
    mkdir -p "$1/data"
    cp "$WINE_BUILD"/bin/*.exe "$WINE_BUILD"/bin/*.dll "$1/"
    cp "$WINE_BUILD"/probe/dwmapi.dll "$1/"
}

# Under a virtual X server of its own unless one was given; the screen is large
# so that windows scaled for 144 DPI are not cut to the screen.
wine_need_display() {
    if [ -z "${TIVU_WINE_DISPLAY_READY:-}" ]; then
        export TIVU_WINE_DISPLAY_READY=1
        exec xvfb-run -a -s "-screen 0 3840x2160x24" "$@"
    fi
}
