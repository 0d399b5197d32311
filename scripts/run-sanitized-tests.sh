#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (installed into build-asan/install) and runs every test there.
# Python is not instrumented, so the sanitizer runtime is preloaded into it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-asan}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZANDREL_SANITIZE=address,undefined \
      -DCMAKE_INSTALL_PREFIX="$build/install"
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" >/dev/null
export LD_PRELOAD="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)"
# CPython keeps its own objects until exit; leaks are checked with valgrind instead.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Python objects from the system allocator, so that ASan sees a freed wrapper
# or dict read again (pymalloc would keep its memory in its own pools).
export PYTHONMALLOC=malloc
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
