#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
build="${JX_BUILD_DIR:-$here/build}"
cd "$build"
# Only read by sanitizer builds (JX_CMAKE_ARGS=-DJX_SANITIZE=address or =thread).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$here/tests/tsan.supp}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
