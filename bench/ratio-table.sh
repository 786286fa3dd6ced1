#!/bin/sh
# One table of our CPU time against pixman's on the same work, and against
# the memory's limit (a memcpy of the same frame, or a store of the same
# words) where an operation is plain memory traffic, from one run of the
# benchmark programs: each program pinned to one core, each operation's
# fastest repetition counting (the slow ones measure the neighbours on a
# shared machine). Ratios below 1.0: we are faster.
#
#   cmake --preset bench && ninja -C build/bench PixelsBench DisplayFormatBench GameFrameBench
#   bench/ratio-table.sh [BUILD_DIR [REPETITIONS [CORE]]]     (build/bench 5 1)
#
# The machine and its load come first: only ratios from one run compare.
# Extra benchmark options (a --benchmark_filter, say) go in BENCH_ARGS.
set -eu

build=${1:-build/bench}
reps=${2:-5}
core=${3:-1}
programs="PixelsBench DisplayFormatBench GameFrameBench"

for prog in $programs; do
    if [ ! -x "$build/$prog" ]; then
        echo "ratio-table: $build/$prog is missing (ninja -C $build $prog)" >&2
        exit 1
    fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: ${model:-unknown processor}, $(nproc) cores, $(uname -sr)"
echo "Run: $(date -u '+%Y-%m-%d %H:%M UTC'), pinned to core $core, fastest of $reps," \
    "load average $(cut -d ' ' -f 1-3 /proc/loadavg) at the start"
echo

for prog in $programs; do
    # shellcheck disable=SC2086 # BENCH_ARGS is a list of options
    if ! taskset -c "$core" "$build/$prog" --benchmark_repetitions="$reps" \
        --benchmark_out="$out/$prog.csv" --benchmark_out_format=csv ${BENCH_ARGS:-} \
        >"$out/$prog.log" 2>&1; then
        cat "$out/$prog.log" >&2
        echo "ratio-table: $prog failed" >&2
        exit 1
    fi
done

# Benchmark names are WHO_OPERATION[/ARG]: WHO is Ours, Pixman, Memcpy or
# Memset (the limit); Cold and Repeated in an operation's name are variants
# of ours compared with the same pixman row.
for prog in $programs; do
    awk -F, -v prog="$prog" '
        /^name,/ { header = 1; next }
        !header { next }
        {
            name = $1; gsub(/"/, "", name)
            if (name ~ /_(mean|median|stddev|cv)$/ || $9 == "true") next
            cut = index(name, "_"); if (cut == 0) next
            who = substr(name, 1, cut - 1); key = substr(name, cut + 1)
            t = $4; unit = $5
            if (unit == "ns") t /= 1000; else if (unit == "ms") t *= 1000; else if (unit == "s") t *= 1e6
            variant = ""
            if (key ~ /Cold/) { variant = " (cold)"; sub(/Cold/, "", key) }
            if (key ~ /Repeated/) { variant = " (repeated)"; sub(/Repeated/, "", key) }
            if (who == "Memcpy" || who == "Memset") who = "Limit"
            slot = who "|" key "|" variant
            if (!(slot in best) || t < best[slot]) best[slot] = t
            if (who == "Ours") rows[key "|" variant] = 1
        }
        END {
            for (r in rows) {
                split(r, part, "|"); key = part[1]; variant = part[2]
                ours = best["Ours|" key "|" variant]
                line = sprintf("| %s | %s%s | %.1f |", prog, key, variant, ours)
                p = best["Pixman|" key "|"]
                line = line (p > 0 ? sprintf(" %.1f | %.2f |", p, ours / p) : " | |")
                l = best["Limit|" key "|"]
                line = line (l > 0 ? sprintf(" %.1f | %.2f |", l, ours / l) : " | |")
                print line
            }
        }' "$out/$prog.csv" | sort -t '|' -k 3,3V
done >"$out/table"

echo "| program | operation | ours cpu us | pixman cpu us | ours / pixman | limit cpu us | ours / limit |"
echo "|---|---|---|---|---|---|---|"
cat "$out/table"
