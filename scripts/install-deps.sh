#!/bin/sh
# Installs the Debian packages that building and testing mttk needs, but only
# those that are missing. apt-get update runs once, and only when something
# has to be installed.
#
# Usage: scripts/install-deps.sh [extra-package ...]
set -eu

packages="octave liboctave-dev cmake g++ make libgtest-dev libbenchmark-dev $*"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ ! -r /etc/debian_version ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "install-deps: this is not a Debian system; please install:$missing" >&2
    exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages:$missing" >&2
    echo "install-deps: run as root (or: sudo apt-get install$missing) and try again" >&2
    exit 1
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
