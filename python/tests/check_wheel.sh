#!/bin/sh
# The wheel as the README builds it: pip wheel from the repository root,
# installed into a fresh venv that sees the system's packages, then
# mttk-eval from that venv on a generated benchmark folder, which must print
# the same CSV as the package CMake built (on PYTHONPATH here).
#
# Usage: python/tests/check_wheel.sh PYTHON SCRATCH
set -eu
python=$1
scratch=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$root"
"$python" -m pip wheel --no-build-isolation --no-deps -q -w "$scratch/wheels" .
"$python" -m venv --system-site-packages "$scratch/venv"
env -u PYTHONPATH "$scratch/venv/bin/python" -m pip install -q --no-deps --no-index "$scratch"/wheels/mttk-*.whl
"$python" python/tests/motfolder.py "$scratch/folder" --sequences 3 --frames 30 --no-result-every 3
"$python" -m mttk.eval "$scratch/folder/gt" "$scratch/folder/res" --quiet --missing-as-empty \
    --csv "$scratch/built.csv" >/dev/null
(cd "$scratch" && env -u PYTHONPATH venv/bin/mttk-eval folder/gt folder/res --quiet --missing-as-empty \
    --csv wheel.csv >/dev/null)
# The venv's mttk must be the wheel's, not the build folder's.
where=$(cd "$scratch" && env -u PYTHONPATH venv/bin/python -c 'import mttk; print(mttk.__file__)')
case $where in
    "$scratch"/venv/*) ;;
    *) echo "check_wheel: the venv imported mttk from $where" >&2; exit 1 ;;
esac
cmp "$scratch/built.csv" "$scratch/wheel.csv"
echo "check_wheel: the wheel's mttk-eval prints what the CMake build prints"
