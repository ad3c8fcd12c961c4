# Shared by the Wine harness and its benchmark (sourced, not run).
# wine_build <build dir>: cross-builds the runner, the test engine and the checks;
#   sets WINE_TOOLS, the folder of the harness's own programs.
# wine_boot: a fresh 64-bit prefix under $WINE_WORK (set by the caller).
# wine_stage <folder>: the program folder of a run: the runner installed there as
#   a user gets it (cmake --install), with the title-bar probe beside it.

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
    WINE_TOOLS="$1/bin"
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
    # There is no window manager: an unmanaged window is withdrawn at once,
    # where a managed one waits two seconds for a manager on every close.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # A process that stays for the whole run, so the prefix's system processes
    # are not shut down between runs: the COM service every start needs can
    # otherwise take ten seconds to come back. It ends with the caller, when
    # the write end of its input closes.
    mkfifo "$WINE_WORK/hold"
    wine "$WINE_TOOLS/tivu_window_probe.exe" hold <"$WINE_WORK/hold" >/dev/null 2>&1 &
    exec 9>"$WINE_WORK/hold"
}

wine_stage() {
    cmake --install "$WINE_BUILD" --prefix "$1" >"$WINE_WORK/install.log" 2>&1 || { cat "$WINE_WORK/install.log"; return 1; }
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
