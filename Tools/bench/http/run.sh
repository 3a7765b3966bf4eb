#!/usr/bin/env bash
# Loopback HTTP benchmark: a large body from the stand-in HTTP server, fetched by the stand-in HTTP client and by
# curl from the same server in the same run. Prints both times, their ratio, and the stand-in client's peak memory.
# curl runs twice per round: discarding the body (-o /dev/null) and writing it to a memory-backed file in /dev/shm,
# which, like the stand-in client's in-memory body, has to obtain and fill fresh pages.
#
#   Tools/bench/http/run.sh            256 MiB body, 5 fetches each (alternating)
#   SIZE_MIB=64 RUNS=3 Tools/bench/http/run.sh
#
# Builds StandinHttpBench in $BUILD_DIR (default build-bench, Release), or uses $BENCH when given. Not a test;
# ./dev test never runs it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
SIZE_MIB="${SIZE_MIB:-256}"
RUNS="${RUNS:-5}"
BYTES=$((SIZE_MIB * 1024 * 1024))

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v curl >/dev/null || need+=(curl)
[ -x /usr/bin/time ] || need+=(time)
pkg-config --exists libcurl 2>/dev/null || need+=(libcurl4-openssl-dev pkg-config)
pkg-config --exists libpcre2-16 2>/dev/null || need+=(libpcre2-dev)
[ -f /usr/include/openssl/sha.h ] || need+=(libssl-dev)
[ -d /usr/include/gtest ] || need+=(libgtest-dev)
if [ ${#need[@]} -gt 0 ]; then
	echo "Installing: ${need[*]}"
	if [ "$(id -u)" -eq 0 ]; then
		apt-get update -qq && apt-get install -y -qq "${need[@]}"
	else
		sudo apt-get update -qq && sudo apt-get install -y -qq "${need[@]}"
	fi
fi

if [ -z "${BENCH:-}" ]; then
	cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build "$BUILD_DIR" --target StandinHttpBench >/dev/null
	BENCH="$BUILD_DIR/bin/StandinHttpBench"
fi

WORK="$(mktemp -d)"
SERVER_PID=""
cleanup()
{
	if [ -n "$SERVER_PID" ]; then
		kill "$SERVER_PID" 2>/dev/null || true
		wait "$SERVER_PID" 2>/dev/null || true
	fi
	rm -rf "$WORK"
	[ -z "${SHM_FILE:-}" ] || rm -f "$SHM_FILE"
}
trap cleanup EXIT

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
ours=()
theirs=()
theirs_shm=()
peaks=()
for run in $(seq 1 "$RUNS"); do
	sleep "$PAUSE"
	/usr/bin/time -v -o "$WORK/time.txt" "$BENCH" fetch "$URL" "$BYTES" >"$WORK/fetch.out" 2>"$WORK/fetch.err" \
		|| { echo "stand-in fetch failed"; cat "$WORK/fetch.out" "$WORK/fetch.err"; exit 1; }
	ours+=("$(awk '/^SECONDS /{print $2}' "$WORK/fetch.out")")
	peaks+=("$(awk -F': ' '/Maximum resident set size/{print $2}' "$WORK/time.txt")")
	sleep "$PAUSE"
	out="$(curl -sS -o /dev/null -w '%{time_total} %{size_download}' "$URL")"
	[ "${out#* }" = "$BYTES" ] || { echo "curl fetched ${out#* } bytes"; exit 1; }
	theirs+=("${out% *}")
	sleep "$PAUSE"
	out="$(curl -sS -o "$SHM_FILE" -w '%{time_total} %{size_download}' "$URL")"
	[ "${out#* }" = "$BYTES" ] || { echo "curl fetched ${out#* } bytes"; exit 1; }
	rm -f "$SHM_FILE"
	theirs_shm+=("${out% *}")
	echo "run $run: stand-in ${ours[-1]} s, curl ${theirs[-1]} s (to /dev/shm ${theirs_shm[-1]} s), stand-in peak RSS ${peaks[-1]} KiB"
done

median()
{
	printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
OURS="$(median "${ours[@]}")"
THEIRS="$(median "${theirs[@]}")"
THEIRS_SHM="$(median "${theirs_shm[@]}")"
PEAK="$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)"
BODY_KIB=$((BYTES / 1024))
echo
echo "body:                 $SIZE_MIB MiB over http://127.0.0.1 (stand-in HTTP server, $RUNS fetches each)"
echo "stand-in client:      median $OURS s"
echo "curl -o /dev/null:    median $THEIRS s"
echo "curl -o /dev/shm/...: median $THEIRS_SHM s"
awk -v a="$OURS" -v b="$THEIRS" 'BEGIN { printf "time ratio:           %.2fx curl to /dev/null (target <= 1.5x)\n", a / b }'
awk -v a="$OURS" -v b="$THEIRS_SHM" 'BEGIN { printf "                      %.2fx curl to /dev/shm\n", a / b }'
awk -v p="$PEAK" -v b="$BODY_KIB" 'BEGIN { printf "peak RSS (client):    %d KiB = %.2fx the body (target < 2x)\n", p, p / b }'
