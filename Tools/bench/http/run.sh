#!/usr/bin/env bash
# Loopback HTTP benchmark: a large body from the stand-in HTTP server, fetched in turns by the stand-in HTTP client
# and by curl from the same server (who goes first alternates). curl runs twice per round: discarding the body
# (-o /dev/null) and writing it to a memory-backed file in /dev/shm, which, like the stand-in client's in-memory
# body, has to obtain and fill fresh pages. The stand-in's body and curl's /dev/shm file are checked against the
# served bytes' SHA-256 (outside the timing). Prints every run, then minimum, median and maximum of each side, the
# ratios of the medians and the stand-in client's peak memory, as a total and as growth above its own baseline.
# Targets: ratio <= 1.5 against curl to /dev/null, peak growth above baseline < 2x the body.
#
#   Tools/bench/http/run.sh            256 MiB body, 5 fetches each
#   SIZE_MIB=64 RUNS=7 Tools/bench/http/run.sh
#
# Builds StandinHttpBench in $BUILD_DIR (default build-bench-http, Release), or uses $BENCH when given. Not a test;
# ./dev test never runs it.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../Support/bench.sh
. "$HERE/../Support/bench.sh"
BUILD_DIR="${BUILD_DIR:-$BENCH_ROOT/build-bench-http}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
SIZE_MIB="${SIZE_MIB:-256}"
RUNS="${RUNS:-5}"
BYTES=$((SIZE_MIB * 1024 * 1024))

need=()
command -v curl >/dev/null || need+=(curl)
command -v sha256sum >/dev/null || need+=(coreutils)
[ -n "${BENCH:-}" ] || mapfile -t -O "${#need[@]}" need < <(bench_build_needs)
bench_install "${need[@]}"

if [ -z "${BENCH:-}" ]; then
	BENCH="$(bench_build StandinHttpBench "$BUILD_DIR" "$BUILD_TYPE")"
fi

WORK="$(mktemp -d)"
SERVER_PID=""
SHM_FILE=""
cleanup()
{
	if [ -n "$SERVER_PID" ]; then
		kill "$SERVER_PID" 2>/dev/null || true
		wait "$SERVER_PID" 2>/dev/null || true
	fi
	rm -rf "$WORK"
	[ -z "$SHM_FILE" ] || rm -f "$SHM_FILE"
}
trap cleanup EXIT

EXPECTED="$("$BENCH" pattern "$SIZE_MIB" | sha256sum | cut -d' ' -f1)"
"$BENCH" serve "$SIZE_MIB" >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
for _ in $(seq 1 100); do
	grep -q '^PORT ' "$WORK/server.out" 2>/dev/null && break
	sleep 0.1
done
PORT="$(awk '/^PORT /{print $2}' "$WORK/server.out")"
[ -n "$PORT" ] || { echo "server did not start"; cat "$WORK/server.err"; exit 1; }
URL="http://127.0.0.1:$PORT/blob"
# The server prepares each answer's copy off the measured path; give it time before each fetch.
PAUSE=$(awk -v m="$SIZE_MIB" 'BEGIN { p = m / 256.0 + 0.3; printf "%.2f", p }')
SHM_FILE="$(mktemp -p /dev/shm standin-http-bench.XXXXXX)"

check_shm()
{
	local who="$1" digest
	digest="$(sha256sum "$SHM_FILE" | cut -d' ' -f1)"
	rm -f "$SHM_FILE"
	[ "$digest" = "$EXPECTED" ] || { echo "$who's body has sha256 $digest, expected $EXPECTED"; exit 1; }
}

fetch_standin()
{
	sleep "$PAUSE"
	"$BENCH" fetch "$URL" "$BYTES" "$SHM_FILE" >"$WORK/fetch.out" 2>"$WORK/fetch.err" \
		|| { echo "stand-in fetch failed"; cat "$WORK/fetch.out" "$WORK/fetch.err"; exit 1; }
	check_shm "the stand-in client"
	ours+=("$(awk '/^SECONDS /{print $2}' "$WORK/fetch.out")")
	local base peak
	base="$(awk '/^BASELINE_RSS_KIB /{print $2}' "$WORK/fetch.out")"
	peak="$(awk '/^PEAK_RSS_KIB /{print $2}' "$WORK/fetch.out")"
	peaks+=("$peak")
	growths+=("$((peak - base))")
}

fetch_curl()
{
	local out
	sleep "$PAUSE"
	out="$(curl -sS -o /dev/null -w '%{time_total} %{size_download}' "$URL")"
	[ "${out#* }" = "$BYTES" ] || { echo "curl fetched ${out#* } bytes"; exit 1; }
	theirs+=("${out% *}")
	sleep "$PAUSE"
	out="$(curl -sS -o "$SHM_FILE" -w '%{time_total} %{size_download}' "$URL")"
	check_shm curl
	theirs_shm+=("${out% *}")
}

ours=()
theirs=()
theirs_shm=()
peaks=()
growths=()
for run in $(seq 1 "$RUNS"); do
	for side in $(bench_order "$run" fetch_standin fetch_curl); do
		"$side"
	done
	echo "run $run: stand-in ${ours[-1]} s (peak ${peaks[-1]} KiB, +${growths[-1]} KiB over its baseline)," \
		"curl ${theirs[-1]} s, curl to /dev/shm ${theirs_shm[-1]} s"
done

OURS="$(bench_median "${ours[@]}")"
THEIRS="$(bench_median "${theirs[@]}")"
THEIRS_SHM="$(bench_median "${theirs_shm[@]}")"
PEAK="$(bench_max "${peaks[@]}")"
GROWTH="$(bench_max "${growths[@]}")"
BODY_KIB=$((BYTES / 1024))
RATIO="$(bench_ratio "$OURS" "$THEIRS")"
echo
echo "body: $SIZE_MIB MiB over http://127.0.0.1 (stand-in HTTP server), $RUNS fetches each, sha256 $EXPECTED checked"
bench_side "stand-in client" "${ours[@]}"
bench_side "curl -o /dev/null" "${theirs[@]}"
bench_side "curl -o /dev/shm/..." "${theirs_shm[@]}"
echo "  median ratio ${RATIO}x curl to /dev/null (target <= 1.5), $(bench_ratio "$OURS" "$THEIRS_SHM")x curl to /dev/shm"
awk -v p="$PEAK" -v g="$GROWTH" -v b="$BODY_KIB" 'BEGIN {
	printf "  stand-in peak memory (highest of the runs): %d KiB in all, %d KiB = %.2fx the body above its baseline (target < 2x)\n", p, g, g / b }'
if bench_at_most "$RATIO" 1.5 && [ "$GROWTH" -lt $((2 * BODY_KIB)) ]; then
	echo "  PASS"
else
	echo "  FAIL"
	exit 1
fi
