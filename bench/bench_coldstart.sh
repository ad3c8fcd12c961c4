#!/bin/bash
# Start to first frame of the client against two references: a bare window
# that paints once ("bare") and the same window showing a label, a line edit
# and a button ("text"), which also pays for the system's font configuration
# and the first text layout, as any window with text does. All run alternately
# so they see the same load. For each: median time from process start to the
# "first frame" line, median peak memory (VmHWM) at that moment and the number
# of shared objects mapped then.
#
#   bench/bench_coldstart.sh [build dir] [runs]
#
# The client is the loopback build pointed at a closed port, on a fresh
# throw-away copy of a profile each run, so no server answers: signed out on
# an empty profile (the very first start: the device key is made and stored),
# signed out on the profile of an earlier run ("returning": the sign-in page
# after signing out), and with a stored session (the home screen).
set -u
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
bare=$build/bench/bench_coldstart_window
client=$build/loopback/tivu
seed=$build/bench/bench_coldstart_seed
for p in "$bare" "$client" "$seed"; do
    [ -x "$p" ] || { echo "missing $p" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen TIVU_ENGINE_TRACE_FIRST_FRAME=1 TIVU_LOOPBACK_PORT=9

profile_env() {
    local home=$1
    echo HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home"
}
mkdir -p "$work/seeded" "$work/returning-profile" && chmod 700 "$work/seeded" "$work/returning-profile"
env $(profile_env "$work/seeded") QT_QPA_PLATFORM=offscreen "$seed" || { echo "seeding failed" >&2; exit 1; }
env $(profile_env "$work/returning-profile") QT_QPA_PLATFORM=offscreen "$seed" signed-out || { echo "seeding failed" >&2; exit 1; }

# One start on a fresh copy of profile $1 ("" for none): prints "<ms> <peak kB> <shared objects>".
# The first line is read from a pipe as it is written: polling for it by
# starting processes would slow both programs and blur the difference.
measure() {
    local home=$work/home from=$1 fifo=$work/out
    shift
    rm -rf "$home" && mkdir -p "$home" && chmod 700 "$home"
    [ -n "$from" ] && cp -a "$from/." "$home/"
    rm -f "$fifo" && mkfifo "$fifo"
    local envs t0 t1 pid fd line seen=
    envs=$(profile_env "$home")
    t0=${EPOCHREALTIME//[.,]/} # microseconds, read without starting a process
    # shellcheck disable=SC2086
    env $envs "$@" >"$fifo" 2>/dev/null &
    pid=$!
    exec {fd}<"$fifo"
    while IFS= read -r -u "$fd" line; do
        [[ $line == *"first frame"* ]] && { seen=1; break; }
    done
    t1=${EPOCHREALTIME//[.,]/}
    # Stopped at once, so the memory read is that of the first frame, not of
    # what the program does next.
    kill -STOP "$pid" 2>/dev/null
    if [ -z "$seen" ]; then
        kill -CONT "$pid" 2>/dev/null
        exec {fd}<&-
        echo "exited before its first frame" >&2
        return 1
    fi
    local hwm libs
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
    libs=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)
    kill "$pid" 2>/dev/null
    kill -CONT "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exec {fd}<&-
    local us=$((t1 - t0))
    echo "$((us / 1000)).$(((us % 1000) / 100)) $hwm $libs"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

: >"$work/bare" && : >"$work/text" && : >"$work/signed-out" && : >"$work/returning" && : >"$work/signed-in"
for ((i = 0; i < runs; i++)); do
    measure "" "$bare" >>"$work/bare" || exit 1
    measure "" "$bare" text >>"$work/text" || exit 1
    measure "" "$client" >>"$work/signed-out" || exit 1
    measure "$work/returning-profile" "$client" >>"$work/returning" || exit 1
    measure "$work/seeded" "$client" >>"$work/signed-in" || exit 1
done

report() {
    local f=$work/$1
    printf '%-10s first frame %5s ms   peak %7s kB   shared objects %4s\n' "$1" \
        "$(cut -d' ' -f1 "$f" | median)" "$(cut -d' ' -f2 "$f" | median)" "$(cut -d' ' -f3 "$f" | median)"
}
# ratio <runs> <name> <reference>
ratio() {
    awk -v name="$2" -v ref="$3" 'NR==FNR {t[FNR]=$1; m[FNR]=$2; next} {rt+=$1/t[FNR]; rm+=$2/m[FNR]; n++}
        END {printf "%s/%s: time %.2fx  peak %.2fx (mean of run pairs)\n", name, ref, rt/n, rm/n}' \
        "$work/$3" "$1"
}
report bare
report text
report signed-out
report returning
report signed-in
ratio "$work/text" text bare
for ref in bare text; do
    ratio "$work/signed-out" signed-out $ref
    ratio "$work/returning" returning $ref
    ratio "$work/signed-in" signed-in $ref
done
