#!/usr/bin/env bash
# Screenshots of the main window at each stage of a real run under a virtual X server, written into
# doc/screenshots/ (shown in the README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target mirelo-screenshots
job="$build/screenshots-run"
rm -rf "$job"
mkdir -p "$job" "$root/doc/screenshots"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/standin/user/mirelo-screenshots" --folder "$job" \
  --out "$root/doc/screenshots"
