#!/usr/bin/env bash
# Builds everything and solves the embedded default least-squares problem with
# every command.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VANTRA_WITH_SCILAB="${VANTRA_WITH_SCILAB:-0}" bash "$root/scripts/deps.sh"
build="${VANTRA_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
"$build/bin/vantra-solve" --method all "$@"
