#!/usr/bin/env bash
# Post-download pipeline benchmark: the controller's way from a completed download to OnInstallFinished (extraction
# into its staging folder, package check, install into a project, clean-up) against `bsdtar -xf` followed by `cp -a`
# of the same tree into a project and removal of both sides' staging trees and archives, in turns (who goes first alternates). The set is the extraction benchmark's
# (make_set.py: 20,000 small files of 1 to 64 KiB and four incompressible 128 MiB files) below Pack/Content, as a zip.
# The plugin side runs KolvexPipelineBench once per run: a fake service in the process serves the zip, the controller
# requests it through RequestInstall and downloads it (not timed); the span from OnDownloadCompleted to
# OnInstallFinished is timed inside the program. The install worker removes the staging folder and the archive before
# it reports, so the peer does the same work in its figure: `bsdtar -xf` into a staging folder, `cp -a` into the
# project, `rm -rf` of the staging folder and `rm` of its copy of the archive. After every run (outside the timing)
# the project's installed files and bytes are compared with the peer's. Prints every run, then minimum, median and
# maximum of both sides in all and per step, the ratio of the medians (target <= 1.5), the program's peak memory
# during the span in all and above its baseline at the span's start (target < 64 MiB) and the longest game-thread
# frame during the span (target < 50 ms).
#
#   Tools/bench/pipeline/run.sh                     5 runs each, data in $TMPDIR (or /tmp)
#   BUILD_DIR=build-x RUNS=7 BENCH_DIR=/mnt/disk Tools/bench/pipeline/run.sh
#   SMALL_FILES=2000 LARGE_FILES=1 Tools/bench/pipeline/run.sh       a quick try of the script on a smaller set
#
# Builds KolvexPipelineBench in $BUILD_DIR (default build-bench-pipeline, Release). Needs about 6 GiB free in
# BENCH_DIR; all generated data is deleted at the end. Not a test; ./dev test never runs it.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../Support/bench.sh
. "$HERE/../Support/bench.sh"
BUILD_DIR="${BUILD_DIR:-$BENCH_ROOT/build-bench-pipeline}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
RUNS="${RUNS:-5}"
BASE="${BENCH_DIR:-${TMPDIR:-/tmp}}"

need=()
command -v bsdtar >/dev/null || need+=(libarchive-tools)
command -v zip >/dev/null || need+=(zip)
[ -x /usr/bin/python3 ] || need+=(python3)
mapfile -t -O "${#need[@]}" need < <(bench_build_needs)
bench_install "${need[@]}"

bench_free_at_least "$BASE" $((6 * 1024))

bench="$(bench_build KolvexPipelineBench "$BUILD_DIR" "$BUILD_TYPE")"

work=$(mktemp -d "$BASE/kolvex-pipeline-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "bench: generating the set in $work"
/usr/bin/python3 "$HERE/../extract/make_set.py" "$work/data" --small "${SMALL_FILES:-20000}" --large "${LARGE_FILES:-4}"
mkdir -p "$work/data/Pack"
mv "$work/data/Set" "$work/data/Pack/Content"
(cd "$work/data" && zip -q -r "$work/set.zip" Pack)
rm -rf "$work/data"
sha=$(sha256sum "$work/set.zip" | awk '{ print $1 }')
ls -l "$work/set.zip" | awk '{ printf "bench: %s %d MiB\n", $9, $5 / 1048576 }'

run_kolvex() { # -> "seconds peak_kib growth_kib frame_ms extract_ms check_ms copy_ms cleanup_ms"; installs into $work/run/Project
	local line
	line=$("$bench" "$work/set.zip" "$sha" "$work/run" 2>&1) || { echo "$line" >&2; return 1; }
	# The program's result line, then its three timing lines: where the span's time went.
	echo "   kolvex: $(grep '^ok=' <<<"$line")" >&2
	grep -E 'Prepared|Installed|FinishInstall' <<<"$line" | sed 's/^.*Display: /           /' >&2
	local base peak
	base=$(bench_field baseline_kib "$line")
	peak=$(bench_field peak_kib "$line")
	echo "$(bench_field seconds "$line") $peak $((peak - base)) $(bench_field frame_max_ms "$line")" \
		"$(bench_field extract "$line") $(bench_field prepare "$line") $(bench_field copy "$line") $(bench_field cleanup "$line")"
}

run_peer() { # -> "seconds extract_s copy_s stage_removal_s archive_removal_s"; installs into $work/run/Project
	mkdir -p "$work/run/Stage" "$work/run/Project"
	# The plugin's span begins right after its download has written the archive and read it back to verify it, so the
	# write-back of those 837 MiB competes with the span's own writes. The peer starts from the same state (not
	# timed): a freshly written copy in 256 KiB writes, read once for its digest, then extracted from that copy.
	dd if="$work/set.zip" of="$work/run/download.zip" bs=256K status=none
	sha256sum "$work/run/download.zip" >/dev/null
	local start extracted copied staged end
	start=$(bench_now)
	bsdtar -xf "$work/run/download.zip" -C "$work/run/Stage"
	extracted=$(bench_now)
	cp -a "$work/run/Stage/Pack/Content" "$work/run/Project/"
	copied=$(bench_now)
	# The same clean-up as the install worker's before it reports: the staging tree, then the archive.
	rm -rf "$work/run/Stage"
	staged=$(bench_now)
	rm "$work/run/download.zip"
	end=$(bench_now)
	echo "   peer: bsdtar -xf + cp -a + rm -rf stage + rm archive $(bench_elapsed "$start" "$end")s" \
		"(bsdtar $(bench_elapsed "$start" "$extracted")s, cp $(bench_elapsed "$extracted" "$copied")s," \
		"rm -rf $(bench_elapsed "$copied" "$staged")s, rm $(bench_elapsed "$staged" "$end")s)" >&2
	echo "$(bench_elapsed "$start" "$end") $(bench_elapsed "$start" "$extracted") $(bench_elapsed "$extracted" "$copied")" \
		"$(bench_elapsed "$copied" "$staged") $(bench_elapsed "$staged" "$end")"
}

echo "bench: set.zip, $RUNS runs each"
kolvex_times=()
peer_times=()
kolvex_peaks=()
kolvex_growth=()
kolvex_frames=()
kolvex_extract=()
kolvex_check=()
kolvex_copy=()
kolvex_cleanup=()
peer_extract=()
peer_copy=()
peer_removal=()
peer_archive=()
peer_cleanup=()
reference=""
declare -A summary=()
for ((run = 1; run <= RUNS; run++)); do
	for who in $(bench_order "$run" kolvex peer); do
		rm -rf "$work/run"
		sync
		if [[ $who == kolvex ]]; then
			result=$(run_kolvex) || bench_fail "run $run: the pipeline failed"
			read -r t p g f e c y u <<<"$result"
			kolvex_times+=("$t")
			kolvex_peaks+=("$p")
			kolvex_growth+=("$g")
			kolvex_frames+=("$f")
			kolvex_extract+=("$(awk -v v="$e" 'BEGIN { print v / 1000 }')")
			kolvex_check+=("$(awk -v v="$c" 'BEGIN { print v / 1000 }')")
			kolvex_copy+=("$(awk -v v="$y" 'BEGIN { print v / 1000 }')")
			kolvex_cleanup+=("$(awk -v v="$u" 'BEGIN { print v / 1000 }')")
		else
			result=$(run_peer) || bench_fail "run $run: the peer's bsdtar -xf, cp -a or clean-up failed"
			read -r t e y u a <<<"$result"
			peer_times+=("$t")
			peer_extract+=("$e")
			peer_copy+=("$y")
			peer_removal+=("$u")
			peer_archive+=("$a")
			peer_cleanup+=("$(awk -v u="$u" -v a="$a" 'BEGIN { printf "%.4f", u + a }')")
		fi
		# The work is checked outside the timing: both sides must leave the same files and bytes in the project.
		summary[$who]=$(bench_tree_summary "$work/run/Project/Content")
		if [[ $who == peer && -z $reference ]]; then
			reference=${summary[peer]}
		fi
	done
	if [[ ${summary[kolvex]} != "$reference" || ${summary[peer]} != "$reference" ]]; then
		echo "bench: run $run: files and bytes differ: kolvex ${summary[kolvex]}, peer ${summary[peer]}" >&2
		exit 1
	fi
done
rm -rf "$work/run"
read -r files bytes <<<"$reference"
k=$(bench_median "${kolvex_times[@]}")
b=$(bench_median "${peer_times[@]}")
ratio=$(bench_ratio "$k" "$b")
peak=$(bench_max "${kolvex_peaks[@]}")
growth=$(bench_max "${kolvex_growth[@]}")
frame=$(bench_max "${kolvex_frames[@]}")
verdict=PASS
if ! bench_at_most "$ratio" 1.5 || ((growth >= 64 * 1024)) || ! bench_at_most "$frame" 50; then
	verdict=FAIL
fi
echo "bench: set.zip ($files files, $bytes bytes installed, the same from both in every run):"
bench_side "download completed -> installed" "${kolvex_times[@]}"
bench_side "bsdtar, cp -a, rm -rf, rm" "${peer_times[@]}"
echo "  per step (the pipeline's own timing lines beside the peer's commands):"
bench_side "  extraction: pipeline" "${kolvex_extract[@]}"
bench_side "  extraction: bsdtar -xf" "${peer_extract[@]}"
bench_side "  package check: pipeline (peer: none)" "${kolvex_check[@]}"
bench_side "  install: pipeline copy" "${kolvex_copy[@]}"
bench_side "  install: cp -a" "${peer_copy[@]}"
bench_side "  clean-up: pipeline (stage, archive)" "${kolvex_cleanup[@]}"
bench_side "  clean-up: peer rm -rf + rm" "${peer_cleanup[@]}"
bench_side "    of which rm -rf stage" "${peer_removal[@]}"
bench_side "    of which rm archive" "${peer_archive[@]}"
echo "  median ratio ${ratio}x (target <= 1.5); pipeline peak memory (highest of the runs) $((peak / 1024)) MiB in all" \
	"(the served archive included), $((growth / 1024)) MiB above its baseline at the span's start (target < 64 MiB);" \
	"longest game-thread frame ${frame} ms (target < 50 ms)"
echo "  $verdict"
[[ $verdict == PASS ]]
