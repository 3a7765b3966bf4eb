#!/usr/bin/env bash
# Extraction benchmark: FKolvexArchiveExtractor::Extract against `bsdtar -xf`, on the same archive, to the same disk,
# in turns. The set (make_set.py): 20,000 small files of 1 to 64 KiB and four incompressible 128 MiB files, archived
# once as a zip and once as a tar.gz. Each extractor unpacks each archive RUNS times, taking turns (who goes first
# alternates); the output is deleted and the disk synced before every run. After every run (outside the timing) the
# output's file count and total bytes are compared with bsdtar's. Prints every run, then per archive minimum, median
# and maximum of both sides, the ratio of the medians and the extractor's peak memory, as a total and as growth above
# its own baseline. Targets: ratio <= 1.2, peak growth above baseline < 64 MiB.
#
#   Tools/bench/extract/run.sh                   5 runs each, data in $TMPDIR (or /tmp)
#   BUILD_DIR=build-x RUNS=7 BENCH_DIR=/mnt/disk Tools/bench/extract/run.sh
#   SMALL_FILES=2000 LARGE_FILES=1 Tools/bench/extract/run.sh       a quick try of the script on a smaller set
#
# Builds KolvexExtractBench in $BUILD_DIR (default build-bench-extract, Release). Needs about 6 GiB free in BENCH_DIR;
# all generated data is deleted at the end. Not a test; ./dev test never runs it.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../Support/bench.sh
. "$HERE/../Support/bench.sh"
BUILD_DIR="${BUILD_DIR:-$BENCH_ROOT/build-bench-extract}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
RUNS="${RUNS:-5}"
BASE="${BENCH_DIR:-${TMPDIR:-/tmp}}"

need=()
command -v bsdtar >/dev/null || need+=(libarchive-tools)
command -v zip >/dev/null || need+=(zip)
[ -x /usr/bin/python3 ] || need+=(python3)
[ -x /usr/bin/time ] || need+=(time)
mapfile -t -O "${#need[@]}" need < <(bench_build_needs)
bench_install "${need[@]}"

bench_free_at_least "$BASE" $((6 * 1024))

bench="$(bench_build KolvexExtractBench "$BUILD_DIR" "$BUILD_TYPE")"

work=$(mktemp -d "$BASE/kolvex-extract-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "bench: generating the set in $work"
/usr/bin/python3 "$HERE/make_set.py" "$work/data" --small "${SMALL_FILES:-20000}" --large "${LARGE_FILES:-4}"
(cd "$work/data" && zip -q -r "$work/set.zip" Set)
tar -C "$work/data" -cf - Set | gzip -6 >"$work/set.tar.gz"
rm -rf "$work/data"
ls -l "$work/set.zip" "$work/set.tar.gz" | awk '{ printf "bench: %s %d MiB\n", $9, $5 / 1048576 }'

run_bsdtar() { # archive, destination -> "seconds peak_kib"
	mkdir -p "$2"
	local line
	line=$(/usr/bin/time -f 'wall=%e maxrss_kib=%M' bsdtar -xf "$1" -C "$2" 2>&1) || { echo "$line" >&2; return 1; }
	echo "   bsdtar: $line" >&2
	echo "$(bench_field wall "$line") $(bench_field maxrss_kib "$line")"
}

status=0
for archive in set.zip set.tar.gz; do
	echo "bench: $archive, $RUNS runs each"
	kolvex_times=()
	bsdtar_times=()
	kolvex_peaks=()
	kolvex_growth=()
	reference=""
	declare -A summary=()
	for ((run = 1; run <= RUNS; run++)); do
		for who in $(bench_order "$run" kolvex bsdtar); do
			rm -rf "$work/out"
			sync
			if [[ $who == kolvex ]]; then
				result=$(bench_timed_program kolvex "$bench" "$work/$archive" "$work/out") \
					|| bench_fail "$archive run $run: FKolvexArchiveExtractor::Extract failed"
				read -r t p g <<<"$result"
				kolvex_times+=("$t")
				kolvex_peaks+=("$p")
				kolvex_growth+=("$g")
			else
				result=$(run_bsdtar "$work/$archive" "$work/out") || bench_fail "$archive run $run: bsdtar -xf failed"
				read -r t _ <<<"$result"
				bsdtar_times+=("$t")
			fi
			# The work is checked outside the timing: both extractors must leave the same files and bytes.
			summary[$who]=$(bench_tree_summary "$work/out")
			if [[ $who == bsdtar && -z $reference ]]; then
				reference=${summary[bsdtar]}
			fi
		done
		if [[ ${summary[kolvex]} != "$reference" || ${summary[bsdtar]} != "$reference" ]]; then
			echo "bench: $archive run $run: files and bytes differ: kolvex ${summary[kolvex]}, bsdtar ${summary[bsdtar]}" >&2
			exit 1
		fi
	done
	rm -rf "$work/out"
	read -r files bytes <<<"$reference"
	k=$(bench_median "${kolvex_times[@]}")
	b=$(bench_median "${bsdtar_times[@]}")
	ratio=$(bench_ratio "$k" "$b")
	peak=$(bench_max "${kolvex_peaks[@]}")
	growth=$(bench_max "${kolvex_growth[@]}")
	verdict=PASS
	if ! bench_at_most "$ratio" 1.2 || ((growth >= 64 * 1024)); then
		verdict=FAIL
		status=1
	fi
	echo "bench: $archive ($files files, $bytes bytes, the same from both in every run):"
	bench_side "FKolvexArchiveExtractor::Extract" "${kolvex_times[@]}"
	bench_side "bsdtar -xf" "${bsdtar_times[@]}"
	echo "  median ratio ${ratio}x (target <= 1.2); Extract peak memory (highest of the runs) $((peak / 1024)) MiB in all," \
		"$((growth / 1024)) MiB above its baseline (target < 64 MiB)"
	echo "  $verdict"
done
exit $status
