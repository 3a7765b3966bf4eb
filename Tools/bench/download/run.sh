#!/usr/bin/env bash
# Download benchmark: one large file served by nginx on a loopback port (byte ranges, strong ETag), fetched in turns by
# the plugin's download manager (from Enqueue to the verified file in its finished place: ranged requests into the
# part file, SHA-256 on the thread pool, move) and by `curl -o` of the whole file followed by `openssl dgst -sha256`.
# Both tiers: "free" (8 MiB ranges, one slot) and "premium" (16 MiB ranges, member). Who goes first alternates from
# run to run; the disk is synced before each side. Both sides' files are checked against the served file's SHA-256.
# Prints every run, then per tier minimum, median and maximum of both sides, the ratio of the medians, the manager's
# peak memory, as a total and as growth above its own baseline (taken just before Enqueue), and the longest game-thread
# frame during the transfer beside the longest range write (on the manager's worker). The manager's game thread runs the
# stand-in's frames of about 5 ms; after the compared runs it also runs alone with frames at the fixed rates in RATES
# (default "120 3": the editor's frame limit in front and in the background), RATE_RUNS times each (default 1).
# Targets (at the stand-in's frames): free tier ratio <= 0.9, premium <= 0.85, peak growth above baseline < 64 MiB,
# longest frame during the transfer < 20 ms. The load average is printed at the start and at the end.
#
#   Tools/bench/download/run.sh                      2 GiB file, 7 runs per tier
#   SIZE_MIB=512 RUNS=9 Tools/bench/download/run.sh
#   RATES="" Tools/bench/download/run.sh             without the fixed-rate runs
#   BUILD_DIR=build-x BUILD_TYPE=RelWithDebInfo Tools/bench/download/run.sh
#
# Builds KolvexDownloadBench in $BUILD_DIR (default build-bench-download, Release), or uses $BENCH when given. nginx
# runs as its own process with a config of its own in a temporary folder (the system's nginx service is not touched)
# and is stopped at the end. Needs about 3 x SIZE_MIB of free disk in $TMPDIR. Not a test; ./dev test never runs it.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../Support/bench.sh
. "$HERE/../Support/bench.sh"
BUILD_DIR="${BUILD_DIR:-$BENCH_ROOT/build-bench-download}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
SIZE_MIB="${SIZE_MIB:-2048}"
RUNS="${RUNS:-7}"
RATES="${RATES-120 3}"
RATE_RUNS="${RATE_RUNS:-1}"
BYTES=$((SIZE_MIB * 1024 * 1024))
NGINX=/usr/sbin/nginx

need=()
[ -x "$NGINX" ] || need+=(nginx)
command -v curl >/dev/null || need+=(curl)
command -v openssl >/dev/null || need+=(openssl)
[ -n "${BENCH:-}" ] || mapfile -t -O "${#need[@]}" need < <(bench_build_needs)
bench_install "${need[@]}"

if [ -z "${BENCH:-}" ]; then
	BENCH="$(bench_build KolvexDownloadBench "$BUILD_DIR" "$BUILD_TYPE")"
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
	log_format connections '\$connection \$connection_requests \$status';
	access_log $WORK/logs/access.log connections;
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

load_average()
{
	cut -d' ' -f1-3 /proc/loadavg
}

# run_manager <tier> [<frames a second>]
run_manager()
{
	local tier="$1" rate=()
	[ -z "${2:-}" ] || rate=("$2")
	local dir="$WORK/dl-$tier"
	rm -rf "$dir"
	sync
	: >"$WORK/logs/access.log"
	"$BENCH" "$URL" "$BYTES" "$SHA256" "$tier" "$dir" "${rate[@]}" >"$WORK/bench.out" 2>"$WORK/bench.err" \
		|| { echo "download manager ($tier) failed"; cat "$WORK/bench.out"; tail -20 "$WORK/bench.err"; exit 1; }
	MANAGER_SECONDS="$(awk '/^SECONDS /{print $2}' "$WORK/bench.out")"
	MANAGER_TRANSFER="$(awk '/^TRANSFER_SECONDS /{print $2}' "$WORK/bench.out")"
	MANAGER_PEAK="$(awk '/^PEAK_ABOVE_BASELINE_KIB /{print $2}' "$WORK/bench.out")"
	MANAGER_PEAK_TOTAL="$(awk '/^PEAK_RSS_KIB /{print $2}' "$WORK/bench.out")"
	MANAGER_BASE="$(awk '/^BASELINE_RSS_KIB /{print $2}' "$WORK/bench.out")"
	MANAGER_FRAME="$(awk '/^LONGEST_FRAME_MS /{print $2}' "$WORK/bench.out")"
	MANAGER_FRAME_WORK="$(awk '/^LONGEST_FRAME_WORK_MS /{print $2}' "$WORK/bench.out")"
	MANAGER_WRITE="$(awk '/^LONGEST_RANGE_WRITE_MS /{print $2}' "$WORK/bench.out")"
	# How many connections the manager's range requests needed (one when the connection is kept and reused).
	MANAGER_REQUESTS="$(awk '{ seen[$1] = 1; n++ } END { printf "%d requests on %d connections", n, length(seen) }' "$WORK/logs/access.log")"
	local file digest
	file="$(awk '/^FILE /{print $2}' "$WORK/bench.out")"
	# The manager verified the hash itself; this checks its finished file independently (outside the timing).
	digest="$(openssl dgst -sha256 -r "$file" | cut -d' ' -f1)"
	[ "$digest" = "$SHA256" ] || { echo "download manager's file has sha256 $digest"; exit 1; }
	rm -rf "$dir"
}

run_curl()
{
	local out="$WORK/curl.bin"
	rm -f "$out"
	sync
	local start mid end digest
	start="$(bench_now)"
	curl -sS -o "$out" "$URL"
	mid="$(bench_now)"
	digest="$(openssl dgst -sha256 -r "$out" | cut -d' ' -f1)"
	end="$(bench_now)"
	[ "$digest" = "$SHA256" ] || { echo "curl's file has sha256 $digest"; exit 1; }
	CURL_SECONDS="$(bench_elapsed "$start" "$mid")"
	OPENSSL_SECONDS="$(bench_elapsed "$mid" "$end")"
	BOTH_SECONDS="$(bench_elapsed "$start" "$end")"
	rm -f "$out"
}

echo "load average at the start: $(load_average)"
declare -A MANAGER_TIMES=() REFERENCE_TIMES=() PEAKS=() PEAK_TOTALS=() FRAMES=() FRAME_WORKS=() WRITES=() RATE_TIMES=()
for run in $(seq 1 "$RUNS"); do
	for tier in free premium; do
		for side in $(bench_order "$run" run_manager run_curl); do
			"$side" "$tier"
		done
		MANAGER_TIMES[$tier]="${MANAGER_TIMES[$tier]:-} $MANAGER_SECONDS"
		REFERENCE_TIMES[$tier]="${REFERENCE_TIMES[$tier]:-} $BOTH_SECONDS"
		PEAKS[$tier]="${PEAKS[$tier]:-} $MANAGER_PEAK"
		PEAK_TOTALS[$tier]="${PEAK_TOTALS[$tier]:-} $MANAGER_PEAK_TOTAL"
		FRAMES[$tier]="${FRAMES[$tier]:-} $MANAGER_FRAME"
		FRAME_WORKS[$tier]="${FRAME_WORKS[$tier]:-} $MANAGER_FRAME_WORK"
		WRITES[$tier]="${WRITES[$tier]:-} $MANAGER_WRITE"
		printf 'run %d %-7s manager %7.3f s = transfer %6.3f s + verification %6.3f s (peak %d KiB, +%d KiB over %d KiB; %s; longest frame %s ms, its work %s ms, longest range write %s ms) | curl %7.3f s + openssl %6.3f s = %7.3f s\n' \
			"$run" "$tier" "$MANAGER_SECONDS" "$MANAGER_TRANSFER" "$(bench_elapsed "$MANAGER_TRANSFER" "$MANAGER_SECONDS")" \
			"$MANAGER_PEAK_TOTAL" "$MANAGER_PEAK" "$MANAGER_BASE" "$MANAGER_REQUESTS" "$MANAGER_FRAME" "$MANAGER_FRAME_WORK" \
			"$MANAGER_WRITE" "$CURL_SECONDS" "$OPENSSL_SECONDS" "$BOTH_SECONDS"
	done
done

# The manager alone at the editor's fixed frame rates; not compared, no target.
for rate in $RATES; do
	for run in $(seq 1 "$RATE_RUNS"); do
		for tier in free premium; do
			run_manager "$tier" "$rate"
			RATE_TIMES[$tier-$rate]="${RATE_TIMES[$tier-$rate]:-} $MANAGER_SECONDS"
			printf 'run %d %-7s manager at %s frames a second %7.3f s = transfer %6.3f s + verification %6.3f s (peak +%d KiB; %s; longest frame %s ms, its work %s ms, longest range write %s ms)\n' \
				"$run" "$tier" "$rate" "$MANAGER_SECONDS" "$MANAGER_TRANSFER" "$(bench_elapsed "$MANAGER_TRANSFER" "$MANAGER_SECONDS")" \
				"$MANAGER_PEAK" "$MANAGER_REQUESTS" "$MANAGER_FRAME" "$MANAGER_FRAME_WORK" "$MANAGER_WRITE"
		done
	done
done

echo
echo "$RUNS runs per tier, $SIZE_MIB MiB, both files checked against sha256 $SHA256"
pass=1
for tier in free premium; do
	limit=0.9
	[ "$tier" = premium ] && limit=0.85
	# shellcheck disable=SC2086
	ours="$(bench_median ${MANAGER_TIMES[$tier]})"
	# shellcheck disable=SC2086
	theirs="$(bench_median ${REFERENCE_TIMES[$tier]})"
	# shellcheck disable=SC2086
	peak="$(bench_max ${PEAKS[$tier]})"
	# shellcheck disable=SC2086
	peak_total="$(bench_max ${PEAK_TOTALS[$tier]})"
	ratio="$(bench_ratio "$ours" "$theirs")"
	verdict=PASS
	bench_at_most "$ratio" "$limit" || verdict=FAIL
	[ "$peak" -lt 65536 ] || verdict=FAIL
	# shellcheck disable=SC2086
	frame="$(bench_max ${FRAMES[$tier]})"
	# shellcheck disable=SC2086
	frame_work="$(bench_max ${FRAME_WORKS[$tier]})"
	# shellcheck disable=SC2086
	write="$(bench_max ${WRITES[$tier]})"
	bench_at_most "$frame" 19.999 || verdict=FAIL
	[ "$verdict" = PASS ] || pass=0
	echo "$tier:"
	# shellcheck disable=SC2086
	bench_side "download manager" ${MANAGER_TIMES[$tier]}
	# shellcheck disable=SC2086
	bench_side "curl -o + openssl dgst -sha256" ${REFERENCE_TIMES[$tier]}
	for rate in $RATES; do
		# shellcheck disable=SC2086
		bench_side "download manager at $rate frames a second" ${RATE_TIMES[$tier-$rate]}
	done
	printf '  median ratio %sx (target <= %s); manager %.0f MiB/s, reference %.0f MiB/s\n' "$ratio" "$limit" \
		"$(awk -v m="$SIZE_MIB" -v t="$ours" 'BEGIN { print m / t }')" "$(awk -v m="$SIZE_MIB" -v t="$theirs" 'BEGIN { print m / t }')"
	printf '  manager peak memory (highest of the runs): %.1f MiB in all, %.1f MiB above its baseline (target < 64 MiB)\n' \
		"$(awk -v p="$peak_total" 'BEGIN { print p / 1024 }')" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')"
	printf '  longest game-thread frame during the transfer (highest of the runs): %s ms (target < 20 ms), longest frame work %s ms; longest range write: %s ms\n' \
		"$frame" "$frame_work" "$write"
	echo "  $verdict"
done
echo "load average at the end: $(load_average)"
[ "$pass" -eq 1 ] || exit 1
