#!/bin/sh
# Runs every fuzzer of a build folder for a bounded time, each on a working
# copy of its seed corpus, and prints how many inputs each one executed.
# Fails on the first finding. Each fuzzer runs inside the build folder and
# writes what it finds to fuzz-logs/ there, never into the source tree.
#
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
seeds=$(cd "$(dirname "$0")/../tests/fuzz/seeds" && pwd)
status=0
mkdir -p "$build/fuzz-logs"
# The detection file that trackengine's seeds track: 30 frames of one
# walker, long enough to pay for a track, and a false alarm in each.
awk 'BEGIN { for (f = 1; f <= 30; f++) printf "%d,-1,%d,100,20,50,0.9\n%d,-1,80,90,10,25,0.4\n", f, 10 + 4 * f, f }' \
    >"$build/det8.txt"
for fuzzer in "$build"/fuzz_*; do
    [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer" | sed 's/^fuzz_//')
    mkdir -p "$build/corpus/$name"
    [ -d "$seeds/$name" ] && cp "$seeds/$name"/* "$build/corpus/$name"/
    log=$build/fuzz-logs/$name.log
    if (cd "$build" && "./fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
            -rss_limit_mb=2048 -artifact_prefix="fuzz-logs/$name-" "corpus/$name" \
            >"fuzz-logs/$name.log" 2>&1); then
        runs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')
        echo "fuzz $name: $runs inputs in ${seconds}s, no finding"
    else
        echo "fuzz $name: FINDING (log: $log)"
        grep -E 'ERROR|SUMMARY|runtime error|deadly signal' "$log" | head -5
        for input in "$build/fuzz-logs/$name"-*; do
            if [ -f "$input" ]; then
                echo "  input: $input (replay: cd $build && ./fuzz_$name fuzz-logs/${input##*/})"
            fi
        done
        status=1
    fi
done
exit $status
