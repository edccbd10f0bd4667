#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in web services on loopback and runs the installer
# against them: in a real window when a display exists, otherwise driven under a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}

demo=${DEMO_DIR:-$build/demo}
rm -rf "$demo"
mkdir -p "$demo/home" "$demo/services"
export HOME="$demo/home" XDG_DATA_HOME="$demo/home/.local/share" XDG_CONFIG_HOME="$demo/home/.config"

services_pid=""
cleanup() { [[ -n "$services_pid" ]] && kill "$services_pid" 2>/dev/null || true; }
trap cleanup EXIT

services="$build/standin/services/mirelo-standin-services"
if [[ -x "$services" ]]; then
  "$services" --port 0 --data "$demo/services" >"$demo/services.out" 2>&1 &
  services_pid=$!
  for _ in $(seq 50); do grep -q '^port ' "$demo/services.out" 2>/dev/null && break; sleep 0.1; done
  port=$(awk '/^port /{print $2; exit}' "$demo/services.out")
  base="http://127.0.0.1:$port"
  cat >"$demo/settings.ini" <<INI
[hosts]
resource=$base
download=$base
api=$base
service=$base
collection=$base
homepage=$base
INI
  export MIRELO_SETTINGS="$demo/settings.ini"
  echo "stand-in services on $base"
fi

# The published copy's name carries the offer: edition, package, OpenID, game id, game flag.
program="$demo/mirelo9_com.example.game_10086_2233_1_x.run"
ln -f "$build/app/mirelo-downloader" "$program"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  "$program" "$@" || true
else
  export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
  timeout 20 xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@" || true
fi
echo "--- log: $XDG_DATA_HOME/downloader/downloader.log"
cat "$XDG_DATA_HOME/downloader/downloader.log" 2>/dev/null || echo "(no log)"
