#!/usr/bin/env bash
# The whole job on the built-in default: installs what is missing, builds, starts the stand-in web
# services on loopback serving a signed stand-in package, publishes the program under an offer's file name
# in a private home and runs it. With a display the user clicks through the real window; without one the
# window is worked under a virtual X server (Install, wait); with --wayland it is worked under a headless
# weston through the accessibility bus. Prints what happened and ends with one line saying whether the run
# succeeded; the exit status says the same. Arguments go to the job (--wayland; as root: --as USER,
# --sudo-from USER, --pkexec-from USER).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Only what the job needs: the program, the stand-ins and the job driver.
BUILD_TARGETS=mirelo-main-job "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}

job=${DEMO_DIR:-$build/demo}
rm -rf "$job"
mkdir -p "$job"
main_job="$build/standin/user/mirelo-main-job"
# In a PID namespace of its own: the players the run ends are only its own.
own="$root/scripts/own-pid-namespace.sh"

if [[ " $* " == *" --wayland "* ]]; then
  export GSETTINGS_BACKEND=memory
  exec "$own" "$main_job" --folder "$job" "$@"
fi
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${MIRELO_DRIVE:-}" ]]; then
  exec "$own" "$main_job" --folder "$job" --interactive "$@"
fi
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
exec "$own" xvfb-run -a -s "-screen 0 1920x1080x24" "$main_job" --folder "$job" "$@"
