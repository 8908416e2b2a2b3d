#!/bin/sh
# Builds the help of the toolbox in a build folder:
#   <build>/jar/scilab_en_US_help.jar   the chapter for Scilab's help browser
#   <build>/doc/html/                   the same pages as HTML (index.html)
# from the DocBook pages help/en_US/*.xml.
#   help/build_help.sh <source root> <build dir>
# Needs Debian's full `scilab` package (Java); without a display it runs Scilab
# under a virtual display (Xvfb, package xvfb). Exits 77 when either is missing.
set -eu
src=$1
build=$2
command -v scilab >/dev/null 2>&1 || { echo "help: the full scilab package is not installed"; exit 77; }
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null 2>&1 || { echo "help: no display and no Xvfb"; exit 77; }
fi
work="$build/help"
rm -rf "$work/en_US" "$build/jar" "$build/html"
mkdir -p "$work/en_US"
cp "$src"/help/en_US/*.xml "$work/en_US/"
log="$build/help/build.log"
# Scilab writes Java graphics traces on standard error that do not matter here;
# they go to the log, which is shown when the build fails. The run has a time
# limit and is tried again when it hangs (scripts/xrun.sh).
if ! LANG=C.UTF-8 sh "$src/scripts/xrun.sh" "$log" scilab -nw -nb -quit \
     -e "vantra_help_root = '$build'; exec('$src/help/build_help.sce', -1);" ||
   [ ! -f "$build/jar/scilab_en_US_help.jar" ]; then
  grep -v '^\s*\[[0-9]*\]:' "$log" | tail -n 40
  echo "help: the build failed (log: $log)"
  exit 1
fi
rm -rf "$build/doc/html"
mkdir -p "$build/doc"
mv "$build/html/en_US" "$build/doc/html"
rm -rf "$build/html"
echo "help: $build/jar/scilab_en_US_help.jar and $build/doc/html/index.html"
