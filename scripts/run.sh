#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor. Without a display
# (no $DISPLAY or $WAYLAND_DISPLAY) it runs inside a virtual X server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" dezoruza
app="${JX_BUILD_DIR:-$here/build}/bin/dezoruza"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting the editor under xvfb-run (screen 1920x1080)"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app" "$@"
fi
exec "$app" "$@"
