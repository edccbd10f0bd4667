#!/usr/bin/env bash
# Compares the program's download clients (through mirelo-fetch) with aria2c, curl and cat on loopback.
#
#   bench/download/compare.sh [BUILD_DIR]
#
# Installs nginx and aria2 with apt-get for this measurement, serves a 256 MiB and a 1 GiB file from a
# local nginx (one server that limits each connection to 20 MiB/s, one that does not), and prints the
# median of 3 runs of each figure: throughput (MiB/s), CPU seconds per GiB, peak resident memory.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
FETCH=$BUILD/download/segmented/tools/mirelo-fetch
RUNS=3
[[ -x $FETCH ]] || { echo "no $FETCH: build the target mirelo-fetch first" >&2; exit 2; }

SUDO=""
[[ $(id -u) -eq 0 ]] || SUDO=sudo
if ! command -v nginx >/dev/null || ! command -v aria2c >/dev/null || [[ ! -x /usr/bin/time ]]; then
    $SUDO apt-get install -y nginx-light aria2 time >/dev/null
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

WORK=$(mktemp -d)
chmod 755 "$WORK"
NGINX_PID=""
cleanup() {
    [[ -n $NGINX_PID ]] && kill "$NGINX_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
SLOW_PORT=$(free_port)
FAST_PORT=$(free_port)
mkdir -p "$WORK/www" "$WORK/out" "$WORK/tmp"
head -c $((256 * 1024 * 1024)) /dev/urandom >"$WORK/www/p256.bin"
head -c $((1024 * 1024 * 1024)) /dev/urandom >"$WORK/www/p1g.bin"
head -c $((2 * 1024 * 1024)) /dev/urandom >"$WORK/www/p2m.bin"
chmod 644 "$WORK"/www/*

cat >"$WORK/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $WORK/nginx.pid;
error_log $WORK/error.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $WORK/tmp; proxy_temp_path $WORK/tmp; fastcgi_temp_path $WORK/tmp;
    uwsgi_temp_path $WORK/tmp; scgi_temp_path $WORK/tmp;
    server { listen 127.0.0.1:$SLOW_PORT; root $WORK/www; limit_rate 20m; }
    server { listen 127.0.0.1:$FAST_PORT; root $WORK/www; }
}
CONF
"$NGINX" -p "$WORK" -c "$WORK/nginx.conf" &
NGINX_PID=$!
sleep 1

SLOW=http://127.0.0.1:$SLOW_PORT
FAST=http://127.0.0.1:$FAST_PORT
OUT=$WORK/out/file

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# One run of mirelo-fetch; prints "seconds cpu_seconds max_rss_kib".
fetch_once() {
    rm -f "$OUT" "$OUT".part* "$OUT".parts
    "$FETCH" "$@" --out "$OUT" 2>/dev/null | tail -n 1 |
        sed -E 's/.*seconds=([0-9.]+) cpu_seconds=([0-9.]+) max_rss_kib=([0-9]+)/\1 \2 \3/'
}
# One run of another program under /usr/bin/time; prints "seconds cpu_seconds max_rss_kib".
timed_once() {
    rm -f "$OUT" "$OUT".part* "$OUT".aria2
    /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" "$@" >/dev/null 2>&1
    awk '{print $1, $2 + $3, $4}' "$WORK/time"
}
# NAME BYTES KIND ARGS...: medians of RUNS runs, as a row.
measure() {
    local name=$1 bytes=$2 kind=$3
    shift 3
    : >"$WORK/runs"
    for _ in $(seq "$RUNS"); do "$kind" "$@" >>"$WORK/runs"; done
    local seconds cpu rss
    seconds=$(awk '{print $1}' "$WORK/runs" | median)
    cpu=$(awk '{print $2}' "$WORK/runs" | median)
    rss=$(awk '{print $3}' "$WORK/runs" | median)
    awk -v n="$name" -v b="$bytes" -v s="$seconds" -v c="$cpu" -v r="$rss" 'BEGIN {
        printf "%-34s %9.1f MiB/s %8.3f s %8.2f cpu-s/GiB %8d KiB\n", n, b / 1048576 / s, s, c * 1073741824 / b, r }'
}

MIB256=$((256 * 1024 * 1024))
GIB=$((1024 * 1024 * 1024))
echo "# 256 MiB, nginx limit_rate 20m per connection, 2 connections"
measure "platform-segmented --parts 2" $MIB256 fetch_once --url $SLOW/p256.bin --method platform-segmented --parts 2
measure "curl-segmented --parts 2" $MIB256 fetch_once --url $SLOW/p256.bin --method curl-segmented --parts 2
measure "aria2c -x2 -s2" $MIB256 timed_once aria2c -x2 -s2 --file-allocation=none --allow-overwrite=true \
    --auto-file-renaming=false -d "$WORK/out" -o file $SLOW/p256.bin
echo "# server total limit: 40 MiB/s"

echo "# 256 MiB, unthrottled"
measure "platform-segmented" $MIB256 fetch_once --url $FAST/p256.bin --method platform-segmented
measure "curl -o" $MIB256 timed_once curl -s -o "$OUT" $FAST/p256.bin
measure "curl-segmented --parts 2" $MIB256 fetch_once --url $FAST/p256.bin --method curl-segmented --parts 2
echo "# curl-segmented cap: 20 MiB/s per part x 2 parts = 40 MiB/s"

echo "# join of two 128 MiB parts (size request + join) against cat"
ETAG=$(curl -sI $FAST/p256.bin | tr -d '\r' | awk -F': ' 'tolower($1) == "etag" {print $2}')
join_once() {
    rm -f "$OUT"
    head -c $((MIB256 / 2)) "$WORK/www/p256.bin" >"$OUT.part0"
    tail -c $((MIB256 / 2)) "$WORK/www/p256.bin" >"$OUT.part1"
    printf 'size %d\ncount 2\nvalidator %s\n' $MIB256 "$ETAG" >"$OUT.parts"
    "$FETCH" --url $FAST/p256.bin --out "$OUT" --method curl-segmented --parts 2 --resume 2>/dev/null | tail -n 1 |
        sed -E 's/.*seconds=([0-9.]+) cpu_seconds=([0-9.]+) max_rss_kib=([0-9]+)/\1 \2 \3/'
}
cat_once() {
    rm -f "$OUT"
    head -c $((MIB256 / 2)) "$WORK/www/p256.bin" >"$OUT.part0"
    tail -c $((MIB256 / 2)) "$WORK/www/p256.bin" >"$OUT.part1"
    /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" sh -c "cat '$OUT.part0' '$OUT.part1' > '$OUT'"
    awk '{print $1, $2 + $3, $4}' "$WORK/time"
}
measure "join (mirelo-fetch)" $MIB256 join_once
measure "cat part0 part1 > file" $MIB256 cat_once

echo "# peak resident memory: 1 GiB download against a 2 MiB one (idle size)"
measure "platform-segmented 2 MiB" $((2 * 1024 * 1024)) fetch_once --url $FAST/p2m.bin --method platform-segmented
measure "platform-segmented 1 GiB" $GIB fetch_once --url $FAST/p1g.bin --method platform-segmented
measure "curl-segmented 2 MiB" $((2 * 1024 * 1024)) fetch_once --url $FAST/p2m.bin --method curl-segmented
measure "curl-segmented 1 GiB" $GIB fetch_once --url $FAST/p1g.bin --method curl-segmented
