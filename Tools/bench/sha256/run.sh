#!/usr/bin/env bash
# SHA-256 of a 1 GiB file: KolvexCrypto::Sha256File against `openssl dgst -sha256`, warm cache, in turns (who goes
# first alternates). Both are timed as whole processes; the bench also prints the time inside the call. Every digest
# is compared with openssl's. Prints every run, then minimum, median and maximum of both sides, the ratio of the
# medians and Sha256File's peak memory, as a total and as growth above the process's own baseline.
# Targets: ratio <= 1.11 (at least 0.9x openssl's speed), peak growth above baseline < 8 MiB.
#
#   Tools/bench/sha256/run.sh [build folder]     default build folder: build-bench-sha256 (RelWithDebInfo)
# Environment: BENCH_SIZE_MIB (default 1024), BENCH_RUNS (default 5), BENCH_DIR (where the file goes; default
# $TMPDIR), BENCH_BIN (use this already-built KolvexSha256Bench instead of building one).
set -euo pipefail

Here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../Support/bench.sh
. "$Here/../Support/bench.sh"
Build=${1:-$BENCH_ROOT/build-bench-sha256}
SizeMiB=${BENCH_SIZE_MIB:-1024}
Runs=${BENCH_RUNS:-5}

Missing=()
command -v openssl >/dev/null || Missing+=(openssl)
[[ -n ${BENCH_BIN:-} ]] || mapfile -t -O "${#Missing[@]}" Missing < <(bench_build_needs)
bench_install "${Missing[@]}"

if [[ -n ${BENCH_BIN:-} ]]; then
	Bench=$BENCH_BIN # an already-built bench program
else
	Bench=$(bench_build KolvexSha256Bench "$Build" RelWithDebInfo)
fi

Work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/kolvex-sha256-XXXXXX")
trap 'rm -rf "$Work"' EXIT
File=$Work/input.bin
head -c "$((SizeMiB * 1024 * 1024))" /dev/urandom >"$File"
Expected=$(openssl dgst -sha256 -r "$File" | cut -d' ' -f1) # also warms the page cache

echo "file: $SizeMiB MiB, $Runs runs each, alternating; openssl $(openssl version | cut -d' ' -f2)"
OpensslTimes=()
KolvexTimes=()
KolvexPeaks=()
KolvexGrowth=()
RunOpenssl()
{
	local Start End Digest
	Start=$(bench_now)
	Digest=$(openssl dgst -sha256 -r "$File" | cut -d' ' -f1)
	End=$(bench_now)
	if [[ $Digest != "$Expected" ]]; then
		echo "digest mismatch: openssl $Digest, expected $Expected" >&2
		exit 1
	fi
	OpensslTimes+=("$(bench_elapsed "$Start" "$End")")
}
RunKolvex()
{
	local Start End Line
	Start=$(bench_now)
	Line=$("$Bench" "$File" 1)
	End=$(bench_now)
	local Call Base Peak Digest
	Call=$(bench_field seconds "$Line")
	Base=$(bench_field baseline_kib "$Line")
	Peak=$(bench_field peak_kib "$Line")
	Digest=$(bench_field digest "$Line")
	if [[ $Digest != "$Expected" ]]; then
		echo "digest mismatch: kolvex '$Digest', expected $Expected" >&2
		exit 1
	fi
	KolvexTimes+=("$(bench_elapsed "$Start" "$End")")
	KolvexPeaks+=("$Peak")
	KolvexGrowth+=("$((Peak - Base))")
	KolvexCall=$Call
}
for ((Run = 1; Run <= Runs; ++Run)); do
	for Side in $(bench_order "$Run" RunOpenssl RunKolvex); do
		"$Side"
	done
	printf 'run %d: openssl %.3f s, kolvex %.3f s (%.3f s in Sha256File), kolvex peak %d KiB, +%d KiB over its baseline\n' \
		"$Run" "${OpensslTimes[-1]}" "${KolvexTimes[-1]}" "$KolvexCall" "${KolvexPeaks[-1]}" "${KolvexGrowth[-1]}"
done

OpensslMedian=$(bench_median "${OpensslTimes[@]}")
KolvexMedian=$(bench_median "${KolvexTimes[@]}")
Ratio=$(bench_ratio "$KolvexMedian" "$OpensslMedian")
Peak=$(bench_max "${KolvexPeaks[@]}")
Growth=$(bench_max "${KolvexGrowth[@]}")
echo "digest $Expected (every run of both sides)"
bench_side "KolvexCrypto::Sha256File" "${KolvexTimes[@]}"
bench_side "openssl dgst -sha256" "${OpensslTimes[@]}"
printf '  median ratio %sx (target <= 1.11); kolvex %.0f MiB/s, openssl %.0f MiB/s\n' "$Ratio" \
	"$(awk -v m="$SizeMiB" -v t="$KolvexMedian" 'BEGIN { print m / t }')" "$(awk -v m="$SizeMiB" -v t="$OpensslMedian" 'BEGIN { print m / t }')"
printf '  kolvex peak memory (highest of the runs): %d KiB in all, %d KiB above its baseline (target < 8192 KiB)\n' "$Peak" "$Growth"
Pass=1
bench_at_most "$Ratio" 1.11 || Pass=0
((Growth < 8192)) || Pass=0
((Pass)) && echo "  PASS" || { echo "  FAIL"; exit 1; }
