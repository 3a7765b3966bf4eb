# Shell helpers for the benchmark scripts (sourced, not run).

# bench_install <command>=<Debian package>...: installs the packages whose command is missing.
bench_install() {
	local missing=() pair
	for pair in "$@"; do
		command -v "${pair%%=*}" >/dev/null || missing+=("${pair#*=}")
	done
	((${#missing[@]})) || return 0
	local sudo=()
	[[ $(id -u) -ne 0 ]] && sudo=(sudo)
	echo "bench: installing ${missing[*]}"
	"${sudo[@]}" apt-get update -qq
	DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# bench_free_at_least <folder> <MiB>: fails with a message when the folder's disk has less free space.
bench_free_at_least() {
	local free_kib
	free_kib=$(df -Pk "$1" | awk 'NR == 2 { print $4 }')
	if ((free_kib < $2 * 1024)); then
		echo "bench: only $((free_kib / 1024)) MiB free in $1; about $2 MiB are needed" >&2
		return 1
	fi
}

# bench_build <source root> <build folder> <build type> <target>: configures and builds one target quietly (the
# log's tail on failure).
bench_build() {
	local log
	log=$(mktemp)
	if ! { cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE="$3" && cmake --build "$2" --target "$4"; } >"$log" 2>&1; then
		tail -40 "$log" >&2
		rm -f "$log"
		echo "bench: building $4 failed" >&2
		return 1
	fi
	rm -f "$log"
}

# Reading numbers one per line: the median, and "min …s, median …s, max …s".
bench_median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
bench_summary() {
	sort -n | awk '{ v[NR] = $1 } END { printf "min %.3fs, median %.3fs, max %.3fs", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
}
