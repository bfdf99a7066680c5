#!/bin/sh
# Builds and tests mttk the ways a MATLAB user's platforms would, by proxy:
#   1. clang: the kernels, the C++ tests and the plug-ins, warnings as errors,
#      then every C++ and Octave test against the clang-built plug-ins;
#   2. 32-bit (-m32): the kernels and the C++ tests, run natively, or under
#      qemu-i386 where the kernel cannot run 32-bit x86 programs (or when
#      MTTK_M32_QEMU=1 asks for it);
#   3. Windows (MinGW-w64): the kernels and the C++ tests, run under wine,
#      and every gateway compiled against Octave's mex.h.
#
# Usage: scripts/portability.sh BUILD_PREFIX
set -eu
prefix=$1
jobs=$(nproc 2>/dev/null || echo 2)
gtest=/usr/src/googletest

echo "== clang"
cmake -S . -B "$prefix-clang" -DCMAKE_CXX_COMPILER=clang++ -DMTTK_BENCHMARKS=OFF \
    -DMTTK_PLUGIN_ROOT="$PWD/$prefix-clang/plugins" >/dev/null
cmake --build "$prefix-clang" -j "$jobs"
# MTTK_DEPS_DIR (install-deps.sh --path): the tests see only the programs
# of the packages the project installs, as make test does.
deps=${MTTK_DEPS_DIR:-none}
case $deps in /*|none) ;; *) deps=$PWD/$deps ;; esac
withdeps=$PWD/scripts/with-deps-path.sh
(cd "$prefix-clang" && sh "$withdeps" "$deps" ctest --output-on-failure -j "$jobs")

echo "== 32-bit"
cmake -S . -B "$prefix-m32" -DCMAKE_CXX_FLAGS=-m32 -DMTTK_PLUGINS=OFF -DMTTK_BENCHMARKS=OFF \
    -DMTTK_GTEST_SOURCE="$gtest" >/dev/null
cmake --build "$prefix-m32" -j "$jobs"
# A kernel built without 32-bit support refuses to execute the programs, and
# the shell then reads them as scripts ('Syntax error: "(" unexpected'). An
# empty program tells which case this is before any test runs.
probe=$prefix-m32/probe32
echo 'int main() { return 0; }' | c++ -m32 -x c++ - -o "$probe"
run32=""
if [ "${MTTK_M32_QEMU:-0}" = 1 ]; then
    echo "32-bit tests run under qemu-i386 (MTTK_M32_QEMU=1)"
    run32=qemu-i386
elif ! "$probe" >/dev/null 2>&1; then
    echo "this kernel cannot run 32-bit x86 programs: the 32-bit tests run under qemu-i386"
    run32=qemu-i386
else
    echo "32-bit tests run natively"
fi
if [ -n "$run32" ] && ! "$run32" "$probe"; then
    echo "portability: qemu-i386 cannot run the 32-bit probe either (Debian package qemu-user)" >&2
    exit 1
fi
$run32 "$prefix-m32/mttk_tests" --gtest_brief=1
$run32 "$prefix-m32/mttk_alloc_tests" --gtest_brief=1

echo "== Windows (MinGW-w64, run under wine)"
cmake -S . -B "$prefix-mingw" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DMTTK_PLUGINS=OFF -DMTTK_BENCHMARKS=OFF -DMTTK_GTEST_SOURCE="$gtest" >/dev/null
cmake --build "$prefix-mingw" -j "$jobs"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX="$PWD/$prefix-mingw/wineprefix" WINEDEBUG=-all
"$wine" "$prefix-mingw/mttk_tests.exe" --gtest_brief=1
"$wine" "$prefix-mingw/mttk_alloc_tests.exe" --gtest_brief=1

echo "== every gateway against Octave's mex.h with MinGW (compile only)"
octinc=$(mkoctfile -p OCTINCLUDEDIR)
cxxflags=$(sh scripts/plugin-list.sh cxxflags)
for entry in $(sh scripts/plugin-list.sh plugins); do
    # shellcheck disable=SC2086
    x86_64-w64-mingw32-g++-posix $cxxflags -c -o /dev/null -Wall -Wextra -Wpedantic \
        -Wconversion -Wsign-conversion -Werror -isystem "$octinc" -isystem "$octinc/.." \
        -Igateway -Ikernels/include "$entry.cpp"
    echo "compiled $entry.cpp"
done
echo "portability: all builds passed"
