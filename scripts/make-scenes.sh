#!/bin/sh
# Writes the evaluation benchmarks' scenes (gt.csv and res.csv) into
# OUT/people50 and OUT/people200 with the scene generator, and a MOT
# benchmark folder into OUT/motfolder with gen_mot_folder.py beside it, unless
# they are there already. Debian's python3 carries numpy (python3-numpy).
#
# Usage: scripts/make-scenes.sh OUT GENERATOR
set -eu
out=$1
gen=${2:-}
if [ -z "$gen" ] || [ ! -f "$gen" ]; then
    echo "make-scenes: no scene generator (gen_scene.py) found; the evaluation benchmarks are skipped"
    exit 0
fi
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
scene() {
    dir=$out/$1
    shift
    [ -f "$dir/res.csv" ] && return 0
    mkdir -p "$dir"
    echo "make-scenes: $dir"
    "$python" "$gen" --out "$dir" "$@"
}
scene people50 --targets 50
scene people200 --targets 200 --fp 8
# The end-to-end evaluation benchmark's MOT folder: 7 sequences of 1,000
# frames with 30 people, from the folder generator beside the scene one.
motgen=$(dirname "$gen")/gen_mot_folder.py
if [ -f "$motgen" ] && [ ! -f "$out/motfolder/res/SEQ-07.txt" ]; then
    mkdir -p "$out/motfolder"
    echo "make-scenes: $out/motfolder"
    "$python" "$motgen" --out "$out/motfolder"
fi
