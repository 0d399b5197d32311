#!/usr/bin/env bash
# Builds the libraries and the libFuzzer target with clang, ASan and UBSan
# into build-fuzz/, fuzzes every type of the generated list (one process per
# type, PARALLEL at a time) from the committed corpus and fresh seeds, then
# re-minimizes tests/fuzz/corpus: what adds coverage beyond the seeds, which
# the replay test writes afresh.
#   FUZZ_SECONDS  seconds per type (default 180)
#   PARALLEL      fuzz processes at a time (default 4)
#   TYPES         the types to fuzz, qualified names (default: every type)
#   BUILD_DIR     build tree (default ./build-fuzz)
#   JOBS          parallel build jobs (default: PARALLEL)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$here/build-fuzz}
seconds=${FUZZ_SECONDS:-180}
parallel=${PARALLEL:-4}
corpus=$here/tests/fuzz/corpus
work=$build/fuzz-work

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DZANDREL_SANITIZE=address,undefined -DZANDREL_BUILD_FUZZERS=ON \
      -DCMAKE_INSTALL_PREFIX="$build/install" >/dev/null
cmake --build "$build" -j "${JOBS:-$parallel}" --target deserialize_fuzzer zandrel_fuzz_seeds
fuzzer=$build/tests/fuzz/deserialize_fuzzer
seeder=$build/tests/fuzz/zandrel_fuzz_seeds
types=${TYPES:-$("$seeder" --types)}

# UBSan reports must stop the run like ASan ones.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
limits=(-max_len=4096 -len_control=100 -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10)

rm -rf "$work"
mkdir -p "$work"
"$seeder" "$work/seeds"

# One folder and log per type, named without the colons.
dir_of() { echo "$work/${1//::/.}"; }

fuzz_type() {
  local dir
  dir=$(dir_of "$1")
  mkdir -p "$dir"
  ZANDREL_FUZZ_TYPE=$1 "$fuzzer" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$dir-" "$dir" "$corpus" "$work/seeds" >"$dir.log" 2>&1
}

status=0
for type in $types; do
  while (( $(jobs -rp | wc -l) >= parallel )); do
    wait -n || status=1
  done
  fuzz_type "$type" &
done
while (( $(jobs -rp | wc -l) > 0 )); do
  wait -n || status=1
done

# Per type: executions, features when the corpus was loaded and at the end,
# and how far into the run the last new input came (a plateau shows as few
# new features and an early last one).
for type in $types; do
  log=$(dir_of "$type").log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" || true)
  last=$(grep -E '^#[0-9]+.*(NEW|REDUCE) ' "$log" | tail -1 | sed -E 's/^#([0-9]+).*/\1/' || true)
  start=$(grep -m1 -oE 'INITED cov: [0-9]+ ft: [0-9]+' "$log" | sed 's/INITED //' || true)
  end=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  printf '%-48s %10s runs  %-22s -> %-22s last new at %s%%\n' "$type" "${runs:-?}" "${start:-?}" "${end:-?}" \
      "$(( ${runs:-0} > 0 ? ${last:-0} * 100 / ${runs:-1} : 0 ))"
done | tee "$work/summary.txt"
ls "$work"/*-crash-* "$work"/*-leak-* "$work"/*-oom-* "$work"/*-timeout-* "$work"/*-malloc-limit-* 2>/dev/null || true

# Minimize: on top of the seeds, whatever adds coverage (crashing inputs are
# not taken; once fixed, copy them in by hand). The seeds are left out of the
# committed corpus: the replay test writes them afresh.
merged=$work/merged
cp -r "$work/seeds" "$merged"
type_dirs=()
for type in $types; do type_dirs+=("$(dir_of "$type")"); done
"$fuzzer" -merge=1 "${limits[@]}" "$merged" "$corpus" "${type_dirs[@]}" >"$work/merge.log" 2>&1
rm "$merged"/seed-*
rm -rf "$corpus"
cp -r "$merged" "$corpus"
echo "corpus: $(ls "$corpus" | wc -l) files, $(cat "$corpus"/* | wc -c) bytes"
exit $status
