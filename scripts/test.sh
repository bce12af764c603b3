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
# The fuzz targets run for a bounded time first (JX_FUZZ_SECONDS per target,
# 0 skips them), so the test runner's summary stays the last thing printed.
fuzz_status=0
if [ "${JX_FUZZ_SECONDS:-60}" != 0 ]; then
  bash "$here/scripts/fuzz.sh" "${JX_FUZZ_SECONDS:-60}" || fuzz_status=$?
fi
ctest_status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@" || ctest_status=$?
if [ "$ctest_status" != 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
  # The failing checks themselves, without the logging around them, so a long
  # log cut short by whoever reads it still shows why the run failed.
  echo "---- failed checks ----"
  grep -a -A6 -E ': Failure$|^\[  FAILED  \]|^FAIL!  :|Test timeout|Subprocess aborted|Exception: ' Testing/Temporary/LastTest.log \
    | grep -a -v -E '^\[[0-9]{4}-[0-9]{2}-[0-9]{2} ' | tail -n 80 || true
fi
if [ "$fuzz_status" != 0 ]; then
  echo "test: the fuzz run failed (see above)" >&2
  exit "$fuzz_status"
fi
exit "$ctest_status"
