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

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../Support/bench.sh
. "$HERE/../Support/bench.sh"
BUILD_DIR="${BUILD_DIR:-$BENCH_ROOT/build-bench-package-scan}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
RUNS="${RUNS:-5}"
PASSES="${PASSES:-10}"
BASE="${BENCH_DIR:-${TMPDIR:-/tmp}}"

need=()
command -v xargs >/dev/null || need+=(findutils)
mapfile -t -O "${#need[@]}" need < <(bench_build_needs)
bench_install "${need[@]}"
bench_free_at_least "$BASE" 1024
bench="$(bench_build KolvexPackageScanBench "$BUILD_DIR" "$BUILD_TYPE")"

work=$(mktemp -d "$BASE/kolvex-package-scan-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/Stage"

echo "bench: generating the set in $stage"
generated=$("$bench" generate "$stage")
echo "bench: $generated"
files=$(bench_field files "$generated")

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
		for who in $(bench_order "$run" kolvex peer); do
			start=$(bench_now)
			if [[ $who == kolvex ]]; then
				if ! out=$("$bench" check "$dir" "$PASSES" "$name" "$files"); then
					echo "bench: $name: the check's work is wrong: $(head -1 <<<"$out")" >&2
					status=1
				fi
				end=$(bench_now)
				t=$(bench_elapsed "$start" "$end")
				counts=$(head -1 <<<"$out")
				base=$(bench_field baseline_kib "$out")
				peak=$(bench_field peak_kib "$out")
				echo "   $name run $run kolvex: ${t}s ($counts; peak above baseline $(((peak - base) / 1024)) MiB)"
				kolvex_times+=("$t")
				kolvex_mem+=("$((peak - base))")
			else
				peer "$dir"
				end=$(bench_now)
				t=$(bench_elapsed "$start" "$end")
				echo "   $name run $run head:   ${t}s"
				peer_times+=("$t")
			fi
		done
	done

	local k p m ratio verdict=PASS
	k=$(bench_median "${kolvex_times[@]}")
	p=$(bench_median "${peer_times[@]}")
	m=$(bench_max "${kolvex_mem[@]}")
	ratio=$(bench_ratio "$k" "$p")
	if ! bench_at_most "$ratio" "$target" || ((m >= 32 * 1024)); then
		verdict=FAIL
		status=1
	fi
	results+=("$name:"
		"$(bench_side "KolvexDetect::CheckPackage" "${kolvex_times[@]}")"
		"$(bench_side "find | xargs head -c 65536" "${peer_times[@]}")"
		"  median ratio ${ratio}x (target <= $target); check peak memory $((m / 1024)) MiB above its baseline (target < 32 MiB)"
		"  $verdict")
}

bench_layout package "$stage" 1.5
bench_layout loose "$loose" 2.5

echo "bench: $files files, $PASSES passes per run, $RUNS runs each"
printf '%s\n' "${results[@]}"
exit $status
