#!/usr/bin/env bash
# Builds everything and runs the whole test suite through CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${TOLV_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
# The whole suite runs in a zone where local midnight can be skipped by
# daylight saving (a caller may choose another).
export TZ="${TOLV_TEST_TZ:-America/Sao_Paulo}"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build"
# The long trials (label "long") run only when asked: TOLV_LONG_TESTS=1.
if [ -n "${TOLV_LONG_TESTS:-}" ]; then
  ctest --output-on-failure -j"$(nproc)" "$@"
else
  ctest --output-on-failure -j"$(nproc)" -LE long "$@"
fi
