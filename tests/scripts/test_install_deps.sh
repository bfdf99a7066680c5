#!/bin/sh
# scripts/install-deps.sh where it cannot install: without dpkg-query, with
# an apt-get that fails, and (as root, with setpriv) as a user who is not
# root. It must let the build go on when the tools are here and name what is
# missing when they are not.
#
# Usage: tests/scripts/test_install_deps.sh SCRATCH
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$1
rm -rf "$scratch"
mkdir -p "$scratch"

# bin_without NAME...: a folder of links to every command on PATH but NAMEs
bin_without() {
    dir=$scratch/bin-$(echo "$*" | tr ' ' '-')
    mkdir -p "$dir"
    IFS=:
    for d in $PATH; do
        # The first folder on PATH wins, as it does for the shell.
        [ -d "$d" ] && ln -s "$d"/* "$dir"/ 2>/dev/null
    done
    unset IFS
    for n in "$@"; do rm -f "$dir/$n"; done
    echo "$dir"
}

passed=0
failed=0
# check NAME EXPECTED_RC FRAGMENT COMMAND...: run COMMAND, compare its exit
# code and look for FRAGMENT in what it printed
check() {
    name=$1; want=$2; fragment=$3; shift 3
    out=$("$@" 2>&1); rc=$?
    if [ "$rc" -eq "$want" ] && printf '%s' "$out" | grep -q -- "$fragment"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name: exit $rc (wanted $want), output:"
        printf '%s\n' "$out" | sed 's/^/    /'
    fi
}

# check_quiet NAME EXPECTED_RC FRAGMENT COMMAND...: as check, but FRAGMENT
# must not appear in what COMMAND printed
check_quiet() {
    name=$1; want=$2; fragment=$3; shift 3
    out=$("$@" 2>&1); rc=$?
    if [ "$rc" -eq "$want" ] && ! printf '%s' "$out" | grep -q -- "$fragment"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name: exit $rc (wanted $want), output (must lack \"$fragment\"):"
        printf '%s\n' "$out" | sed 's/^/    /'
    fi
}

deps=$root/scripts/install-deps.sh
nodpkg=$(bin_without dpkg-query)
nocmake=$(bin_without dpkg-query cmake)
check "no dpkg-query, every tool here" 0 "going on" env PATH="$nodpkg" sh "$deps"
check "no dpkg-query, cmake missing" 1 "cmake  (Debian package: cmake)" env PATH="$nocmake" sh "$deps"
check "no dpkg-query, a package it cannot check" 0 "could not check for: no-such-package" \
    env PATH="$nodpkg" sh "$deps" no-such-package
# dpkg's states of a package whose files are all in place, though their
# triggers have not run yet (dpkg-query's Status field): nothing is missing,
# so nothing is installed.
for state in triggers-pending triggers-awaited; do
    pending=$(bin_without dpkg-query apt-get)
    printf '#!/bin/sh\nprintf "install ok %s"\n' "$state" > "$pending/dpkg-query"
    printf '#!/bin/sh\necho "apt-get ran"\nexit 100\n' > "$pending/apt-get"
    chmod +x "$pending/dpkg-query" "$pending/apt-get"
    check_quiet "every package $state" 0 "install" env PATH="$pending" sh "$deps"
    rm -rf "$pending"
done
if [ "$(id -u)" -eq 0 ]; then
    # An apt-get that fails, as one without a network does.
    noapt=$(bin_without apt-get)
    printf '#!/bin/sh\nexit 100\n' > "$noapt/apt-get"
    chmod +x "$noapt/apt-get"
    check "root, apt-get fails" 0 "apt-get could not install no-such-package; every tool" \
        env PATH="$noapt" sh "$deps" no-such-package
else
    echo "skipped: root, apt-get fails (needs root)"
fi
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    # The checkout may lie in a folder that only root can read.
    public=$(mktemp -d)
    chmod 755 "$public"
    cp "$deps" "$public/install-deps.sh"
    user="setpriv --reuid=65534 --regid=65534 --clear-groups"
    check "not root, a package missing" 0 "not root: cannot install no-such-package; every tool" \
        $user sh "$public/install-deps.sh" no-such-package
    rm -rf "$public"
else
    echo "skipped: not root, a package missing (needs root and setpriv)"
fi
# --path DIR: links to the programs of the packages the script installs, and
# to no other: gnuplot (for the pictures) only when its package is asked for,
# through the name Debian's alternatives give it.
if command -v dpkg-query >/dev/null 2>&1 &&
        dpkg-query -W -f='${Status}' gnuplot-nox 2>/dev/null | grep -q "install ok installed"; then
    check "--path: the base packages' programs" 0 "^yes" sh -c \
        "sh '$deps' --path '$scratch/base' >/dev/null && [ -x '$scratch/base/bin/octave-cli' ] &&
         grep -qx octave '$scratch/base/packages' && [ ! -e '$scratch/base/bin/gnuplot' ] && echo yes"
    check "--path: gnuplot with its package" 0 "^yes" sh -c \
        "sh '$deps' --path '$scratch/plot' gnuplot-nox >/dev/null && [ -x '$scratch/plot/bin/gnuplot' ] && echo yes"
    check "--path: the tests see only those" 0 "^$scratch/base/bin/octave-cli" \
        sh "$root/scripts/with-deps-path.sh" "$scratch/base" sh -c 'command -v octave-cli && ! command -v gnuplot'
    # A folder it did not make is left alone (--path /usr must not empty
    # /usr/bin), and a guard folder that is not there is an error, not an
    # unguarded run.
    mkdir -p "$scratch/own/bin" && touch "$scratch/own/bin/keep"
    check "--path: a folder it did not make" 1 "not touching it" sh "$deps" --path "$scratch/own"
    check "--path: that folder kept" 0 "^kept" sh -c "[ -f '$scratch/own/bin/keep' ] && echo kept"
    check "with-deps-path: no such folder" 2 "no folder" sh "$root/scripts/with-deps-path.sh" "$scratch/nowhere" true
else
    echo "skipped: --path (needs dpkg-query and gnuplot-nox installed)"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
