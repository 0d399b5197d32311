#!/usr/bin/env bash
# Runs every test of the build tree (C++ and Python) and ends with ctest's summary.
# Arguments go to ctest: scripts/run-tests.sh -R python runs the matching tests.
#   BUILD_DIR  build tree (default ./build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/not-through-sudo.sh"
refuse_sudo "${BUILD_DIR:+BUILD_DIR=$(printf %q "$BUILD_DIR") }$0${*:+$(printf ' %q' "$@")}"
BUILD_DIR=${BUILD_DIR:-$here/build}
# ctest in a tree it cannot write runs no test; say why instead.
if [ ! -f "$BUILD_DIR/CTestTestfile.cmake" ]; then
  echo "run-tests.sh: no build tree in $BUILD_DIR; build it first with scripts/setup-and-build.sh" >&2
  exit 1
fi
if [ -n "$(find "$BUILD_DIR" ! -writable -print -quit 2>/dev/null)" ]; then
  echo "run-tests.sh: $BUILD_DIR is not writable by $(id -un) (left by a run as root?); remove it" \
       "(sudo rm -rf $BUILD_DIR) and run scripts/setup-and-build.sh as $(id -un)" >&2
  exit 1
fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
