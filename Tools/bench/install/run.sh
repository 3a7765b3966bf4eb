#!/usr/bin/env bash
# Install benchmark: KolvexInstall::Classify + Execute against `cp -a`, copying the same package into an empty project
# on the same disk, side by side in one run. The set is the extraction benchmark's (../extract/make_set.py: 20,000
# files of 1 to 64 KiB, 100 to a folder, and four incompressible 128 MiB files), laid out under one Content folder,
# so the plan holds two folder items (Content/Small, Content/Large). Each side runs RUNS times, taking turns (who
# goes first alternates); both projects are emptied and the disk synced before every run. Each run's copy is checked
# (file count and bytes equal the package's). Prints every run, then min/median/max of both sides, the ratio of the
# medians and the installer's peak memory (total, and above its baseline before planning).
# Targets: ratio <= 1.3, peak memory above baseline < 64 MiB.
#
#   Tools/bench/install/run.sh                   5 runs each, build in build-bench-install, data in $TMPDIR (or /tmp)
#   BUILD_DIR=build-x RUNS=5 BENCH_DIR=/mnt/disk Tools/bench/install/run.sh
#   SMALL_FILES=2000 LARGE_FILES=1 Tools/bench/install/run.sh       a quick try of the script on a smaller set
#
# Needs about 3 GiB free in BENCH_DIR; all generated data is deleted at the end. Not a test; ./dev test never runs it.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../Support/bench.sh
. "$HERE/../Support/bench.sh"
BUILD_DIR="${BUILD_DIR:-$BENCH_ROOT/build-bench-install}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
RUNS="${RUNS:-5}"
BASE="${BENCH_DIR:-${TMPDIR:-/tmp}}"

need=()
[ -x /usr/bin/python3 ] || need+=(python3)
[ -x /usr/bin/time ] || need+=(time)
mapfile -t -O "${#need[@]}" need < <(bench_build_needs)
bench_install "${need[@]}"
bench_free_at_least "$BASE" 3072
bench="$(bench_build KolvexInstallBench "$BUILD_DIR" "$BUILD_TYPE")"

work=$(mktemp -d "$BASE/kolvex-install-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "bench: generating the set in $work"
/usr/bin/python3 "$HERE/../extract/make_set.py" "$work/gen" --small "${SMALL_FILES:-20000}" --large "${LARGE_FILES:-4}"
mkdir -p "$work/pkg"
mv "$work/gen/Set" "$work/pkg/Content"
rm -rf "$work/gen"

read -r want_files want_bytes <<<"$(bench_tree_summary "$work/pkg/Content")"
echo "bench: package: $want_files files, $((want_bytes / 1048576)) MiB under Content"

check_copy() { # who, copied Content folder
	local files bytes
	read -r files bytes <<<"$(bench_tree_summary "$2")"
	if [[ $files != "$want_files" || $bytes != "$want_bytes" ]]; then
		echo "bench: $1 copied $files files, $bytes bytes; expected $want_files files, $want_bytes bytes" >&2
		exit 1
	fi
}

run_kolvex() { # -> "seconds peak_kib peak_above_baseline_kib"
	mkdir -p "$work/proj-kolvex"
	bench_timed_program kolvex "$bench" "$work/pkg" "$work/proj-kolvex" || return 1
	check_copy kolvex "$work/proj-kolvex/Content"
}

run_cp() { # -> "seconds"
	mkdir -p "$work/proj-cp"
	local line
	line=$(/usr/bin/time -f 'wall=%e maxrss_kib=%M' cp -a "$work/pkg/Content" "$work/proj-cp/" 2>&1) || { echo "$line" >&2; return 1; }
	check_copy cp "$work/proj-cp/Content"
	echo "   cp -a: $line" >&2
	bench_field wall "$line"
}

echo "bench: $RUNS runs each"
kolvex_times=()
cp_times=()
kolvex_peak=()
kolvex_above=()
for ((run = 1; run <= RUNS; run++)); do
	for who in $(bench_order "$run" kolvex cp); do
		rm -rf "$work/proj-kolvex" "$work/proj-cp"
		sync
		if [[ $who == kolvex ]]; then
			result=$(run_kolvex) || bench_fail "run $run: Classify+Execute failed"
			read -r t p a <<<"$result"
			kolvex_times+=("$t")
			kolvex_peak+=("$p")
			kolvex_above+=("$a")
		else
			result=$(run_cp) || bench_fail "run $run: cp -a failed"
			cp_times+=("$result")
		fi
	done
done
rm -rf "$work/proj-kolvex" "$work/proj-cp"

kmed=$(bench_median "${kolvex_times[@]}")
cmed=$(bench_median "${cp_times[@]}")
peak=$(bench_max "${kolvex_peak[@]}")
above=$(bench_max "${kolvex_above[@]}")
ratio=$(bench_ratio "$kmed" "$cmed")
verdict=PASS
status=0
if ! bench_at_most "$ratio" 1.3 || ((above >= 64 * 1024)); then
	verdict=FAIL
	status=1
fi
echo "bench: $want_files files, $((want_bytes / 1048576)) MiB, every copy checked:"
bench_side "Classify+Execute" "${kolvex_times[@]}"
bench_side "cp -a" "${cp_times[@]}"
echo "  median ratio ${ratio}x (target <= 1.3); installer peak memory $((peak / 1024)) MiB in all," \
	"$((above / 1024)) MiB above its baseline (target < 64 MiB)"
echo "  $verdict"
exit $status
