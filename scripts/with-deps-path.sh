#!/bin/sh
# Runs COMMAND with PATH (and Octave's EXEC_PATH) set to DIR/bin and
# MTTK_DEPS_PACKAGES to DIR/packages, as scripts/install-deps.sh --path DIR
# left them: only the programs and Python modules of the packages it
# installs are then found.
# Where DIR has no bin (not Debian), COMMAND runs as it is; DIR 'none'
# runs it as it is anywhere. A DIR that is not there is an error.
#
# Usage: scripts/with-deps-path.sh DIR COMMAND [ARG ...]
set -eu
if [ $# -lt 2 ]; then
    echo "usage: scripts/with-deps-path.sh DIR COMMAND [ARG ...]" >&2
    exit 2
fi
# 'none' runs COMMAND as it is; any other DIR must be what install-deps.sh
# --path wrote, or the tests would run unguarded without a word.
if [ "$1" = none ]; then
    shift
    exec "$@"
fi
dir=$(cd "$1" 2>/dev/null && pwd) || dir=""
if [ -z "$dir" ]; then
    echo "with-deps-path: no folder $1; run scripts/install-deps.sh --path $1 first" >&2
    exit 2
fi
shift
if [ -d "$dir/bin" ]; then
    PATH=$dir/bin
    # Octave puts its own program folders, /usr/bin among them, before the
    # PATH it was given, unless told where its programs are.
    OCTAVE_EXEC_PATH=$dir/bin
    MTTK_DEPS_PACKAGES=$dir/packages
    export PATH OCTAVE_EXEC_PATH MTTK_DEPS_PACKAGES
fi
exec "$@"
