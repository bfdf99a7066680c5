#!/bin/sh
# Runs every fuzzer of a build folder for a bounded time, each on a working
# copy of its seed corpus, and prints how many inputs each one executed.
# Fails on the first finding.
#
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
seeds=$(dirname "$0")/../tests/fuzz/seeds
status=0
mkdir -p "$build/fuzz-logs"
for fuzzer in "$build"/fuzz_*; do
    [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer" | sed 's/^fuzz_//')
    corpus=$build/corpus/$name
    mkdir -p "$corpus"
    [ -d "$seeds/$name" ] && cp "$seeds/$name"/* "$corpus"/
    log=$build/fuzz-logs/$name.log
    if "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
            -artifact_prefix="$build/fuzz-logs/crash_${name}_" "$corpus" >"$log" 2>&1; then
        runs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')
        echo "fuzz $name: $runs inputs in ${seconds}s, no finding"
    else
        echo "fuzz $name: FINDING (log: $log)"
        grep -E 'ERROR|SUMMARY|runtime error|deadly signal' "$log" | head -5
        status=1
    fi
done
exit $status
