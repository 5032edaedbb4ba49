#!/usr/bin/env bash
# The release archive (scripts/release-archive.sh) of kvxtool.exe: packed twice, on a different
# day, in another time zone, with another umask and from a program file of another date, it is
# the same bytes; it is named by the program's version and holds kvxtool.exe as built, README.txt
# for technicians in CR LF and ASCII, and SHA256SUMS that check; its entries are dated by
# SOURCE_DATE_EPOCH. Without that date nothing is written. scripts/release.sh packs what the
# commit holds, by the commit's scripts, where git is told to look away from a changed file.
# Usage: release-archive.sh KVXTOOL_EXE
set -uo pipefail
exe=$(realpath "$1")
for tool in zip unzip wrestool strings; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f "$exe" ] || { echo "SKIP: no Windows program at $exe (scripts/windows-program.sh builds it)"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
pack=$project/scripts/release-archive.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$here/../support/e2e.sh"

# 2024-03-05 06:07:08 UTC: an even second, which a zip entry's date holds exactly.
date=1709618828
version=$(sed -n 's/^project(kvxtool VERSION \([0-9.]*\).*/\1/p' "$project/CMakeLists.txt")
name=kvxtool-$version-windows-x86.zip

# Packs a copy of the program dated $2 in folder $1 with the umask $3 and the time zone $4.
pack_in() { # folder, program date, umask, time zone
    mkdir -p "$work/$1"
    cp "$exe" "$work/$1/kvxtool.exe"
    touch -d "$2" "$work/$1/kvxtool.exe"
    (umask "$3" && TZ=$4 SOURCE_DATE_EPOCH=$date "$pack" "$work/$1/kvxtool.exe" "$work/$1/dist") >"$work/$1.log" 2>&1
}

echo "packed twice"
check "packs the archive" pack_in first "2024-01-01 10:00" 022 Europe/Berlin
sleep 2
check "packs it again" pack_in second "2025-06-30 23:59" 077 America/New_York
check "named by the program's version, $version" test -f "$work/first/dist/$name"
check "the same bytes both times" cmp "$work/first/dist/$name" "$work/second/dist/$name"
check "prints its SHA-256 and path" test "$(tail -n 2 "$work/first.log")" = \
    "$(sha256sum "$work/first/dist/$name" | cut -d ' ' -f 1)"$'\n'"$work/first/dist/$name"

echo "what it holds"
archive=$work/first/dist/$name
check "kvxtool.exe, README.txt and SHA256SUMS, in this order" \
    test "$(unzip -Z1 "$archive" | tr '\n' ' ')" = "kvxtool.exe README.txt SHA256SUMS "
check "each dated SOURCE_DATE_EPOCH" test "$(unzip -ZT "$archive" | awk '/^-/ { print $7 }' | sort -u)" = \
    "$(TZ=UTC date -d "@$date" +%Y%m%d.%H%M%S)"
unzip -q "$archive" -d "$work/unpacked"
check "kvxtool.exe as built" cmp "$work/unpacked/kvxtool.exe" "$exe"
check "SHA256SUMS checks both files" bash -c 'cd "$1" && sha256sum --strict -c SHA256SUMS' _ "$work/unpacked"
crlf_ascii() { # every line ends in CR LF and holds printable ASCII only
    LC_ALL=C awk '!/\r$/ || /[^\r -~]/ { print FILENAME ": line " FNR " is not ASCII ending in CR LF"; bad = 1 } END { exit bad }' "$1" >&2
}
check "README.txt is ASCII in CR LF lines" crlf_ascii "$work/unpacked/README.txt"
check "SHA256SUMS too" crlf_ascii "$work/unpacked/SHA256SUMS"
check "README.txt is the technicians' README" cmp <(tr -d '\r' <"$work/unpacked/README.txt") "$project/docs/technicians-readme.txt"

echo "without a date"
rm -rf "$work/first/dist"
(unset SOURCE_DATE_EPOCH; "$pack" "$exe" "$work/first/dist") >"$work/undated.log" 2>&1
check "refused" test $? -ne 0
check "saying what it needs" grep -q "SOURCE_DATE_EPOCH must be the commit's time" "$work/undated.log"
check "nothing written" test ! -e "$work/first/dist"
echo "release.sh packs the commit, not the working tree"
# A repository of the scripts and the README, whose commit builds the program as a stub that
# names the one built; then the README and the packing script changed where git does not look.
repo=$work/repository
mkdir -p "$repo/docs"
cp -r "$project/scripts" "$repo/"
cp "$project/docs/technicians-readme.txt" "$repo/docs/"
printf '#!/bin/sh\necho "%s"\n' "$exe" >"$repo/scripts/windows-program.sh"
git_in() { git -C "$repo" -c user.name=test -c user.email=test@example.invalid "$@"; }
git_in init -q && git_in add . && git_in commit -q -m release
commit=$(git_in rev-parse HEAD)
for file in docs/technicians-readme.txt scripts/release-archive.sh; do
    git_in update-index --assume-unchanged "$file"
done
echo "a line the commit does not hold" >>"$repo/docs/technicians-readme.txt"
echo 'echo "packed by the working tree" >&2' >>"$repo/scripts/release-archive.sh"
"$repo/scripts/release.sh" >"$work/release.log" 2>&1
check "the release is made" test $? -eq 0
check "names the commit" grep -qx "release: commit $commit" "$work/release.log"
check "packed by the commit's script" bash -c '! grep -q "packed by the working tree" "$1"' _ "$work/release.log"
unzip -q "$repo/dist/$name" README.txt -d "$work/released"
check "README.txt as the commit holds it" \
    cmp <(tr -d '\r' <"$work/released/README.txt") <(git_in show "$commit:docs/technicians-readme.txt")
check "its checkout is gone" test "$(git_in worktree list | wc -l)" -eq 1
git_in update-index --assume-unchanged scripts/release.sh
echo '# changed' >>"$repo/scripts/release.sh"
rm -rf "$repo/dist"
"$repo/scripts/release.sh" >"$work/refused.log" 2>&1
check "a release.sh that is not the commit's is refused" test $? -ne 0
check "saying which" grep -q "release: scripts/release.sh is not the commit's" "$work/refused.log"
check "and nothing packed" test ! -e "$repo/dist"
report
