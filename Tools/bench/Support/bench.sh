# shellcheck shell=bash
# Shared pieces of the benchmark scripts (sourced, not run). Every benchmark times two sides in turns, checks the work
# of both, and reports minimum, median and maximum of each side and the ratio of the medians.

BENCH_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"

# bench_install <package>...: installs the Debian packages given (none when the list is empty).
bench_install()
{
	[ $# -gt 0 ] || return 0
	echo "bench: installing $*"
	local sudo=()
	[ "$(id -u)" -eq 0 ] || sudo=(sudo)
	"${sudo[@]}" apt-get update -qq
	DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$@"
}

# bench_build_needs: the packages a benchmark build needs that are missing, one per line.
bench_build_needs()
{
	command -v cmake >/dev/null || echo cmake
	command -v ninja >/dev/null || echo ninja-build
	command -v g++ >/dev/null || echo g++
	command -v pkg-config >/dev/null || echo pkg-config
	pkg-config --exists libcurl 2>/dev/null || echo libcurl4-openssl-dev
	pkg-config --exists libpcre2-16 2>/dev/null || echo libpcre2-dev
	pkg-config --exists libarchive 2>/dev/null || echo libarchive-dev
	[ -f /usr/include/openssl/sha.h ] || echo libssl-dev
	[ -d /usr/include/gtest ] || echo libgtest-dev
	[ -f /usr/include/nlohmann/json.hpp ] || echo nlohmann-json3-dev
	# The root build reads the Windows text macros from MinGW-w64's headers at configure time.
	command -v x86_64-w64-mingw32-g++-posix >/dev/null || echo g++-mingw-w64-x86-64-posix
	[ -f /usr/share/mingw-w64/include/windows.h ] || echo mingw-w64-x86-64-dev
}

# bench_build <target> <build folder> <build type>: configures and builds one benchmark program in a folder of its
# own (so that no benchmark rebuilds another's tree with other settings); prints the program's path.
bench_build()
{
	local target="$1" dir="$2" type="$3" log launcher=()
	if command -v ccache >/dev/null; then
		launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
	fi
	log="$(mktemp)"
	if ! { cmake -S "$BENCH_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" \
		&& cmake --build "$dir" --target "$target" --parallel "${KOLVEX_JOBS:-$(nproc)}"; } >"$log" 2>&1; then
		tail -40 "$log" >&2
		rm -f "$log"
		echo "bench: building $target failed" >&2
		return 1
	fi
	rm -f "$log"
	echo "$dir/bin/$target"
}

# bench_fail <message>: says what failed ("bench: <message>") and ends the script. Callers use it where a failing
# step would otherwise end the script silently (set -e inside a substitution, or a read that only sees EOF).
bench_fail()
{
	echo "bench: $*" >&2
	exit 1
}

# bench_free_at_least <folder> <MiB>: fails with a message when the folder's disk has less free space.
bench_free_at_least()
{
	local free_kib
	free_kib=$(df -Pk "$1" | awk 'NR == 2 { print $4 }')
	if ((free_kib < $2 * 1024)); then
		echo "bench: only $((free_kib / 1024)) MiB free in $1; about $2 MiB are needed" >&2
		return 1
	fi
}

# bench_order <run> <a> <b>: the two sides in the order they run in this run; who goes first alternates.
bench_order()
{
	if (($1 % 2)); then
		echo "$2 $3"
	else
		echo "$3 $2"
	fi
}

# bench_field <key> <text>: the value of "key=value" in the text (a number or hex digits).
bench_field()
{
	sed -nE "s/.*(^|[^a-z_])$1=([0-9a-f.]*).*/\2/p" <<<"$2" | head -1
}

# bench_timed_program <label> <program> <argument>...: runs a benchmark program that reports "baseline_kib=" and
# "peak_kib=" under /usr/bin/time; shows its first line on stderr and prints "seconds peak_kib peak_above_baseline_kib".
# On failure shows the program's output and returns 1.
bench_timed_program()
{
	local label="$1" line wall base peak
	shift
	line=$(/usr/bin/time -f 'wall=%e' "$@" 2>&1) || { echo "$line" >&2; return 1; }
	wall=$(bench_field wall "$line")
	base=$(bench_field baseline_kib "$line")
	peak=$(bench_field peak_kib "$line")
	echo "   $label: $(head -1 <<<"$line") wall=${wall}s" >&2
	echo "$wall $peak $((peak - base))"
}

# bench_now: the time in seconds, with fractions.
bench_now()
{
	echo "${EPOCHREALTIME:-$(date +%s.%N)}"
}

# bench_elapsed <start> <end>: seconds between two bench_now readings.
bench_elapsed()
{
	awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'
}

# bench_stats <value>...: "min median max" of the values.
bench_stats()
{
	printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
		median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
		printf "%.3f %.3f %.3f\n", v[1], median, v[NR] }'
}

# bench_max <value>...: the largest value.
bench_max()
{
	printf '%s\n' "$@" | sort -g | tail -1
}

# bench_ratio <a> <b>: a / b with two decimals.
bench_ratio()
{
	awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# bench_at_most <value> <limit>: whether value <= limit (exit status).
bench_at_most()
{
	awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'
}

# bench_side <label> <value>...: one line "label  min .. median .. max s".
bench_side()
{
	local label="$1"
	shift
	local stats
	read -r -a stats <<<"$(bench_stats "$@")"
	printf '  %-38s min %8.3f s  median %8.3f s  max %8.3f s\n' "$label" "${stats[0]}" "${stats[1]}" "${stats[2]}"
}

# bench_median <value>...: the median.
bench_median()
{
	local stats
	read -r -a stats <<<"$(bench_stats "$@")"
	echo "${stats[1]}"
}

# bench_tree_summary <folder>: "<regular files> <total bytes>" of everything under the folder.
bench_tree_summary()
{
	find "$1" -type f -printf '%s\n' | awk '{ n++; s += $1 } END { printf "%d %d\n", n, s }'
}
