#!/bin/sh
# Runs COMMAND with PATH (and Octave's EXEC_PATH) set to DIR/bin and
# MTTK_DEPS_PACKAGES to DIR/packages, as scripts/install-deps.sh --path DIR
# left them: only the programs and Python modules of the packages it
# installs are then found.
# Where there is no DIR/bin (not Debian), COMMAND runs as it is.
#
# Usage: scripts/with-deps-path.sh DIR COMMAND [ARG ...]
set -eu
dir=$(cd "$1" 2>/dev/null && pwd) || dir=""
shift
if [ -n "$dir" ] && [ -d "$dir/bin" ]; then
    PATH=$dir/bin
    # Octave puts its own program folders, /usr/bin among them, before the
    # PATH it was given, unless told where its programs are.
    OCTAVE_EXEC_PATH=$dir/bin
    MTTK_DEPS_PACKAGES=$dir/packages
    export PATH OCTAVE_EXEC_PATH MTTK_DEPS_PACKAGES
fi
exec "$@"
