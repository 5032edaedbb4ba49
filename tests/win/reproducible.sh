#!/usr/bin/env bash
# Two builds of the same sources in two folders give the same bytes: the tree the program given was
# built from (its tracked and new files) is copied into build-reproducible/, built there by the
# copy's scripts/windows-program.sh against the cached toolkit, and the copy's kvxtool.exe and
# analyzer must equal the program given and the analyzer beside it. (About a minute: the program
# alone, the toolkit being cached.)
# Usage: reproducible.sh KVXTOOL_EXE (built from this tree, unsigned)
set -uo pipefail
exe=$(realpath "$1")
[ -f "$exe" ] || { echo "SKIP: no Windows program at $exe (scripts/windows-program.sh builds it)"; exit 77; }
grep -q '^KVX_SIGN:BOOL=ON' "$(dirname "$exe")/CMakeCache.txt" 2>/dev/null &&
    { echo "SKIP: $exe is signed: a signature holds its time, and only unsigned builds are compared"; exit 77; }
project=$(cd "$(dirname "$0")/../.." && pwd)
git -C "$project" rev-parse 2>/dev/null || { echo "SKIP: $project is no git checkout"; exit 77; }
copy=$project/build-reproducible
trap 'rm -rf "$copy"' EXIT
source "$project/tests/support/e2e.sh"
work=$copy

rm -rf "$copy"
mkdir -p "$copy/tree"
(cd "$project" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        [ -e "$file" ] && cp --parents -p "$file" "$copy/tree/"
    done)
echo "the tree built again in $copy/tree"
# Unsigned, whatever the environment names: only an unsigned build is the same bytes.
check "builds" bash -c 'env -u KVX_SIGN_CERT nice -n 10 "$1/scripts/windows-program.sh" >"$1.log" 2>&1 ||
    { tail -n 20 "$1.log" >&2; exit 1; }' _ "$copy/tree"
same() { # built, given
    cmp "$1" "$2" >&2 || { echo "$(cmp -l "$1" "$2" | wc -l) bytes differ" >&2; return 1; }
}
check "kvxtool.exe is the same bytes" same "$copy/tree/build-windows/kvxtool.exe" "$exe"
check "so is the analyzer" same "$copy/tree/build-windows/embedded/AUDIOANALYZER.exe" "$(dirname "$exe")/embedded/AUDIOANALYZER.exe"
report
