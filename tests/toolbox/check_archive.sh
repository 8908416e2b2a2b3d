#!/bin/sh
# Makes the toolbox archive from a build folder, installs it with Scilab's
# module manager into a fresh Scilab user folder (HOME) from the local file,
# offline, then in a new session (where the module manager loads it at
# startup) solves a problem, checks vantra_version() and opens the help.
#   check_archive.sh <source root> <build dir> <scratch dir>
# Exits 77 (skipped) when Scilab or the Scilab module is missing.
set -eu
src=$1
build=$2
work=$3
command -v scilab-cli >/dev/null 2>&1 || { echo "skipped: scilab-cli not found"; exit 77; }
[ -f "$build/lib/libvantra_scilab.so" ] || { echo "skipped: no Scilab module in $build"; exit 77; }
rm -rf "$work"
mkdir -p "$work/home"
archive=$(sh "$src/scripts/toolbox_archive.sh" "$src" "$build" "$work")
echo "archive: $archive"
version=$(sed -n 's/^Version: *//p' "$src/DESCRIPTION" | head -n 1)
# A fresh user folder, and nothing of the source tree in the environment.
unset VANTRA_MODULE DISPLAY || true
export HOME="$work/home" LANG=C.UTF-8 VANTRA_ARCHIVE="$archive" VANTRA_VERSION="$version"
scilab-cli -nb -quit -f "$src/tests/toolbox/install_archive.sce"
if command -v scilab >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1 &&
   [ -n "$(ls /usr/share/scilab/modules/helptools/jar/*_help.jar 2>/dev/null)" ]; then
  # A Scilab with Java, for the help browser (its traces go to the log).
  if ! sh "$src/scripts/xrun.sh" "$work/use.log" scilab -nw -nb -quit -f "$src/tests/toolbox/use_installed.sce"; then
    grep -v '^\s*\[[0-9]*\]:' "$work/use.log" | tail -n 30
    echo "FAIL: the installed toolbox did not work"
    exit 1
  fi
  grep -E '^(help chapter|vantra )' "$work/use.log"
else
  echo "note: no Scilab with Java and its help (packages scilab, scilab-doc, xvfb): help not checked"
  scilab-cli -nb -quit -f "$src/tests/toolbox/use_installed.sce"
fi
echo "toolbox archive installs and works"
