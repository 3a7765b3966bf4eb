#!/usr/bin/env bash
# Download benchmark: one large file served by nginx on a loopback port (byte ranges, strong ETag), fetched in the same
# run by the plugin's download manager (from Enqueue to the verified file in its finished place: ranged requests into
# the part file, SHA-256 on the thread pool, move) and by `curl -o` of the whole file followed by
# `openssl dgst -sha256`. Both tiers: "free" (8 MiB ranges, one slot) and "premium" (16 MiB ranges, member).
# Prints each run, then per tier the median times, their ratio and the manager's peak memory above its baseline.
# Targets: ratio <= 1.5, peak memory above baseline < 64 MiB.
#
#   Tools/bench/download/run.sh                      2 GiB file, 3 runs per tier (alternating who goes first)
#   SIZE_MIB=512 RUNS=5 Tools/bench/download/run.sh
#   BUILD_DIR=build-x BUILD_TYPE=RelWithDebInfo Tools/bench/download/run.sh
#
# Builds KolvexDownloadBench in $BUILD_DIR (default build-bench, Release), or uses $BENCH when given. nginx runs as
# its own process with a config of its own in a temporary folder (the system's nginx service is not touched) and is
# stopped at the end. Needs about 3 x SIZE_MIB of free disk in $TMPDIR. Not a test; ./dev test never runs it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
SIZE_MIB="${SIZE_MIB:-2048}"
RUNS="${RUNS:-3}"
BYTES=$((SIZE_MIB * 1024 * 1024))
NGINX=/usr/sbin/nginx

need=()
[ -x "$NGINX" ] || need+=(nginx)
command -v curl >/dev/null || need+=(curl)
command -v openssl >/dev/null || need+=(openssl)
if [ -z "${BENCH:-}" ]; then
	command -v cmake >/dev/null || need+=(cmake)
	command -v ninja >/dev/null || need+=(ninja-build)
	command -v g++ >/dev/null || need+=(g++)
	command -v pkg-config >/dev/null || need+=(pkg-config)
	pkg-config --exists libcurl 2>/dev/null || need+=(libcurl4-openssl-dev)
	pkg-config --exists libpcre2-16 2>/dev/null || need+=(libpcre2-dev)
	pkg-config --exists libarchive 2>/dev/null || need+=(libarchive-dev)
	[ -f /usr/include/openssl/sha.h ] || need+=(libssl-dev)
	[ -d /usr/include/gtest ] || need+=(libgtest-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
	echo "Installing: ${need[*]}"
	sudo=()
	[ "$(id -u)" -eq 0 ] || sudo=(sudo)
	"${sudo[@]}" apt-get update -qq
	DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${need[@]}"
fi

if [ -z "${BENCH:-}" ]; then
	cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
	cmake --build "$BUILD_DIR" --target KolvexDownloadBench >/dev/null
	BENCH="$BUILD_DIR/bin/KolvexDownloadBench"
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/kolvex-download-bench.XXXXXX")"
NGINX_PID=""
cleanup()
{
	if [ -n "$NGINX_PID" ]; then
		kill -QUIT "$NGINX_PID" 2>/dev/null || true
		wait "$NGINX_PID" 2>/dev/null || true
	fi
	rm -rf "$WORK"
}
trap cleanup EXIT

# nginx's workers run as nobody when it is started as root: the served folder must be readable by everyone.
chmod 755 "$WORK"
mkdir -p "$WORK/www" "$WORK/tmp" "$WORK/logs"
chmod 755 "$WORK/www"
echo "Writing a $SIZE_MIB MiB file of random bytes..."
head -c "$BYTES" /dev/urandom >"$WORK/www/blob.bin"
chmod 644 "$WORK/www/blob.bin"
# Reads the file once, which also puts it in the page cache for both clients.
SHA256="$(openssl dgst -sha256 -r "$WORK/www/blob.bin" | cut -d' ' -f1)"

start_nginx()
{
	local port="$1"
	cat >"$WORK/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log warn;
events { worker_connections 64; }
http {
	default_type application/octet-stream;
	access_log off;
	sendfile on;
	tcp_nopush on;
	keepalive_timeout 65;
	client_body_temp_path $WORK/tmp/body;
	proxy_temp_path $WORK/tmp/proxy;
	fastcgi_temp_path $WORK/tmp/fastcgi;
	uwsgi_temp_path $WORK/tmp/uwsgi;
	scgi_temp_path $WORK/tmp/scgi;
	server {
		listen 127.0.0.1:$port;
		root $WORK/www;
	}
}
EOF
	"$NGINX" -p "$WORK" -e "$WORK/logs/error.log" -c "$WORK/nginx.conf" &
	NGINX_PID=$!
	for _ in $(seq 1 50); do
		if ! kill -0 "$NGINX_PID" 2>/dev/null; then
			wait "$NGINX_PID" 2>/dev/null || true
			NGINX_PID=""
			return 1
		fi
		curl -sf -o /dev/null -r 0-0 "http://127.0.0.1:$port/blob.bin" && return 0
		sleep 0.1
	done
	return 1
}

PORT=""
for _ in $(seq 1 20); do
	candidate=$((20000 + RANDOM % 20000))
	if start_nginx "$candidate"; then
		PORT="$candidate"
		break
	fi
done
[ -n "$PORT" ] || { echo "nginx did not start"; cat "$WORK/logs/error.log" 2>/dev/null; exit 1; }
URL="http://127.0.0.1:$PORT/blob.bin"
ACCEPT_RANGES="$(curl -sI "$URL" | tr -d '\r' | awk -F': ' 'tolower($1)=="accept-ranges"{print $2}')"
echo "nginx $("$NGINX" -v 2>&1 | sed 's/.*nginx\///') on $URL (Accept-Ranges: $ACCEPT_RANGES), $SIZE_MIB MiB, sha256 $SHA256"

now() { date +%s.%N; }

run_manager()
{
	local tier="$1"
	local dir="$WORK/dl-$tier"
	rm -rf "$dir"
	sync
	"$BENCH" "$URL" "$BYTES" "$SHA256" "$tier" "$dir" >"$WORK/bench.out" 2>"$WORK/bench.err" \
		|| { echo "download manager ($tier) failed"; cat "$WORK/bench.out"; tail -20 "$WORK/bench.err"; exit 1; }
	MANAGER_SECONDS="$(awk '/^SECONDS /{print $2}' "$WORK/bench.out")"
	MANAGER_PEAK="$(awk '/^PEAK_ABOVE_BASELINE_KIB /{print $2}' "$WORK/bench.out")"
	MANAGER_BASE="$(awk '/^BASELINE_RSS_KIB /{print $2}' "$WORK/bench.out")"
	local file
	file="$(awk '/^FILE /{print $2}' "$WORK/bench.out")"
	# The manager verified the hash itself; this only guards the benchmark against a wrong reading.
	[ "$(stat -c %s "$file")" = "$BYTES" ] || { echo "download manager wrote $(stat -c %s "$file") bytes"; exit 1; }
	rm -rf "$dir"
}

run_curl()
{
	local out="$WORK/curl.bin"
	rm -f "$out"
	sync
	local start mid end digest
	start="$(now)"
	curl -sS -o "$out" "$URL"
	mid="$(now)"
	digest="$(openssl dgst -sha256 -r "$out" | cut -d' ' -f1)"
	end="$(now)"
	[ "$digest" = "$SHA256" ] || { echo "curl's file has sha256 $digest"; exit 1; }
	CURL_SECONDS="$(awk -v a="$start" -v b="$mid" 'BEGIN { printf "%.4f", b - a }')"
	OPENSSL_SECONDS="$(awk -v a="$mid" -v b="$end" 'BEGIN { printf "%.4f", b - a }')"
	BOTH_SECONDS="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')"
	rm -f "$out"
}

median()
{
	printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A MANAGER_TIMES=() REFERENCE_TIMES=() PEAKS=()
for run in $(seq 1 "$RUNS"); do
	for tier in free premium; do
		if [ $((run % 2)) -eq 1 ]; then
			run_manager "$tier"
			run_curl
		else
			run_curl
			run_manager "$tier"
		fi
		MANAGER_TIMES[$tier]="${MANAGER_TIMES[$tier]:-} $MANAGER_SECONDS"
		REFERENCE_TIMES[$tier]="${REFERENCE_TIMES[$tier]:-} $BOTH_SECONDS"
		PEAKS[$tier]="${PEAKS[$tier]:-} $MANAGER_PEAK"
		printf 'run %d %-7s manager %7.3f s (peak +%d KiB over %d KiB) | curl %7.3f s + openssl %6.3f s = %7.3f s\n' \
			"$run" "$tier" "$MANAGER_SECONDS" "$MANAGER_PEAK" "$MANAGER_BASE" "$CURL_SECONDS" "$OPENSSL_SECONDS" "$BOTH_SECONDS"
	done
done

echo
pass=1
for tier in free premium; do
	# shellcheck disable=SC2086
	ours="$(median ${MANAGER_TIMES[$tier]})"
	# shellcheck disable=SC2086
	theirs="$(median ${REFERENCE_TIMES[$tier]})"
	# shellcheck disable=SC2086
	peak="$(printf '%s\n' ${PEAKS[$tier]} | sort -g | tail -1)"
	ratio="$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
	verdict=PASS
	awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }' || verdict=FAIL
	[ "$peak" -lt 65536 ] || verdict=FAIL
	[ "$verdict" = PASS ] || pass=0
	printf '%-7s median: manager %.3f s (%.0f MiB/s), curl -o + openssl dgst %.3f s (%.0f MiB/s); ratio %sx (target <= 1.5); peak memory above baseline %d KiB = %.1f MiB (target < 64 MiB): %s\n' \
		"$tier" "$ours" "$(awk -v m="$SIZE_MIB" -v t="$ours" 'BEGIN { print m / t }')" "$theirs" \
		"$(awk -v m="$SIZE_MIB" -v t="$theirs" 'BEGIN { print m / t }')" "$ratio" "$peak" \
		"$(awk -v p="$peak" 'BEGIN { print p / 1024 }')" "$verdict"
done
[ "$pass" -eq 1 ] || exit 1
