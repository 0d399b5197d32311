#!/usr/bin/env bash
# Builds the libraries and the libFuzzer target with clang, ASan and UBSan
# into build-fuzz/, fuzzes every delivered type in parallel (one process per
# type), then re-minimizes tests/fuzz/corpus: the seeds plus what adds coverage.
#   FUZZ_SECONDS  seconds per type (default 180)
#   BUILD_DIR     build tree (default ./build-fuzz)
#   JOBS          parallel build jobs (default: every core)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$here/build-fuzz}
seconds=${FUZZ_SECONDS:-180}
corpus=$here/tests/fuzz/corpus
work=$build/fuzz-work

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DZANDREL_SANITIZE=address,undefined -DZANDREL_BUILD_FUZZERS=ON \
      -DCMAKE_INSTALL_PREFIX="$build/install" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target deserialize_fuzzer
fuzzer=$build/tests/fuzz/deserialize_fuzzer

# UBSan reports must stop the run like ASan ones.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
limits=(-max_len=4096 -len_control=100 -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10)
types="TactileSensorSurface GripperSensorData BodySensorData PvatData__7 PvatData__32 PCLData EventsInfo"

rm -rf "$work"
mkdir -p "$work"
pids=()
for type in $types; do
  mkdir -p "$work/$type"
  ZANDREL_FUZZ_TYPE=$type "$fuzzer" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/$type-" "$work/$type" "$corpus" >"$work/$type.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
for type in $types; do
  printf '%-22s %s\n' "$type" "$(grep -E '^stat::number_of_executed_units' "$work/$type.log" || echo 'no stats: see log')"
done
ls "$work"/*-crash-* "$work"/*-leak-* "$work"/*-oom-* "$work"/*-timeout-* "$work"/*-malloc-limit-* 2>/dev/null || true

# Minimize: the named seeds, plus whatever else adds coverage (crashing
# inputs are not taken; once fixed, copy them in by hand).
merged=$work/merged
mkdir -p "$merged"
cp "$corpus"/seed-* "$merged"/
type_dirs=()
for type in $types; do type_dirs+=("$work/$type"); done
"$fuzzer" -merge=1 "${limits[@]}" "$merged" "$corpus" "${type_dirs[@]}" >"$work/merge.log" 2>&1
rm -rf "$corpus"
cp -r "$merged" "$corpus"
echo "corpus: $(ls "$corpus" | wc -l) files, $(cat "$corpus"/* | wc -c) bytes"
exit $status
