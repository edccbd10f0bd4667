#!/bin/sh
# Runs a command in a PID namespace of its own with its own /proc: what it finds by name and ends is only
# its own, and whatever it leaves running ends with it (also when the caller kills this script). An
# ordinary user gets a user namespace that maps only them, so they stay who they are inside.
set -eu
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --pid --fork --mount-proc --kill-child "$@"
fi
exec unshare --user --map-current-user --pid --fork --mount-proc --kill-child "$@"
