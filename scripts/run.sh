#!/usr/bin/env bash
# Builds and starts the main program; without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" tolv_recipes_v2
build="${TOLV_BUILD_DIR:-$root/build}"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running tolv_recipes_v2 under Xvfb."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/src/app/tolv_recipes_v2" "$@"
fi
exec "$build/src/app/tolv_recipes_v2" "$@"
