#!/usr/bin/env bash
# Configures (once) and builds the project into build/ (or $JX_BUILD_DIR).
# Extra arguments are passed to the build tool (e.g. a target name).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${JX_BUILD_DIR:-$here/build}"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${JX_BUILD_TYPE:-RelWithDebInfo}" ${JX_CMAKE_ARGS:-}
fi
cmake --build "$build" --parallel "$(nproc)" ${1:+--target "$@"}
