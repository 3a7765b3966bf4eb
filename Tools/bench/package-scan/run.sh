#!/usr/bin/env bash
# Package check benchmark: KolvexDetect::CheckPackage whole (planning, one header read per package file with its
# references, the compatibility check and the dependency scan) against
# `find <stage> -name '*.uasset' -print0 | xargs -0 head -q -c 65536 >/dev/null` (the reader's buffer is 64 KiB), side
# by side in one run, on a warm cache, on two layouts of the same files:
#   package: the generated set (KolvexPackageScanBench generate, through the stand-in's package writer, fixed seed):
#            5,000 package files in 50 folders under one Content folder, 1 to 400 names each, grown with filler to
#            1 KiB to 1 MiB (log-uniform);
#   loose:   the same files (hard links) side by side at the top of a package, so that planning places each by the
#            name in its header: every header is read once more than in the package layout.
# One timed run is PASSES passes over the files (default 10); RUNS runs each (default 5), taking turns (who goes first
# alternates). Prints every run, then min, median and max of both sides, the ratio of the medians and the check's
# peak memory above its baseline, per layout. The check's work is checked: nothing blocking, every package placed
# where its own name says, the needs that only the headers give, the same report in every pass.
# Targets: ratio <= 1.5 (package) and <= 2.5 (loose), peak memory above baseline < 32 MiB.
#
#   Tools/bench/package-scan/run.sh              build in build-bench-package-scan, data in $TMPDIR (or /tmp)
#   BUILD_DIR=build-x RUNS=5 PASSES=10 BENCH_DIR=/mnt/disk Tools/bench/package-scan/run.sh
#
# Needs about 1 GiB free in BENCH_DIR; the generated set is deleted at the end. Not a test; ./dev test never runs it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench-package-scan}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
RUNS="${RUNS:-5}"
PASSES="${PASSES:-10}"
BASE="${BENCH_DIR:-${TMPDIR:-/tmp}}"

source "$ROOT/Tools/bench/Support/bench-common.sh"
bench_install cmake=cmake ninja=ninja-build xargs=findutils
bench_free_at_least "$BASE" 1024
bench_build "$ROOT" "$BUILD_DIR" "$BUILD_TYPE" KolvexPackageScanBench
bench="$BUILD_DIR/bin/KolvexPackageScanBench"

work=$(mktemp -d "$BASE/kolvex-package-scan-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/Stage"

echo "bench: generating the set in $stage"
generated=$("$bench" generate "$stage")
echo "bench: $generated"
files=$(sed -nE 's/.*files=([0-9]+).*/\1/p' <<<"$generated")

loose="$work/Loose"
mkdir "$loose"
find "$stage" -name '*.uasset' -exec ln -t "$loose" {} +

peer() {
	for ((pass = 1; pass <= PASSES; pass++)); do
		find "$1" -name '*.uasset' -print0 | xargs -0 head -q -c 65536 >/dev/null
	done
}

status=0
results=()

# bench_layout <name> <folder> <target ratio>
bench_layout() {
	local name=$1 dir=$2 target=$3
	# Warm the cache with one pass of each side.
	PASSES=1 peer "$dir"
	"$bench" check "$dir" 1 "$name" "$files" >/dev/null || true

	local kolvex_times=() peer_times=() kolvex_mem=() run who start end t out counts base peak
	for ((run = 1; run <= RUNS; run++)); do
		local order=(kolvex peer)
		((run % 2 == 0)) && order=(peer kolvex)
		for who in "${order[@]}"; do
			start=$EPOCHREALTIME
			if [[ $who == kolvex ]]; then
				if ! out=$("$bench" check "$dir" "$PASSES" "$name" "$files"); then
					echo "bench: $name: the check's work is wrong: $(head -1 <<<"$out")" >&2
					status=1
				fi
				end=$EPOCHREALTIME
				t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
				counts=$(head -1 <<<"$out")
				base=$(sed -nE 's/.*baseline_kib=([0-9]+).*/\1/p' <<<"$out")
				peak=$(sed -nE 's/.*peak_kib=([0-9]+).*/\1/p' <<<"$out")
				echo "   $name run $run kolvex: ${t}s ($counts; peak above baseline $(((peak - base) / 1024)) MiB)"
				kolvex_times+=("$t")
				kolvex_mem+=("$((peak - base))")
			else
				peer "$dir"
				end=$EPOCHREALTIME
				t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
				echo "   $name run $run head:   ${t}s"
				peer_times+=("$t")
			fi
		done
	done

	local k p m ratio verdict=ok
	k=$(printf '%s\n' "${kolvex_times[@]}" | bench_median)
	p=$(printf '%s\n' "${peer_times[@]}" | bench_median)
	m=$(printf '%s\n' "${kolvex_mem[@]}" | sort -n | tail -1)
	ratio=$(awk -v k="$k" -v p="$p" 'BEGIN { printf "%.2f", k / p }')
	if awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r > t) }' || ((m >= 32 * 1024)); then
		verdict=MISSED
		status=1
	fi
	results+=("bench: $name: check: $(printf '%s\n' "${kolvex_times[@]}" | bench_summary)"
		"bench: $name: head:  $(printf '%s\n' "${peer_times[@]}" | bench_summary)"
		"bench: $name: ratio of medians $ratio (target <= $target); peak above baseline $((m / 1024)) MiB (target < 32): $verdict")
}

bench_layout package "$stage" 1.5
bench_layout loose "$loose" 2.5

echo "bench: $files files, $PASSES passes per run, $RUNS runs each"
printf '%s\n' "${results[@]}"
exit $status
