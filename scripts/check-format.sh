#!/bin/sh
# Checks that every C++ source of mttk is formatted as .clang-format says,
# and names the files that are not; with --fix, formats them in place.
#
# Usage: scripts/check-format.sh [--fix]
#   CLANG_FORMAT=clang-format-14 scripts/check-format.sh   (another binary)
set -eu
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "check-format: $clang_format not found (Debian package clang-format)" >&2
    exit 1
fi
files=$(find kernels gateway mex utils/mex tests bench python \
             \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.cc' \) \
             -type f 2>/dev/null | sort)
if [ "${1:-}" = --fix ]; then
    # shellcheck disable=SC2086
    "$clang_format" -i $files
    echo "check-format: formatted $(echo "$files" | wc -l) files"
    exit 0
fi
bad=""
for f in $files; do
    "$clang_format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
    echo "check-format: not formatted as .clang-format says ($("$clang_format" --version)):" >&2
    for f in $bad; do echo "  $f" >&2; done
    echo "check-format: run scripts/check-format.sh --fix (or make format) and look at the diff" >&2
    exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files formatted"
