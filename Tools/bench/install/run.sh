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

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench-install}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
RUNS="${RUNS:-5}"
BASE="${BENCH_DIR:-${TMPDIR:-/tmp}}"

source "$ROOT/Tools/bench/Support/bench-common.sh"
bench_install python3=python3 cmake=cmake ninja=ninja-build
[ -x /usr/bin/time ] || bench_install /usr/bin/time=time
bench_free_at_least "$BASE" 3072
bench_build "$ROOT" "$BUILD_DIR" "$BUILD_TYPE" KolvexInstallBench
bench="$BUILD_DIR/bin/KolvexInstallBench"

work=$(mktemp -d "$BASE/kolvex-install-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "bench: generating the set in $work"
/usr/bin/python3 "$ROOT/Tools/bench/extract/make_set.py" "$work/gen" --small "${SMALL_FILES:-20000}" --large "${LARGE_FILES:-4}"
mkdir -p "$work/pkg"
mv "$work/gen/Set" "$work/pkg/Content"
rm -rf "$work/gen"

tree_figures() { # folder -> "files bytes"
	find "$1" -type f -printf '%s\n' | awk '{ n++; b += $1 } END { printf "%d %d\n", n, b }'
}
read -r want_files want_bytes < <(tree_figures "$work/pkg/Content")
echo "bench: package: $want_files files, $((want_bytes / 1048576)) MiB under Content"

check_copy() { # who, copied Content folder
	local files bytes
	read -r files bytes < <(tree_figures "$2")
	if [[ $files != "$want_files" || $bytes != "$want_bytes" ]]; then
		echo "bench: $1 copied $files files, $bytes bytes; expected $want_files files, $want_bytes bytes" >&2
		exit 1
	fi
}

run_kolvex() { # -> "seconds peak_kib peak_above_baseline_kib"
	mkdir -p "$work/proj-kolvex"
	local line
	line=$(/usr/bin/time -f 'wall=%e' "$bench" "$work/pkg" "$work/proj-kolvex" 2>&1) || { echo "$line" >&2; return 1; }
	check_copy kolvex "$work/proj-kolvex/Content"
	local wall base peak
	wall=$(sed -nE 's/.*wall=([0-9.]+).*/\1/p' <<<"$line")
	base=$(sed -nE 's/.*baseline_kib=([0-9]+).*/\1/p' <<<"$line")
	peak=$(sed -nE 's/.*peak_kib=([0-9]+).*/\1/p' <<<"$line")
	echo "   kolvex: $(head -1 <<<"$line") wall=${wall}s" >&2
	echo "$wall $peak $((peak - base))"
}

run_cp() { # -> "seconds"
	mkdir -p "$work/proj-cp"
	local line
	line=$(/usr/bin/time -f 'wall=%e maxrss_kib=%M' cp -a "$work/pkg/Content" "$work/proj-cp/" 2>&1) || { echo "$line" >&2; return 1; }
	check_copy cp "$work/proj-cp/Content"
	echo "   cp -a: $line" >&2
	sed -nE 's/.*wall=([0-9.]+).*/\1/p' <<<"$line"
}

echo "bench: $RUNS runs each"
kolvex_times=()
cp_times=()
kolvex_peak=()
kolvex_above=()
for ((run = 1; run <= RUNS; run++)); do
	order=(kolvex cp)
	((run % 2 == 0)) && order=(cp kolvex)
	for who in "${order[@]}"; do
		rm -rf "$work/proj-kolvex" "$work/proj-cp"
		sync
		if [[ $who == kolvex ]]; then
			read -r t p a < <(run_kolvex)
			kolvex_times+=("$t")
			kolvex_peak+=("$p")
			kolvex_above+=("$a")
		else
			cp_times+=("$(run_cp)")
		fi
	done
done
rm -rf "$work/proj-kolvex" "$work/proj-cp"

kmed=$(printf '%s\n' "${kolvex_times[@]}" | bench_median)
cmed=$(printf '%s\n' "${cp_times[@]}" | bench_median)
peak=$(printf '%s\n' "${kolvex_peak[@]}" | sort -n | tail -1)
above=$(printf '%s\n' "${kolvex_above[@]}" | sort -n | tail -1)
ratio=$(awk -v k="$kmed" -v c="$cmed" 'BEGIN { printf "%.2f", k / c }')
verdict=ok
status=0
if awk -v r="$ratio" 'BEGIN { exit !(r > 1.3) }' || ((above >= 64 * 1024)); then
	verdict=MISSED
	status=1
fi
echo "bench: Classify+Execute $(printf '%s\n' "${kolvex_times[@]}" | bench_summary)"
echo "bench: cp -a             $(printf '%s\n' "${cp_times[@]}" | bench_summary)"
echo "bench: ratio of medians $ratio (target <= 1.3)"
echo "bench: installer peak memory $((peak / 1024)) MiB total, $((above / 1024)) MiB above baseline (target < 64): $verdict"
exit $status
