#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under a virtual X server).
# MIRELO_SANITIZERS=1 (as CI sets it) then builds a second folder under ASan + UBSan and runs every test
# there too. Extra arguments go to CMake's configure step of the first build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

run_suite() {
  local build=$1
  shift
  BUILD_DIR=$build "$root/scripts/build.sh" "$@"
  (cd "$build" && GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)" --timeout 600)
}

run_suite "${BUILD_DIR:-$root/build}" "$@"
if [ "${MIRELO_SANITIZERS:-0}" = 1 ]; then
  run_suite "$root/build-asan" -DMIRELO_SANITIZE=ON -DMIRELO_BUILD_BENCH=OFF
fi
