#!/usr/bin/env bash
# Runs every test of the build tree (C++ and Python) and ends with ctest's summary.
#   BUILD_DIR  build tree (default ./build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$here/build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
