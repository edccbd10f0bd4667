#!/usr/bin/env bash
# Compares the program's download clients (through mirelo-fetch) with aria2c, curl and cat on loopback.
#
#   bench/download/compare.sh [BUILD_DIR]
#
# Installs nginx, aria2, time, curl and python3 with apt-get when missing, serves a 256 MiB and a 1 GiB
# file from a local nginx (one server that limits each connection to 20 MiB/s, one that does not), prints the
# median of 3 runs of each figure: throughput (MiB/s), CPU seconds per GiB, peak resident memory. Every
# tool is timed by the same wrapper (/usr/bin/time, whole process) and every output is compared with its
# source byte for byte; a wrong output ends the script. The ratios at the end set the program's routes
# against aria2c, the server's limit and the same join done by cat.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
FETCH=$BUILD/download/segmented/tools/mirelo-fetch
RUNS=3
[[ -x $FETCH ]] || { echo "no $FETCH: build the target mirelo-fetch first" >&2; exit 2; }

SUDO=""
[[ $(id -u) -eq 0 ]] || SUDO=sudo
# nginx lies outside an ordinary user's PATH.
NGINX=/usr/sbin/nginx
if [[ ! -x $NGINX || ! -x /usr/bin/time ]] || ! command -v aria2c >/dev/null || ! command -v curl >/dev/null ||
    ! command -v python3 >/dev/null; then
    $SUDO apt-get install -y nginx-light aria2 time curl python3 >/dev/null
fi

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

SLOW=http://127.0.0.1:$SLOW_PORT
FAST=http://127.0.0.1:$FAST_PORT
# Measured only once both servers answer; an nginx that ended or never answers ends the script.
up() { curl -sf -r 0-0 -o /dev/null "$SLOW/p2m.bin" && curl -sf -r 0-0 -o /dev/null "$FAST/p2m.bin"; }
for _ in $(seq 200); do
    up && break
    kill -0 "$NGINX_PID" 2>/dev/null || break
    sleep 0.05
done
up || { echo "nginx does not answer: $(tail -n 3 "$WORK/error.log" 2>/dev/null)" >&2; exit 1; }
OUT=$WORK/out/file

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# SOURCE COMMAND...: one run under /usr/bin/time; prints "seconds cpu_seconds max_rss_kib" when the
# command succeeded and its output equals SOURCE, else says what went wrong and ends the script.
timed_once() {
    local source=$1
    shift
    if ! /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/stderr"; then
        echo "FAILED: $*" >&2
        tail -n 3 "$WORK/stderr" >&2
        exit 1
    fi
    if ! cmp -s "$source" "$OUT"; then
        echo "WRONG OUTPUT: $* did not reproduce $source" >&2
        exit 1
    fi
    awk '{print $1, $2 + $3, $4}' "$WORK/time"
}
clean_out() { rm -f "$OUT" "$OUT".part* "$OUT".parts "$OUT".aria2; }
fetch_once() {
    local source=$1
    shift
    clean_out
    timed_once "$source" "$FETCH" "$@" --out "$OUT"
}
aria2_once() {
    clean_out
    timed_once "$1" aria2c -x2 -s2 --file-allocation=none --allow-overwrite=true --auto-file-renaming=false \
        -d "$WORK/out" -o file "$2"
}
curl_once() {
    clean_out
    timed_once "$1" curl -s -f -o "$OUT" "$2"
}

# KEY NAME BYTES KIND ARGS...: medians of RUNS runs, as a row; the figures are kept under KEY.
measure() {
    local key=$1 name=$2 bytes=$3 kind=$4
    shift 4
    : >"$WORK/runs"
    for _ in $(seq "$RUNS"); do "$kind" "$@" >>"$WORK/runs"; done
    local seconds cpu rss
    seconds=$(awk '{print $1}' "$WORK/runs" | median)
    cpu=$(awk '{print $2}' "$WORK/runs" | median)
    rss=$(awk '{print $3}' "$WORK/runs" | median)
    echo "$key $bytes $seconds $cpu $rss" >>"$WORK/figures"
    awk -v n="$name" -v b="$bytes" -v s="$seconds" -v c="$cpu" -v r="$rss" 'BEGIN {
        printf "%-34s %9.1f MiB/s %8.3f s %8.2f cpu-s/GiB %8d KiB\n", n, b / 1048576 / s, s, c * 1073741824 / b, r }'
}
# KEY FIELD: a kept figure (2 bytes, 3 seconds, 4 cpu seconds, 5 resident KiB).
figure() { awk -v k="$1" -v f="$2" '$1 == k {print $f}' "$WORK/figures"; }
ratio() { awk -v a="$2" -v b="$3" -v n="$1" 'BEGIN {printf "%-52s %6.3f\n", n, a / b}'; }

MIB256=$((256 * 1024 * 1024))
GIB=$((1024 * 1024 * 1024))
LIMIT=$((40 * 1024 * 1024))
P256=$WORK/www/p256.bin
: >"$WORK/figures"
echo "# 256 MiB, nginx limit_rate 20m per connection, 2 connections (server total: 40 MiB/s)"
measure slow_platform "platform-segmented --parts 2" $MIB256 fetch_once "$P256" --url $SLOW/p256.bin \
    --method platform-segmented --parts 2
measure slow_curl "curl-segmented --parts 2" $MIB256 fetch_once "$P256" --url $SLOW/p256.bin \
    --method curl-segmented --parts 2
measure slow_aria2 "aria2c -x2 -s2" $MIB256 aria2_once "$P256" $SLOW/p256.bin

echo "# 256 MiB, unthrottled"
measure fast_platform "platform-segmented" $MIB256 fetch_once "$P256" --url $FAST/p256.bin \
    --method platform-segmented
measure fast_curl_seg "curl-segmented --parts 2" $MIB256 fetch_once "$P256" --url $FAST/p256.bin \
    --method curl-segmented --parts 2
measure fast_curl "curl -o" $MIB256 curl_once "$P256" $FAST/p256.bin
measure fast_aria2 "aria2c -x2 -s2" $MIB256 aria2_once "$P256" $FAST/p256.bin
echo "# curl-segmented cap: 20 MiB/s per part x 2 parts = 40 MiB/s"

echo "# join of two 128 MiB parts: mirelo-fetch's size request and join against cat part1 >> part0"
ETAG=$(curl -sI $FAST/p256.bin | tr -d '\r' | awk -F': ' 'tolower($1) == "etag" {print $2}')
make_parts() {
    clean_out
    head -c $((MIB256 / 2)) "$P256" >"$OUT.part0"
    tail -c $((MIB256 / 2)) "$P256" >"$OUT.part1"
}
join_once() {
    make_parts
    printf 'size %d\ncount 2\nvalidator %s\n' $MIB256 "$ETAG" >"$OUT.parts"
    timed_once "$P256" "$FETCH" --url $FAST/p256.bin --out "$OUT" --method curl-segmented --parts 2 --resume
}
cat_once() {
    make_parts
    timed_once "$P256" sh -c "cat '$OUT.part1' >> '$OUT.part0' && mv '$OUT.part0' '$OUT'"
}
measure join_fetch "join (mirelo-fetch)" $MIB256 join_once
measure join_cat "cat part1 >> part0" $MIB256 cat_once

echo "# peak resident memory: 1 GiB download against a 2 MiB one (idle size)"
measure rss_platform_2m "platform-segmented 2 MiB" $((2 * 1024 * 1024)) fetch_once "$WORK/www/p2m.bin" \
    --url $FAST/p2m.bin --method platform-segmented
measure rss_platform_1g "platform-segmented 1 GiB" $GIB fetch_once "$WORK/www/p1g.bin" --url $FAST/p1g.bin \
    --method platform-segmented
measure rss_curl_2m "curl-segmented 2 MiB" $((2 * 1024 * 1024)) fetch_once "$WORK/www/p2m.bin" \
    --url $FAST/p2m.bin --method curl-segmented
measure rss_curl_1g "curl-segmented 1 GiB" $GIB fetch_once "$WORK/www/p1g.bin" --url $FAST/p1g.bin \
    --method curl-segmented

echo "# ratios (throughput: higher is better; CPU and time: lower is better)"
for route in platform curl; do
    ratio "$route-segmented / aria2c -x2 -s2, throughput" "$(figure slow_aria2 3)" "$(figure slow_$route 3)"
    ratio "$route-segmented / the 40 MiB/s limit, throughput" \
        "$(awk -v b=$MIB256 -v s="$(figure slow_$route 3)" -v l=$LIMIT 'BEGIN {print b / s / l}')" 1
    ratio "$route-segmented / aria2c, CPU per GiB (limited)" "$(figure slow_$route 4)" "$(figure slow_aria2 4)"
done
ratio "platform-segmented / aria2c, CPU per GiB (unthrottled)" "$(figure fast_platform 4)" "$(figure fast_aria2 4)"
ratio "curl-segmented / aria2c, CPU per GiB (unthrottled)" "$(figure fast_curl_seg 4)" "$(figure fast_aria2 4)"
ratio "join (mirelo-fetch) / cat part1 >> part0, time" "$(figure join_fetch 3)" "$(figure join_cat 3)"
