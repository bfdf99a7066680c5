#!/bin/sh
# Makes sure that the tools building and testing mttk needs are here.
#
# On Debian, as root, it installs the packages that are missing (apt-get
# update runs once, and only when something has to be installed). Anywhere
# else, without the right to install, or when apt-get fails, it looks for
# the tools themselves (commands, headers, modules): when they are all there
# the build goes on, otherwise it names what is missing and fails.
#
# Usage: scripts/install-deps.sh [--path DIR] [extra-debian-package ...]
#
# --path DIR: afterwards, on Debian, link into DIR/bin every program of the
# packages this script installs (with what they depend on, and the
# packages every Debian system has), and list those packages in
# DIR/packages. make test runs the tests with PATH=DIR/bin and checks the
# Python modules they import against DIR/packages, so that a program or
# module installed on this machine by hand, and not by this script, fails
# the tests here as it would on a fresh machine.
set -eu

pathdir=""
if [ "${1:-}" = "--path" ]; then
    pathdir=${2:?install-deps: --path needs a folder}
    shift 2
fi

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
        python3-matplotlib) module matplotlib ;;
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

# closure: the installed packages that $packages need (their Depends and
# Pre-Depends, followed through alternatives and virtual packages that are
# installed), and those every Debian system has (Essential, or required),
# one a line.
closure() {
    dpkg-query -W -f='${Package}\t${Status}\t${Essential}\t${Priority}\t${Provides}\t${Depends}, ${Pre-Depends}\n' |
        awk -F '\t' -v wanted="$packages" '
        function bare(d) { sub(/\(.*/, "", d); sub(/:.*/, "", d); gsub(/[ \t]/, "", d); return d }
        $2 ~ /installed$/ && $2 !~ /not-installed/ {
            installed[$1] = 1; deps[$1] = $6
            n = split($5, pv, ","); for (i = 1; i <= n; i++) provider[bare(pv[i])] = provider[bare(pv[i])] " " $1
            if ($3 == "yes" || $4 == "required") queue[++tail] = $1
        }
        END {
            n = split(wanted, w, /[ \t\n]+/); for (i = 1; i <= n; i++) if (w[i] != "") queue[++tail] = w[i]
            for (head = 1; head <= tail; head++) {
                p = queue[head]
                if (p in seen || !(p in installed)) continue
                seen[p] = 1; print p
                m = split(deps[p], alt, ",")
                for (i = 1; i <= m; i++) {
                    k = split(alt[i], choice, "|")
                    for (j = 1; j <= k; j++) {
                        d = bare(choice[j]); if (d == "") continue
                        if (d in installed) queue[++tail] = d
                        if (d in provider) { q = split(provider[d], via, " "); for (l = 1; l <= q; l++) queue[++tail] = via[l] }
                    }
                }
            }
        }'
}

# programs DIR: DIR/bin holds links to the programs of closure's packages
# (with Octave's own helper programs), DIR/packages their names.
programs() {
    # Only a folder this script made is emptied: DIR/bin holds nothing but
    # links, beside DIR/packages (so that --path /usr cannot remove /usr/bin).
    if [ -e "$1/bin" ] && { [ ! -f "$1/packages" ] || [ -n "$(find "$1/bin" -mindepth 1 ! -type l -print -quit)" ]; }; then
        echo "install-deps: $1/bin is not a folder of links that --path made; not touching it" >&2
        exit 1
    fi
    rm -rf "$1/bin"
    mkdir -p "$1/bin"
    closure | sort > "$1/packages"
    # shellcheck disable=SC2046
    dpkg-query -L $(cat "$1/packages") 2>/dev/null | grep -E '^((/usr)?/s?bin|/usr/libexec/octave/.*/exec/[^/]+)/[^/]+$' |
        sort -u > "$1/files"
    # Names that Debian's alternatives give those programs (gnuplot for
    # gnuplot-nox, say).
    for f in /usr/bin/* /usr/sbin/*; do
        case $(readlink "$f") in
            /etc/alternatives/*)
                target=$(readlink -f "$f")
                grep -qx "$target" "$1/files" && echo "$f" ;;
        esac
    done >> "$1/files"
    while read -r f; do
        if [ -x "$f" ] && [ ! -d "$f" ] && [ ! -e "$1/bin/${f##*/}" ]; then
            ln -s "$f" "$1/bin/${f##*/}"
        fi
    done < "$1/files"
    rm -f "$1/files"
    echo "install-deps: $(ls "$1/bin" | wc -l) programs of $(wc -l < "$1/packages") packages in $1/bin"
}

install() {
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
    [ -z "$missing" ] && return 0
    packages=$missing
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "install-deps: installing$missing"
        export DEBIAN_FRONTEND=noninteractive
        # shellcheck disable=SC2086
        if apt-get update -q && apt-get install -y -q --no-install-recommends $missing; then
            return 0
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
}

all=$packages
install
packages=$all
if [ -n "$pathdir" ]; then
    if command -v dpkg-query >/dev/null 2>&1; then
        programs "$pathdir"
    else
        # Not Debian: no package list to check against; the tests run with
        # the PATH as it is (with-deps-path.sh finds no DIR/bin).
        mkdir -p "$pathdir"
    fi
fi
exit 0
