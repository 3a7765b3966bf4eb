#!/usr/bin/env bash
# Fuzzes one target with libFuzzer and AddressSanitizer (leak checks included) and prints the run's figures.
#   Tools/fuzz/run.sh [--target archive|package-header|redact|bridge] [build folder]   (default: archive, build-fuzz in the repository)
#   Tools/fuzz/run.sh <target> [build folder]       (the same, the target named first)
# Targets:
#   archive         the archive probe and the safe extractor, from the committed archive fixtures and a few
#                   structured seeds; a file written outside the stage also stops the run
#   package-header  the package header reader, from packages saved by the stand-in's package writer (narrow and
#                   wide names, a redirector, the other byte order, every older summary layout, copies with one forged
#                   count or length each) and the 256-byte header from the future, with a mutator that writes the
#                   numbers the header's readers treat specially, under a malloc limit so that no allocation can
#                   follow an unchecked count from the file; the stand-in's readers stop the process on any number
#                   that the engine's would trust into an overrun, so a file handed to them unchecked is a crash
#   redact          the read, redact and cut path of a problem report's log excerpt, from inputs that lay secrets
#                   into arbitrary log text; a secret, or a piece of one, in the excerpt stops the run
#   bridge          the page bridge on a live, signed-out controller over the in-process fake service: UTF-16 text
#                   (slug, device key, address, page-event values, split at the unit 0) from seeds that hold valid
#                   and malformed keys, links of every kind and unpaired surrogates; a broken invariant stops the run
# Environment: FUZZ_TARGET (instead of --target), FUZZ_SECONDS (default 600), FUZZ_JOBS (parallel workers, default
# 4), FUZZ_DIR (where the corpus, the artefacts and the workers' trees go; default /dev/shm when present, else
# $TMPDIR or /tmp), FUZZ_KEEP=1 keeps that folder afterwards. A crash, a leak or a broken invariant stops the run,
# leaves the input under <folder>/artifacts and makes the script fail. ./dev test never runs this.
set -euo pipefail

Root=$(cd "$(dirname "$0")/../.." && pwd)
Here="$Root/Tools/fuzz"
Target=${FUZZ_TARGET:-archive}
if [[ ${1:-} == --target ]]; then
	Target=${2:?"--target needs a name"}
	shift 2
elif [[ ${1:-} =~ ^(archive|package-header|redact|bridge)$ ]]; then
	Target=$1
	shift
fi
case "$Target" in
	archive) Program=KolvexArchiveFuzz ;;
	package-header) Program=KolvexPackageHeaderFuzz ;;
	redact) Program=KolvexRedactFuzz ;;
	bridge) Program=KolvexBridgeFuzz ;;
	*) echo "fuzz: unknown target $Target (archive, package-header, redact, bridge)" >&2; exit 2 ;;
esac
Build=${1:-$Root/build-fuzz}
Seconds=${FUZZ_SECONDS:-600}
Jobs=${FUZZ_JOBS:-4}

Packages=(clang libclang-rt-14-dev cmake ninja-build pkg-config libarchive-dev libpcre2-dev libssl-dev
	g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
Missing=()
for Package in "${Packages[@]}"; do
	if ! dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q 'install ok installed'; then
		Missing+=("$Package")
	fi
done
if ((${#Missing[@]})); then
	Sudo=()
	[[ $(id -u) -ne 0 ]] && Sudo=(sudo)
	echo "fuzz: installing ${Missing[*]}"
	"${Sudo[@]}" apt-get update -qq
	DEBIAN_FRONTEND=noninteractive "${Sudo[@]}" apt-get install -y -qq "${Missing[@]}"
fi

Log=$(mktemp)
if ! { CC=clang CXX=clang++ cmake -S "$Here" -B "$Build" -G Ninja && cmake --build "$Build" --target "$Program"; } >"$Log" 2>&1; then
	tail -40 "$Log" >&2
	rm -f "$Log"
	echo "fuzz: building $Program failed" >&2
	exit 1
fi
rm -f "$Log"
Fuzzer=$Build/bin/$Program

if [[ -n ${FUZZ_DIR:-} ]]; then Base=$FUZZ_DIR
elif [[ -d /dev/shm && -w /dev/shm ]]; then Base=/dev/shm
else Base=${TMPDIR:-/tmp}
fi
Work=$(mktemp -d "$Base/kolvex-fuzz-run-XXXXXX")
[[ ${FUZZ_KEEP:-0} == 1 ]] || trap 'rm -rf "$Work"' EXIT
mkdir -p "$Work/corpus" "$Work/artifacts" "$Work/trees"

Options=()
if [[ $Target == package-header ]]; then
	KOLVEX_FUZZ_WRITE_SEEDS="$Work/corpus" ASAN_OPTIONS=detect_leaks=0 "$Fuzzer"
	# Inputs up to 64 KiB (the reader's buffer); no single allocation of 1 MiB or more.
	Options=(-max_len=65536 -malloc_limit_mb=1)
elif [[ $Target == redact ]]; then
	# Seeds: each kind of secret once, folders in several forms, a long line and a filler that pushes the start out
	# of the window (the first byte picks the user, the second the folder style; then operation bytes).
	Seed() { printf "$2" >"$Work/corpus/$1"; }
	Seed seed-secrets '\000\000\003\000\040abcdefghijklmnop\004\001\000\040ABCDEFGHIJKLMNOP\005\001\000\040abcdefghijkl\006\000\010martakow\000\004mailx\000\002org\007\000\030ABCDEFGHIJKLMNOPQRSTUVWX'
	Seed seed-folders '\001\000\010\002\001\000\010\001\000\000\001\011\000\002\003\001\002\003\004\010\000\000\002'
	Seed seed-linux '\002\001\010\000\001\011\002\000\002\003\001\004\000\040abcdefghijklmnopqrstuvwxyz012345'
	Seed seed-long '\003\000\012\007\000\141\003\000\040abcdefghijklmnopqrstuvwxyz012345\012\010\000\142'
	Seed seed-keyed '\000\000\015\001\000\003\000\000\010abcdefghijklmnop\015\007\000\005\001\000\000\010abcdefghijklmnop\015\004\001\002\001\000\010abcdefghijklmnop'
	Seed seed-basic '\001\000\016\000\000\001\000\010QUJDREVGR0hJSktMTU5PUA==\004\003\000\000\040abcdefghijklmnopqrstuvwxyz012345'
	Seed seed-encoded '\000\000\010\002\004\000\000\001\001\000\001\010\001\003\001\000\001\001\001\000\001'
	Seed seed-window '\004\000\003\000\040abcdefghijklmnopqrstuvwxyz012345\013\010\000\000\002\000\002\004'
	# A lower-case scheme with a 16-character token, then "Bearer" with an 8-character one.
	Seed seed-bearer '\000\000\004\002\001\000\000abcdefghijklmnop\004\000\000\000\000ABCDEFGH'
	Options=(-max_len=16384)
elif [[ $Target == bridge ]]; then
	# Seeds in UTF-16LE, fields split at the unit 0 (surrogatepass keeps the unpaired halves).
	python3 - "$Work/corpus" <<'SEEDS'
import os, sys
Seeds = {
    "seed-queued": "tree-pack\0dev-key-0001\0https://brinmar.example/help\0hello",
    "seed-refused": "tree pack\0abc\0http://brinmar.example/\0quote\"back\\slash\nline\ttab",
    "seed-cjk": "rock_pack\0\u8bbe\u5907\u94a5\u5319\u8bbe\u5907\u94a5\u5319\0https://www.brinmar.example:8443/x\0\u2028\u2029",
    "seed-accents": "sky-pack\0caf\u00e9br\u00fbl\u00e9\0HTTPS://WWW.Brinmar.Example/a?b#c\0\u00e9",
    "seed-surrogates": "pack\0abcdefgh\ud800\0javascript:alert(1)\0\udc00x\0\ud83d\ude00",
    "seed-astral": "pack-2\0\U0001d400\U0001d401\U0001d402\U0001d403\0https://user@brinmar.example/\0\x01\x1f\x7f",
    "seed-lengths": "a" * 128 + "\0" + "k" * 128 + "\0https://brinmar.example\\evil.example/\0" + "z" * 129,
    "seed-too-long": "pack-3\0" + "k" * 129 + "\0https://brinmar.example.evil/\0" + "b" * 129,
    "seed-too-short": "c\0abcdefg\0https://127.0.0.1/\0",
}
for Name, Text in Seeds.items():
    with open(os.path.join(sys.argv[1], Name), "wb") as Seed:
        Seed.write(Text.encode("utf-16-le", "surrogatepass"))
SEEDS
	Options=(-max_len=4096)
else
cp "$Root/Plugins/Kolvex/Tests/Fixtures/Archives/"* "$Work/corpus/"
# Structured seeds: "KVX1", a format byte (0 tar.gz, 1 zip, 2 gnutar, 3 7z, 4 tar.xz), then records of a kind byte
# (0 file, 1 folder, 2 symlink, 3 hard link, 4 fifo, 5 device, 6 a zip inside), a size byte and a path line.
Seed() { printf "$2" >"$Work/corpus/$1"; }
Seed seed-plain   'KVX1\000\000\003Content/A.uasset\n\001\000Pack/\n\000\004Pack/Content/B.uasset\n'
Seed seed-dotdot  'KVX1\001\000\002ok.txt\n\000\002a/../../escape.txt\n'
Seed seed-back    'KVX1\002\000\002a\\..\\..\\escape.txt\n'
Seed seed-links   'KVX1\000\000\001ok.txt\n\002\000link\t../../outside\n\003\000hard\tok.txt\n'
Seed seed-special 'KVX1\002\004\000pipe\n\005\000dev\n'
Seed seed-nested  'KVX1\001\006\000pack.zip\tTreePack/Content/x.txt\n'
Seed seed-nested2 'KVX1\003\006\000pack.zip\t../escape.txt\n'
Seed seed-bomb    'KVX1\000\000\377zeros.bin\n'
Seed seed-names   'KVX1\004\000\001a/CON\n\000\001b/nul.txt\n\000\001c/x.\n\000\001d/y \n\000\001e/f:g\n'
Options=(-dict="$Here/archive.dict")
fi

echo "fuzz: $Target: ${Seconds}s with $Jobs workers from $(ls "$Work/corpus" | wc -l) seeds; trees in $Work/trees"
RunLog=$Work/fuzz.log
# GNU time reports the largest resident set of the fuzzer and of every worker it waited for.
Timer=()
[[ -x /usr/bin/time ]] && Timer=(/usr/bin/time -f %M -o "$Work/peak-rss")
set +e
KOLVEX_FUZZ_WORK="$Work/trees" ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
	"${Timer[@]}" "$Fuzzer" -fork="$Jobs" -ignore_crashes=0 -max_total_time="$Seconds" -timeout=60 -rss_limit_mb=4096 \
	"${Options[@]}" -print_final_stats=1 -artifact_prefix="$Work/artifacts/" "$Work/corpus" >"$RunLog" 2>&1
Status=$?
set -e

Last=$(grep -E '^#[0-9]+: cov:' "$RunLog" | tail -1 || true)
echo "fuzz: last status line: ${Last:-none}"
echo "fuzz: executions $(sed -nE 's/^#([0-9]+): cov:.*/\1/p' <<<"$Last")," \
	"coverage $(sed -nE 's/.* cov: ([0-9]+) .*/\1/p' <<<"$Last") edges," \
	"features $(sed -nE 's/.* ft: ([0-9]+) .*/\1/p' <<<"$Last")," \
	"corpus $(sed -nE 's/.* corp: ([^ ]+) .*/\1/p' <<<"$Last")," \
	"time $(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$Last")s," \
	"peak RSS $( [[ -s $Work/peak-rss ]] && echo "$(( $(tail -1 "$Work/peak-rss") / 1024 )) MB" || echo unknown)"
Artifacts=$(ls "$Work/artifacts")
Leftovers=$(ls "$Work/trees" 2>/dev/null || true)
if ((Status != 0)) || [[ -n $Artifacts ]] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|invariant broken' "$RunLog"; then
	grep -E 'ERROR:|invariant broken|SUMMARY' "$RunLog" | head -20 >&2 || true
	echo "fuzz: FAILED (exit $Status); artefacts: ${Artifacts:-none}; log: $RunLog" >&2
	trap - EXIT
	exit 1
fi
if [[ -n $Leftovers ]]; then
	echo "fuzz: note: worker trees left behind (a worker was killed at the time limit): $Leftovers"
fi
if [[ $Target == archive ]]; then
	echo "fuzz: no crash, no leak, nothing written outside the stage"
elif [[ $Target == bridge ]]; then
	echo "fuzz: no crash, no leak, no broken invariant; queue and download folder emptied after every input"
elif [[ $Target == redact ]]; then
	echo "fuzz: no crash, no leak, no secret or piece of one in the excerpt, no line over 500 characters"
else
	echo "fuzz: no crash, no leak, no allocation over the limit, no broken invariant"
fi
