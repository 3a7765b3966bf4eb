#!/usr/bin/env bash
# Checks the plugin's sources against .clang-format (the engine's layout: tabs, braces on their own lines, no column
# limit, pointers to the left) and prints every file that differs; exit status 1 when one does.
#   Tools/format/check.sh            check Plugins/
#   Tools/format/check.sh --fix      rewrite the files that differ
# It installs clang-format through apt-get when it is missing, as ./dev does for its packages. The layout is
# clang-format 14's (Debian 12); another major version may wrap a few constructs differently.
set -euo pipefail

Root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$Root"

if ! command -v clang-format >/dev/null; then
	Sudo=()
	if [ "$(id -u)" != 0 ]; then Sudo=(sudo); fi
	echo "format: installing clang-format"
	"${Sudo[@]}" apt-get update -qq
	DEBIAN_FRONTEND=noninteractive "${Sudo[@]}" apt-get install -y -qq clang-format
fi

Fix=0
if [ "${1:-}" = --fix ]; then Fix=1; fi

Differ=()
while IFS= read -r -d '' File; do
	if ! clang-format --style=file "$File" | cmp -s - "$File"; then
		Differ+=("$File")
		if [ "$Fix" = 1 ]; then clang-format --style=file -i "$File"; fi
	fi
done < <(find Plugins -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ ${#Differ[@]} -eq 0 ]; then
	echo "format: every file under Plugins/ matches .clang-format"
	exit 0
fi
printf '%s\n' "${Differ[@]}"
if [ "$Fix" = 1 ]; then
	echo "format: ${#Differ[@]} file(s) rewritten"
	exit 0
fi
echo "format: ${#Differ[@]} file(s) differ from .clang-format (Tools/format/check.sh --fix rewrites them)"
exit 1
