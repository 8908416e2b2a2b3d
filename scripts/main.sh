#!/usr/bin/env bash
# Builds everything and solves a least-squares problem with all seven
# commands in Scilab (the embedded demo). Without Scilab, the same seven
# solves run through the command-line tool on its embedded default problem.
#   VANTRA_DEMO_MATRIX=<file.rra> scripts/main.sh   solves a Harwell-Boeing matrix instead
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
build="${VANTRA_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
if command -v scilab-cli >/dev/null 2>&1 && [[ -f "$build/lib/libvantra_scilab.so" ]]; then
  VANTRA_MODULE="$build/lib/libvantra_scilab.so" scilab-cli -nb -nouserstartup -quit \
    -e "exec('$root/loader.sce', -1); exec('$root/demos/all_commands.dem.sce', -1);"
else
  "$build/bin/vantra-solve" --method all "$@"
fi
