#!/usr/bin/env bash
# Builds the installable toolbox archive, in the layout Scilab's module
# manager (atoms) installs:
#   bash scripts/package.sh
#     -> build/vantra_<version>.bin.x86_64.linux.tar.gz (VANTRA_BUILD_DIR picks the folder)
# It installs what the build needs, including Debian's full scilab package and
# xvfb for the help jar, builds, and assembles the archive
# (scripts/toolbox_archive.sh). Install it in Scilab with
#   atomsSetConfig("offline", "True");   // only when there is no network
#   atomsInstall("<path>/vantra_<version>.bin.x86_64.linux.tar.gz", "user");
# The module manager then loads the toolbox in every new session.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VANTRA_WITH_HELP=1 bash "$root/scripts/deps.sh"
build="${VANTRA_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "${VANTRA_JOBS:-$(nproc)}"
archive=$(sh "$root/scripts/toolbox_archive.sh" "$root" "$build" "$build")
echo "toolbox archive: $archive"
