#!/usr/bin/env bash
# SHA-256 of a 1 GiB file: KolvexCrypto::Sha256File against `openssl dgst -sha256`, warm cache, side by side.
# Usage: Tools/bench/sha256/run.sh [build folder]   (default: build-bench in the repository)
# Environment: BENCH_SIZE_MIB (default 1024), BENCH_RUNS (default 3), BENCH_DIR (where the file goes; default $TMPDIR),
# BENCH_BIN (use this already-built KolvexSha256Bench instead of building one).
set -euo pipefail

Root=$(cd "$(dirname "$0")/../../.." && pwd)
Build=${1:-$Root/build-bench}
SizeMiB=${BENCH_SIZE_MIB:-1024}
Runs=${BENCH_RUNS:-3}

Missing=()
command -v openssl >/dev/null || Missing+=(openssl)
command -v cmake >/dev/null || Missing+=(cmake)
command -v ninja >/dev/null || Missing+=(ninja-build)
command -v bc >/dev/null || Missing+=(bc)
if ((${#Missing[@]})); then
	Sudo=()
	[[ $(id -u) -ne 0 ]] && Sudo=(sudo)
	"${Sudo[@]}" apt-get update -qq
	DEBIAN_FRONTEND=noninteractive "${Sudo[@]}" apt-get install -y -qq "${Missing[@]}"
fi

if [[ -n ${BENCH_BIN:-} ]]; then
	Bench=$BENCH_BIN # an already-built bench program
else
	Log=$(mktemp)
	if ! { cmake -S "$Root" -B "$Build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build "$Build" --target KolvexSha256Bench; } >"$Log" 2>&1; then
		tail -40 "$Log" >&2
		rm -f "$Log"
		echo "building KolvexSha256Bench failed" >&2
		exit 1
	fi
	rm -f "$Log"
	Bench=$Build/bin/KolvexSha256Bench
fi

Work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/kolvex-sha256-XXXXXX")
trap 'rm -rf "$Work"' EXIT
File=$Work/input.bin
head -c "$((SizeMiB * 1024 * 1024))" /dev/urandom >"$File"
cat "$File" >/dev/null # warm the page cache

echo "file: $SizeMiB MiB, $Runs runs each, alternating; openssl $(openssl version | cut -d' ' -f2)"
OpensslTimes=()
KolvexTimes=()
KolvexPeaks=()
Expected=""
for ((Run = 1; Run <= Runs; ++Run)); do
	Start=$(date +%s.%N)
	Digest=$(openssl dgst -sha256 -r "$File" | cut -d' ' -f1)
	End=$(date +%s.%N)
	OpensslTimes+=("$(echo "$End - $Start" | bc -l)")
	Expected=$Digest

	# Both sides are timed as whole processes; the bench also prints the time inside the call.
	Start=$(date +%s.%N)
	Line=$("$Bench" "$File" 1)
	End=$(date +%s.%N)
	read -r _ CallSeconds PeakKiB KolvexDigest <<<"$Line"
	Seconds=$(echo "$End - $Start" | bc -l)
	if [[ $KolvexDigest != "$Expected" ]]; then
		echo "digest mismatch: kolvex $KolvexDigest, openssl $Expected" >&2
		exit 1
	fi
	KolvexTimes+=("$Seconds")
	KolvexPeaks+=("$PeakKiB")
	printf 'run %d: openssl %.3f s, kolvex %.3f s (%.3f s in Sha256File), kolvex peak +%d KiB\n' "$Run" "${OpensslTimes[-1]}" "$Seconds" "$CallSeconds" "$PeakKiB"
done

Best() { printf '%s\n' "$@" | sort -g | head -1; }
Worst() { printf '%s\n' "$@" | sort -g | tail -1; }
OpensslBest=$(Best "${OpensslTimes[@]}")
KolvexBest=$(Best "${KolvexTimes[@]}")
PeakWorst=$(Worst "${KolvexPeaks[@]}")
Ratio=$(echo "$OpensslBest / $KolvexBest" | bc -l)
printf 'best: openssl %.3f s (%.0f MiB/s), kolvex %.3f s (%.0f MiB/s); kolvex speed = %.2fx openssl\n' \
	"$OpensslBest" "$(echo "$SizeMiB / $OpensslBest" | bc -l)" "$KolvexBest" "$(echo "$SizeMiB / $KolvexBest" | bc -l)" "$Ratio"
printf 'kolvex peak memory above baseline: %d KiB (limit 8192 KiB)\n' "$PeakWorst"
printf 'digest %s\n' "$Expected"
Pass=1
(($(echo "$Ratio >= 0.9" | bc -l))) || Pass=0
((PeakWorst < 8192)) || Pass=0
((Pass)) && echo "PASS" || { echo "FAIL"; exit 1; }
