#!/bin/sh
# Writes OUTDIR/mttk-<version>.tar.gz, an Octave package built from this
# working tree: every plug-in that plugins.txt registers as it stands now (with
# the kernels, built by src/Makefile), its help file, the helpers in utils/,
# the toolkit and the examples (the occlusion model, its plain reference and
# the demo tracker). Needs only sh, cp and tar.
#
# Usage: scripts/make-dist.sh [OUTDIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
outdir=${1:-build}
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
version=$(sed -n 1p "$root/VERSION")
name=mttk-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg=$stage/$name
mkdir -p "$pkg/src/kernels/src" "$pkg/src/kernels/include" "$pkg/src/gateway" \
         "$pkg/src/plugins" "$pkg/inst"

# Sources: the kernels, the shared gateway layer and every gateway with its help.
# Kernel sources with their private headers, and each family's subfolder
# (track/, ...) as it is.
for src in "$root"/kernels/src/*.cpp "$root"/kernels/src/*.hpp; do
    if [ -e "$src" ]; then cp "$src" "$pkg/src/kernels/src/"; fi
done
for family in "$root"/kernels/src/*/; do
    if [ -d "$family" ]; then cp -R "$family" "$pkg/src/kernels/src/"; fi
done
cp -R "$root/kernels/include/mttk" "$pkg/src/kernels/include/"
cp "$root"/gateway/*.hpp "$pkg/src/gateway/"
plugins=""
for entry in $(sh "$root/scripts/plugin-list.sh" plugins); do
    cp "$root/$entry.cpp" "$pkg/src/plugins/"
    if [ -e "$root/$entry.m" ]; then cp "$root/$entry.m" "$pkg/src/plugins/"; fi
    plugins="$plugins $(basename "$entry")"
done
cp "$root/pkg/Makefile" "$pkg/src/Makefile"
cp "$root/plugins.txt" "$pkg/src/plugins.txt"

# Functions written in the language itself go to inst/.
list_m() {  # the function names of the .m files in the folders given
    for f in "$@"; do [ -e "$f" ] && basename "$f" .m; done
    return 0
}
cp "$root"/utils/*.m "$pkg/inst/"
helpers=$(list_m "$root"/utils/*.m)
toolkit=""
if [ -d "$root/toolkit" ]; then
    for f in "$root"/toolkit/*.m; do [ -e "$f" ] && cp "$f" "$pkg/inst/"; done
    if [ -d "$root/toolkit/private" ]; then
        cp -R "$root/toolkit/private" "$pkg/inst/"
    fi
    toolkit=$(list_m "$root"/toolkit/*.m)
fi
# The examples: the occlusion model computeOcclusions2 with its plain
# reference, and the demo tracker, as the help of each cites the others.
cp "$root"/examples/*.m "$pkg/inst/"
examples=$(list_m "$root"/examples/*.m)

cp "$root/LICENSE" "$pkg/COPYING"
cp "$root/CHANGELOG.md" "$pkg/NEWS"
# What Octave's citation mttk shows, taken from CITATION.cff.
cff() { sed -n "s/^$1: *\"*\([^\"]*\)\"* *\$/\1/p" "$root/CITATION.cff" | head -n 1; }
cat > "$pkg/CITATION" <<CITE
To cite mttk in publications, please use:

  $(sed -n 's/^ *- name: *"*\([^"]*\)"*$/\1/p' "$root/CITATION.cff" | head -n 1) ($(cff date-released | cut -c1-4)).
  $(cff title), version $version ($(cff date-released)).

The same in the Citation File Format: CITATION.cff in the source tree.
CITE
date=$(git -C "$root" log -1 --format=%cd --date=short 2>/dev/null || date -u +%Y-%m-%d)
cat > "$pkg/DESCRIPTION" <<DESC
Name: mttk
Version: $version
Date: $date
Author: the mttk developers
Maintainer: the mttk developers
Title: Multi-target tracking kernels
Description: C++ plug-ins (MEX files) for the numeric heart of an
 energy-minimising multi-target tracker: energy terms with exact gradients,
 the state unpacker, a Tsai camera projection, optimal assignment, and
 CLEAR MOT and identity evaluation of tracks, with a tracking toolkit.
Depends: octave (>= 7.1.0)
SystemRequirements: a C++17 compiler that mkoctfile uses
License: BSD-3-Clause
Categories: Tracking
DESC

index_section() {  # a category heading and its functions, one a line
    [ -n "$2" ] || return 0
    echo "$1"
    for f in $2; do echo " $f"; done
}
{
    echo "mttk >> Multi-target tracking kernels"
    index_section "Plug-ins" "$plugins"
    index_section "Helpers" "$helpers"
    index_section "Toolkit" "$toolkit"
    index_section "Examples" "$examples"
} > "$pkg/INDEX"

tar -czf "$outdir/$name.tar.gz" -C "$stage" "$name"
echo "$outdir/$name.tar.gz"
