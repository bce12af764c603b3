#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor. Without a display
# (no $DISPLAY or $WAYLAND_DISPLAY) it runs inside a virtual X server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" dezoruza
app="${JX_BUILD_DIR:-$here/build}/bin/dezoruza"

# One editor per user: its lock file lives in the per-user runtime folder.
runtime="${XDG_RUNTIME_DIR:+$XDG_RUNTIME_DIR/JX}"
runtime="${runtime:-/tmp/JX-$(id -u)}"
lock="$runtime/DeZoruza_SingleInstance.lock"
running_pid="$(lslocks -n -o PID,PATH 2>/dev/null | awk -v p="$lock" '$2 == p { print $1; exit }')"
if [ -n "$running_pid" ]; then
  running_display="$(tr '\0' '\n' < "/proc/$running_pid/environ" 2>/dev/null | sed -n 's/^DISPLAY=//p' | head -n 1)"
  echo "run: the editor is already running (pid $running_pid, display ${running_display:-unknown})."
  if [ -n "${DISPLAY:-}" ] && [ "${running_display:-}" = "$DISPLAY" ]; then
    echo "run: bringing its window to the front."
    exec "$app" "$@"
  fi
  echo "run: it was started on another (possibly virtual) display, so a second launch cannot show it here."
  if [ -n "${running_display:-}" ]; then
    echo "run: to look at it, attach a VNC server to that display (x11vnc -display $running_display) or take"
    echo "run: a screenshot (xwd -root -display $running_display -out shot.xwd; xwd is in x11-utils)."
  fi
  echo "run: to stop it, press Ctrl+C in the terminal that started it, or run: kill $running_pid"
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting the editor under xvfb-run (screen 1920x1080)"
  echo "run: press Ctrl+C here (or kill its pid) to stop it; it saves the open project first"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app" "$@"
fi
exec "$app" "$@"
