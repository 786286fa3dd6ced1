#!/bin/sh
# The real game's CPU per played frame on an X server without a GPU, and
# where it goes: drawing, present and the rest.
#
#   cmake --preset bench && ninja -C build/bench spattix GameFrameBench
#   bench/real-frame.sh [BUILD_DIR [CORE]]                  (build/bench 1)
#
# GameFrameBench records a demo of one stage on the null platform: the way
# into play (title, menu, the ink transition), play that fills the field to
# 300 and then 500 blots, the scan, the window closed. The built game plays it
# back on the real SDL backend in an Xvfb of its own, pinned to one core,
# twice: with the present the game picks without a GPU (SDL's software
# renderer into an X shared-memory image) and with SDL_RENDER_DRIVER=opengl
# (Mesa's OpenGL run by the processor: the present before). For each: the
# frames drawn, the game's CPU time (user + system) per frame, the X
# server's, and, from a second playback under perf when perf can sample, the
# shares of the game's CPU spent drawing the widgets (WidgetManager::
# DrawScreen), presenting (VellAppBase::PresentScreen) and elsewhere
# (events, ticks, sound, the other threads).
set -eu

build=${1:-build/bench}
core=${2:-1}
for prog in spattix GameFrameBench; do
    if [ ! -x "$build/$prog" ]; then
        echo "real-frame: $build/$prog is missing (ninja -C $build $prog)" >&2
        exit 1
    fi
done
for tool in Xvfb taskset /usr/bin/time; do
    if ! command -v "$tool" >/dev/null; then
        echo "real-frame: $tool is needed (scripts/bootstrap.sh installs it)" >&2
        exit 1
    fi
done

tmp=$(mktemp -d)
xpid=
cleanup() {
    [ -z "$xpid" ] || kill "$xpid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"

demo="$tmp/play.dmo"
if ! "$build/GameFrameBench" --record-demo="$demo" >"$tmp/record.log" 2>&1; then
    cat "$tmp/record.log" >&2
    echo "real-frame: the demo was not recorded" >&2
    exit 1
fi

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
xpid=$!
waited=0
until [ -s "$tmp/display" ]; do
    waited=$((waited + 1))
    if [ "$waited" -gt 600 ] || ! kill -0 "$xpid" 2>/dev/null; then
        echo "real-frame: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
display=:$(cat "$tmp/display")
hz=$(getconf CLK_TCK)

xcpu() { awk '{ print $14 + $15 }' "/proc/$xpid/stat"; }

# play RENDERER [WRAPPER...]: the demo played back once; the game's output in
# $tmp/out, its user and system seconds in $tmp/time.
play() {
    renderer=$1
    shift
    env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" \
        DISPLAY="$display" VELL_VERBOSE=1 ${renderer:+SDL_RENDER_DRIVER=$renderer} \
        timeout 600 "$@" taskset -c "$core" "$build/spattix" -play -demofile="$demo" \
        >"$tmp/out" 2>&1 || {
        cat "$tmp/out" >&2
        echo "real-frame: the playback failed" >&2
        exit 1
    }
}

sampling=no
if command -v perf >/dev/null && perf record -q -o "$tmp/probe.data" true >/dev/null 2>&1; then
    sampling=yes
fi

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: ${model:-unknown processor}, $(nproc) cores, $(uname -sr), no GPU (Xvfb)"
echo "Run: $(date -u '+%Y-%m-%d %H:%M UTC'), the game pinned to core $core," \
    "load average $(cut -d ' ' -f 1-3 /proc/loadavg) at the start"
echo
echo "| present | frames | game cpu ms/frame | drawing ms | present ms | rest ms | X server cpu ms/frame |"
echo "|---|---|---|---|---|---|---|"

for renderer in "" opengl; do
    before=$(xcpu)
    play "$renderer" /usr/bin/time -f '%U %S' -o "$tmp/time"
    after=$(xcpu)
    frames=$(sed -n 's/^Draw Count *= *//p' "$tmp/out")
    cpu=$(awk '{ print $1 + $2 }' "$tmp/time")
    draw=-
    present=-
    rest=-
    if [ "$sampling" = yes ]; then
        play "$renderer" perf record -q -F 499 --call-graph dwarf,16384 -o "$tmp/perf.data"
        perf report -i "$tmp/perf.data" --children --sort symbol --stdio -q -g none \
            2>/dev/null >"$tmp/report"
        share() {
            awk -v sym="$1" '$3 == "[.]" && $4 == sym { sub(/%/, "", $1); print $1; exit }' \
                "$tmp/report"
        }
        d=$(share Vell::WidgetManager::DrawScreen)
        p=$(share Vell::VellAppBase::PresentScreen)
        read -r draw present rest <<EOF
$(awk -v c="$cpu" -v n="$frames" -v d="${d:-0}" -v p="${p:-0}" 'BEGIN {
    f = c * 1000 / n
    printf "%.2f %.2f %.2f", f * d / 100, f * p / 100, f * (100 - d - p) / 100 }')
EOF
    fi
    awk -v name="${renderer:-default (software renderer, X shared memory)}" -v n="$frames" \
        -v c="$cpu" -v x=$((after - before)) -v hz="$hz" -v d="$draw" -v p="$present" \
        -v r="$rest" 'BEGIN {
        printf "| %s | %d | %.2f | %s | %s | %s | %.2f |\n", name, n, c * 1000 / n, d, p, r,
            x / hz * 1000 / n }'
done
