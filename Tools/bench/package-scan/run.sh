#!/usr/bin/env bash
# Package scan benchmark: what the package check does after planning (ListAssetFiles of a plan with one item per
# folder, ReadPackageDetails with references per file, CheckCompatibility and ScanDependencies on those entries)
# against `find <stage> -name '*.uasset' -print0 | xargs -0 head -q -c 65536 >/dev/null` (the reader's buffer is
# 64 KiB), side by side in one run, on a warm cache. The set (KolvexPackageScanBench generate, through the stand-in's
# package writer, fixed seed): 5,000 package files in 50 folders under one Content folder, 1 to 400 names each, grown
# with filler to 1 KiB to 1 MiB (log-uniform). One timed run is PASSES passes over the files (default 10: a warm pass
# takes only tens of milliseconds); RUNS runs each (default 5), taking turns (who goes first alternates). Prints every
# run, then min, median and max of both sides, the ratio of the medians and the scan's peak memory above its baseline.
# The scan's work is checked: every file read, valid and named after its own path, with the references the generator
# wrote, and the same counts in every pass.
# Targets: ratio <= 1.5, peak memory above baseline < 32 MiB.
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
references=$(sed -nE 's/.*references=([0-9]+).*/\1/p' <<<"$generated")

peer() {
	for ((pass = 1; pass <= PASSES; pass++)); do
		find "$stage" -name '*.uasset' -print0 | xargs -0 head -q -c 65536 >/dev/null
	done
}

# Warm the cache with one pass of each side; the scan's pass also checks its work once more.
PASSES=1 peer
"$bench" scan "$stage" 1 >/dev/null

kolvex_times=()
peer_times=()
kolvex_mem=()
status=0
for ((run = 1; run <= RUNS; run++)); do
	order=(kolvex peer)
	((run % 2 == 0)) && order=(peer kolvex)
	for who in "${order[@]}"; do
		start=$EPOCHREALTIME
		if [[ $who == kolvex ]]; then
			out=$("$bench" scan "$stage" "$PASSES")
			end=$EPOCHREALTIME
			t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
			counts=$(head -1 <<<"$out")
			base=$(sed -nE 's/.*baseline_kib=([0-9]+).*/\1/p' <<<"$out")
			peak=$(sed -nE 's/.*peak_kib=([0-9]+).*/\1/p' <<<"$out")
			expected="files=$files valid=$files references=$references "
			if [[ $counts != "$expected"* || $counts != *" named=$files" ]]; then
				echo "bench: the scan's work is wrong: $counts (expected ${expected}... named=$files)" >&2
				status=1
			fi
			echo "   run $run kolvex: ${t}s ($counts; peak above baseline $(((peak - base) / 1024)) MiB)"
			kolvex_times+=("$t")
			kolvex_mem+=("$((peak - base))")
		else
			peer
			end=$EPOCHREALTIME
			t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
			echo "   run $run head:   ${t}s"
			peer_times+=("$t")
		fi
	done
done

k=$(printf '%s\n' "${kolvex_times[@]}" | bench_median)
p=$(printf '%s\n' "${peer_times[@]}" | bench_median)
m=$(printf '%s\n' "${kolvex_mem[@]}" | sort -n | tail -1)
ratio=$(awk -v k="$k" -v p="$p" 'BEGIN { printf "%.2f", k / p }')
echo "bench: $files files, $PASSES passes per run, $RUNS runs each"
echo "bench: scan: $(printf '%s\n' "${kolvex_times[@]}" | bench_summary)"
echo "bench: head: $(printf '%s\n' "${peer_times[@]}" | bench_summary)"
verdict=ok
if awk -v r="$ratio" 'BEGIN { exit !(r > 1.5) }' || ((m >= 32 * 1024)); then
	verdict=MISSED
	status=1
fi
echo "bench: ratio of medians $ratio (target <= 1.5); peak above baseline $((m / 1024)) MiB (target < 32): $verdict"
exit $status
