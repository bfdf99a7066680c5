#!/bin/sh
# Prints what plugins.txt registers, for the shell scripts that build:
#   scripts/plugin-list.sh plugins     <folder>/<name> of every plug-in, one a line
#   scripts/plugin-list.sh cxxflags    the flags every source is compiled with
#                                      (likewise any other "name = value" setting)
#
# Usage: scripts/plugin-list.sh plugins|SETTING [LIST]   (default: plugins.txt beside scripts/)
set -eu
list=${2:-$(dirname "$0")/../plugins.txt}
case $1 in
    plugins) sed -e 's/#.*//' -e '/=/d' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$list" ;;
    *) sed -n -e 's/#.*//' -e "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$list" ;;
esac
