#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test command).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
for b in "${JX_BUILD_DIR:-$here/build}"/bin/*_bench; do
  echo "== $(basename "$b")"
  if [ -z "${DISPLAY:-}" ]; then xvfb-run -a "$b" "$@"; else "$b" "$@"; fi
done
