#!/bin/sh
# Makes sure that the tools building and testing mttk needs are here.
#
# On Debian, as root, it installs the packages that are missing (apt-get
# update runs once, and only when something has to be installed). Anywhere
# else, without the right to install, or when apt-get fails, it looks for
# the tools themselves (commands, headers, modules): when they are all there
# the build goes on, otherwise it names what is missing and fails.
#
# Usage: scripts/install-deps.sh [extra-debian-package ...]
set -eu

# The Python package (python/) builds with pybind11 against Debian's Python
# and tests with pytest and Dask; its wheel builds with pip and setuptools.
python_packages="python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
    python3-dask python3-distributed python3-pip python3-setuptools python3-wheel python3-venv"
packages="octave liboctave-dev cmake g++ make libgtest-dev libbenchmark-dev python3-yaml
    $python_packages $*"

# compiles CODE (C++ read from stdin) with the compiler CXX and extra FLAGS
compiles() {
    cxx=$1; shift
    command -v "$cxx" >/dev/null 2>&1 &&
        "$cxx" -x c++ "$@" - -o /dev/null >/dev/null 2>&1
}

# header FILE: the C++ compiler finds #include <FILE>
header() {
    printf '#include <%s>\n' "$1" | compiles "${CXX:-c++}" -E
}

# module NAME: Debian's Python (or the one on PATH) imports NAME
module() {
    /usr/bin/python3 -c "import $1" || python3 -c "import $1"
}

# have PACKAGE: 0 when what the Debian package provides is here, 1 when it
# is not, 2 when this script cannot tell.
have() {
    case $1 in
        octave) command -v octave-cli ;;
        liboctave-dev) command -v mkoctfile && [ -r "$(mkoctfile -p OCTINCLUDEDIR)/mex.h" ] ;;
        cmake|make|gnuplot-nox|wine64) command -v "${1%-nox}" ;;
        g++) command -v "${CXX:-c++}" ;;
        libgtest-dev) header gtest/gtest.h ;;
        libbenchmark-dev) header benchmark/benchmark.h ;;
        python3-yaml) module yaml ;;
        python3-dev) module sysconfig && /usr/bin/python3 -c 'import os, sysconfig
raise SystemExit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' ;;
        pybind11-dev) [ -r /usr/lib/cmake/pybind11/pybind11Config.cmake ] || module pybind11 ;;
        python3-pybind11) module pybind11 ;;
        python3-numpy) module numpy ;;
        python3-pytest) module pytest ;;
        python3-dask) module dask ;;
        python3-distributed) module distributed ;;
        python3-pip) module pip ;;
        python3-setuptools) module setuptools ;;
        python3-wheel) module wheel ;;
        python3-venv) module ensurepip ;;
        clang) command -v clang++ ;;
        clang-format) command -v clang-format ;;
        libclang-rt-*-dev)
            printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
                compiles clang++ -fsanitize=fuzzer ;;
        g++-multilib) printf 'int main() { return 0; }\n' | compiles g++ -m32 ;;
        g++-mingw-w64-x86-64) command -v x86_64-w64-mingw32-g++ ;;
        *) return 2 ;;
    esac
}

# what PACKAGE: the tool that a Debian package stands for, for the message
what() {
    case $1 in
        octave) echo "octave-cli (GNU Octave)" ;;
        liboctave-dev) echo "mkoctfile and Octave's mex.h" ;;
        g++) echo "a C++17 compiler (c++, or set CXX)" ;;
        libgtest-dev) echo "GoogleTest (gtest/gtest.h)" ;;
        libbenchmark-dev) echo "Google Benchmark (benchmark/benchmark.h)" ;;
        python3-yaml) echo "Python 3 with PyYAML" ;;
        python3-dev) echo "Python 3's headers (Python.h)" ;;
        pybind11-dev|python3-pybind11) echo "pybind11" ;;
        python3-*) echo "Python 3 with ${1#python3-}" ;;
        libclang-rt-*-dev) echo "clang's libFuzzer runtime" ;;
        g++-multilib) echo "g++ -m32 (32-bit libraries)" ;;
        g++-mingw-w64-x86-64) echo "x86_64-w64-mingw32-g++" ;;
        gnuplot-nox) echo "gnuplot" ;;
        *) echo "$1" ;;
    esac
}

reason=""
if command -v dpkg-query >/dev/null 2>&1; then
    missing=""
    for p in $packages; do
        # A package whose triggers have yet to run (triggers-pending, or
        # triggers-awaited) has its files in place: it is not missing.
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
                grep -Eq "install ok (installed|triggers-pending|triggers-awaited)"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && exit 0
    packages=$missing
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "install-deps: installing$missing"
        export DEBIAN_FRONTEND=noninteractive
        # shellcheck disable=SC2086
        if apt-get update -q && apt-get install -y -q --no-install-recommends $missing; then
            exit 0
        fi
        reason="apt-get could not install$missing"
    else
        reason="not root: cannot install$missing"
    fi
else
    reason="no dpkg-query: not installing packages"
fi

# Cannot install: look for the tools themselves.
needed=""
unknown=""
for p in $packages; do
    rc=0
    have "$p" >/dev/null 2>&1 || rc=$?
    case $rc in
        0) ;;
        2) unknown="$unknown $p" ;;
        *) needed="$needed $p" ;;
    esac
done

if [ -n "$needed" ]; then
    echo "install-deps: $reason, and these are missing:" >&2
    for p in $needed; do
        echo "  $(what "$p")  (Debian package: $p)" >&2
    done
    echo "install-deps: install them (on Debian, as root: apt-get install$needed) and try again" >&2
    exit 1
fi
echo "install-deps: $reason; every tool the build needs is here, going on"
[ -z "$unknown" ] || echo "install-deps: could not check for:$unknown"
exit 0
