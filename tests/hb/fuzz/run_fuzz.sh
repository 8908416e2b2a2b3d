#!/bin/sh
# Fuzzes the Harwell-Boeing readers for the given number of seconds:
#   tests/hb/fuzz/run_fuzz.sh <seconds>
# Configures a separate clang build (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), builds hb_fuzz, seeds a corpus from the files of
# ../shared/data in a temporary directory and runs. Exits non-zero on a
# finding (the input is kept under <build>/artifacts/).
# Environment: VANTRA_FUZZ_BUILD_DIR (default <source>/build-fuzz),
# CLANG_SUFFIX (default -14), JOBS (default 4).
set -eu

seconds=${1:?usage: run_fuzz.sh <seconds>}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
data="$src/../shared/data"
build=${VANTRA_FUZZ_BUILD_DIR:-$src/build-fuzz}
suffix=${CLANG_SUFFIX--14}
jobs=${JOBS:-$(nproc)}

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="clang$suffix" -DCMAKE_CXX_COMPILER="clang++$suffix" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DVANTRA_SANITIZE=ON -DVANTRA_FUZZ=ON -DVANTRA_BENCH=OFF >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log"
  exit 2
}
cmake --build "$build" --target hb_fuzz -j "$jobs"

corpus=$(mktemp -d "${TMPDIR:-/tmp}/vantra-hb-corpus-XXXXXX")
trap 'rm -rf "$corpus"' EXIT INT TERM
# Every data file whole, and the first 40 lines of each: short seeds with
# complete headers that the mutations can reach quickly.
if [ -d "$data" ]; then
  for f in "$data"/hb/* "$data"/mm/*; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    cp "$f" "$corpus/$name"
    head -n 40 "$f" >"$corpus/head-$name"
  done
else
  echo "no data at $data: starting from an empty corpus" >&2
fi

mkdir -p "$build/artifacts"
status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
  "$build/bin/hb_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
  "$corpus" || status=$?
if [ "$status" -ne 0 ]; then
  echo "hb_fuzz: finding (status $status); inputs in $build/artifacts/" >&2
fi
exit "$status"
