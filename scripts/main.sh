#!/usr/bin/env bash
# Builds everything and solves a least-squares problem with all seven
# commands.
#   scripts/main.sh                 in Scilab, the embedded demo (without
#                                   Scilab: the command-line tool on its
#                                   embedded default problem)
#   VANTRA_DEMO_MATRIX=<file.rra> scripts/main.sh
#                                   the same on a Harwell-Boeing matrix
#   scripts/main.sh ARGS...         the command-line tool with these arguments
#                                   (vantra-solve --method all ARGS...), with or
#                                   without Scilab; see tools/vantra-solve/README.md
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
build="${VANTRA_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
demo_matrix="${VANTRA_DEMO_MATRIX:-}"
if [[ -n "$demo_matrix" && ! -f "$demo_matrix" ]]; then
  echo "scripts/main.sh: VANTRA_DEMO_MATRIX names no file: $demo_matrix" >&2
  exit 2
fi
if (($# == 0)) && command -v scilab-cli >/dev/null 2>&1 && [[ -f "$build/lib/libvantra_scilab.so" ]]; then
  if [[ -n "$demo_matrix" ]]; then
    VANTRA_DEMO_MATRIX="$(cd "$(dirname "$demo_matrix")" && pwd)/$(basename "$demo_matrix")"
    export VANTRA_DEMO_MATRIX
  fi
  VANTRA_MODULE="$build/lib/libvantra_scilab.so" scilab-cli -nb -nouserstartup -quit \
    -e "exec('$root/loader.sce', -1); exec('$root/demos/all_commands.dem.sce', -1);"
elif (($# == 0)) && [[ -n "$demo_matrix" ]]; then
  "$build/bin/vantra-solve" --method all "$demo_matrix"
else
  if (($# > 0)); then echo "scripts/main.sh: running vantra-solve --method all $*"; fi
  "$build/bin/vantra-solve" --method all "$@"
fi
