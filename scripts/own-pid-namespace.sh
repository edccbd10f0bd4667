#!/bin/sh
# Runs a command in a PID namespace of its own with its own /proc: what it finds by name and ends is only
# its own, and whatever it leaves running ends with it (also when the caller kills this script). A shell
# is the namespace's first process and reaps the processes orphaned inside, as init does outside, so that
# an ended process never lingers as a zombie. An ordinary user gets a user namespace that maps only them,
# so they stay who they are inside.
set -eu
user=""
if [ "$(id -u)" -ne 0 ]; then
    user="--user --map-current-user"
fi
# shellcheck disable=SC2086 # the user options are two words
exec unshare $user --pid --fork --mount-proc --kill-child sh -c '"$@" & wait $!' sh "$@"
