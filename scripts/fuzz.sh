#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs
# each for a bounded time, starting from its corpus in tests/fuzz/corpus.
# Fails only when a target crashes (a sanitizer report, an abort, a leak, a
# hang or a broken invariant; a fuzz build that does not compile fails too);
# the crashing input is kept in the artefact folder. Without clang the run is
# skipped with a message.
#
#   scripts/fuzz.sh [seconds per target, default 60]
# Environment: JX_FUZZ_BUILD_DIR (default build-fuzz), JX_FUZZ_ARTIFACTS
# (default <build>/artifacts), JX_FUZZ_JOBS (build parallelism, default 8).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="${JX_FUZZ_BUILD_DIR:-$here/build-fuzz}"
artifacts="${JX_FUZZ_ARTIFACTS:-$build/artifacts}"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros

if ! command -v clang++ >/dev/null; then
  # Not a crash: the run is skipped, loudly.
  echo "fuzz: SKIPPED, clang++ not found (scripts/setup.sh installs it)" >&2
  exit 0
fi
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJX_FUZZ=ON >/dev/null
fi
cmake --build "$build" --parallel "${JX_FUZZ_JOBS:-8}" --target jx_fuzz_project_step jx_fuzz_package

mkdir -p "$artifacts"
status=0
for target in project_step:project package:package; do
  name="${target%%:*}"
  corpus="$here/tests/fuzz/corpus/${target##*:}"
  dict="$here/tests/fuzz/$name.dict"
  dict_arg=()
  [ -f "$dict" ] && dict_arg=(-dict="$dict")
  # New inputs go to a scratch folder, so the repository's corpus stays as committed.
  scratch="$build/corpus-$name"
  mkdir -p "$scratch"
  echo "fuzz: jx_fuzz_$name for ${seconds}s"
  if ! ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
       "$build/bin/jx_fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
       -artifact_prefix="$artifacts/$name-" -print_final_stats=1 "${dict_arg[@]}" "$scratch" "$corpus" \
       >"$build/fuzz-$name.log" 2>&1; then
    echo "fuzz: jx_fuzz_$name crashed; input and log in $artifacts and $build/fuzz-$name.log" >&2
    grep -E "ERROR|runtime error|invariant broken|SUMMARY" "$build/fuzz-$name.log" | head -20 >&2 || true
    status=1
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$build/fuzz-$name.log" || true
  fi
done
exit $status
