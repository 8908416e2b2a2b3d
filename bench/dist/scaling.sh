#!/usr/bin/env bash
# Strong scaling of vantra-solve-mpi against PETSc's KSPLSQR (lsqr_peer) on
# the same generated problems, matrices and process counts, in one run:
#   bench/dist/scaling.sh [BUILD_DIR] [PROCESS COUNTS...]
# Prints one table row per problem and count: our time, iterations and
# recomputed nrel, the peer's, their ratio, our parallel efficiency against
# one process, and the peak memory of the largest process of each.
set -euo pipefail
build="${1:-build}"
shift || true
counts=("$@")
((${#counts[@]})) || counts=(1 2 4 8)
problems=(${VANTRA_SCALING_PROBLEMS:-grad3d:60 random:10000000:1000000})
mpirun=(mpirun --oversubscribe)
[[ $(id -u) -eq 0 ]] && mpirun+=(--allow-run-as-root)

field() { grep -o "\"$1\": [^,}]*" <<<"$2" | head -1 | sed 's/.*: //; s/"//g'; }

printf "%-26s %3s | %8s %5s %9s %7s | %8s %5s %9s %7s | %6s %5s\n" problem np "ours s" its nrel "MiB" \
  "lsqr s" its nrel "MiB" "ratio" "eff"
for p in "${problems[@]}"; do
  base=""
  for np in "${counts[@]}"; do
    ours=$("${mpirun[@]}" -np "$np" "$build/bin/vantra-solve-mpi" --generate "$p" --json)
    peer=$("${mpirun[@]}" -np "$np" "$build/bin/lsqr_peer" --generate "$p")
    t=$(field seconds "$ours"); tp=$(field seconds "$peer")
    [[ -z $base ]] && base=$t
    printf "%-26s %3s | %8.3f %5s %9.2e %7.0f | %8.3f %5s %9.2e %7.0f | %6.2f %4.0f%%  %s\n" "$p" "$np" \
      "$t" "$(field iterations "$ours")" "$(field nrel "$ours")" "$(field peak_memory_mib "$ours")" \
      "$tp" "$(field iterations "$peer")" "$(field nrel "$peer")" "$(field peak_memory_mib "$peer")" \
      "$(awk -v a="$tp" -v b="$t" 'BEGIN{print a/b}')" \
      "$(awk -v b="$base" -v t="$t" -v n="$np" 'BEGIN{print 100*b/(t*n)}')" "$(field chosen "$ours")"
  done
done
