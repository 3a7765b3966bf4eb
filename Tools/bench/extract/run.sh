#!/usr/bin/env bash
# Extraction benchmark: FKolvexArchiveExtractor::Extract against `bsdtar -xf`, on the same archive, to the same disk,
# side by side in one run. The set (make_set.py): 20,000 small files of 1 to 64 KiB and four incompressible 128 MiB
# files, archived once as a zip and once as a tar.gz. Each extractor unpacks each archive RUNS times, taking turns
# (who goes first alternates); the output is deleted and the disk synced before every run. Prints every run, then per
# archive the median times, their ratio and the extractor's peak memory above its baseline.
# Targets: ratio <= 1.2, peak memory above baseline < 64 MiB.
#
#   Tools/bench/extract/run.sh                   5 runs each, build in build-bench, data in $TMPDIR (or /tmp)
#   BUILD_DIR=build-x RUNS=5 BENCH_DIR=/mnt/disk Tools/bench/extract/run.sh
#   SMALL_FILES=2000 LARGE_FILES=1 Tools/bench/extract/run.sh       a quick try of the script on a smaller set
#
# Builds KolvexExtractBench in $BUILD_DIR (default build-bench, Release). Needs about 6 GiB free in BENCH_DIR; all
# generated data is deleted at the end. Not a test; ./dev test never runs it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
HERE="$ROOT/Tools/bench/extract"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
RUNS="${RUNS:-5}"
BASE="${BENCH_DIR:-${TMPDIR:-/tmp}}"

need=()
command -v bsdtar >/dev/null || need+=(libarchive-tools)
command -v zip >/dev/null || need+=(zip)
[ -x /usr/bin/python3 ] || need+=(python3)
[ -x /usr/bin/time ] || need+=(time)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
if ((${#need[@]})); then
	sudo=()
	[[ $(id -u) -ne 0 ]] && sudo=(sudo)
	echo "bench: installing ${need[*]}"
	"${sudo[@]}" apt-get update -qq
	DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${need[@]}"
fi

free_kib=$(df -Pk "$BASE" | awk 'NR == 2 { print $4 }')
if ((free_kib < 6 * 1024 * 1024)); then
	echo "bench: only $((free_kib / 1024)) MiB free in $BASE; about 6 GiB are needed" >&2
	exit 1
fi

log=$(mktemp)
if ! { cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
	&& cmake --build "$BUILD_DIR" --target KolvexExtractBench; } >"$log" 2>&1; then
	tail -40 "$log" >&2
	rm -f "$log"
	echo "bench: building KolvexExtractBench failed" >&2
	exit 1
fi
rm -f "$log"
bench="$BUILD_DIR/bin/KolvexExtractBench"

work=$(mktemp -d "$BASE/kolvex-extract-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "bench: generating the set in $work"
/usr/bin/python3 "$HERE/make_set.py" "$work/data" --small "${SMALL_FILES:-20000}" --large "${LARGE_FILES:-4}"
(cd "$work/data" && zip -q -r "$work/set.zip" Set)
tar -C "$work/data" -cf - Set | gzip -6 >"$work/set.tar.gz"
rm -rf "$work/data"
ls -l "$work/set.zip" "$work/set.tar.gz" | awk '{ printf "bench: %s %d MiB\n", $9, $5 / 1048576 }'

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_kolvex() { # archive, destination -> "seconds peak_above_baseline_kib"
	local line
	line=$(/usr/bin/time -f 'wall=%e' "$bench" "$1" "$2" 2>&1) || { echo "$line" >&2; return 1; }
	local wall base peak
	wall=$(sed -nE 's/.*wall=([0-9.]+).*/\1/p' <<<"$line")
	base=$(sed -nE 's/.*baseline_kib=([0-9]+).*/\1/p' <<<"$line")
	peak=$(sed -nE 's/.*peak_kib=([0-9]+).*/\1/p' <<<"$line")
	echo "   kolvex: $(head -1 <<<"$line")" >&2
	echo "$wall $((peak - base))"
}

run_bsdtar() { # archive, destination -> "seconds peak_kib"
	mkdir -p "$2"
	local line
	line=$(/usr/bin/time -f 'wall=%e maxrss_kib=%M' bsdtar -xf "$1" -C "$2" 2>&1) || { echo "$line" >&2; return 1; }
	echo "   bsdtar: $line" >&2
	echo "$(sed -nE 's/.*wall=([0-9.]+).*/\1/p' <<<"$line") $(sed -nE 's/.*maxrss_kib=([0-9]+).*/\1/p' <<<"$line")"
}

status=0
for archive in set.zip set.tar.gz; do
	echo "bench: $archive, $RUNS runs each"
	kolvex_times=()
	bsdtar_times=()
	kolvex_mem=()
	for ((run = 1; run <= RUNS; run++)); do
		order=(kolvex bsdtar)
		((run % 2 == 0)) && order=(bsdtar kolvex)
		for who in "${order[@]}"; do
			rm -rf "$work/out"
			sync
			if [[ $who == kolvex ]]; then
				read -r t m < <(run_kolvex "$work/$archive" "$work/out")
				kolvex_times+=("$t")
				kolvex_mem+=("$m")
			else
				read -r t m < <(run_bsdtar "$work/$archive" "$work/out")
				bsdtar_times+=("$t")
			fi
		done
	done
	rm -rf "$work/out"
	k=$(printf '%s\n' "${kolvex_times[@]}" | median)
	b=$(printf '%s\n' "${bsdtar_times[@]}" | median)
	m=$(printf '%s\n' "${kolvex_mem[@]}" | sort -n | tail -1)
	ratio=$(awk -v k="$k" -v b="$b" 'BEGIN { printf "%.2f", k / b }')
	verdict=ok
	if awk -v r="$ratio" 'BEGIN { exit !(r > 1.2) }' || ((m >= 64 * 1024)); then
		verdict=MISSED
		status=1
	fi
	echo "bench: $archive: Extract median ${k}s, bsdtar -xf median ${b}s, ratio $ratio (target <= 1.2);" \
		"peak above baseline $((m / 1024)) MiB (target < 64): $verdict"
done
exit $status
