#!/usr/bin/env bash
# Packs the release archive of a built kvxtool.exe into FOLDER: kvxtool-<version>-windows-x86.zip
# holding kvxtool.exe, README.txt for technicians (docs/technicians-readme.txt) and SHA256SUMS,
# the text files with CR LF for Windows. The same program and date give the same bytes: the
# entries go in a fixed order, dated SOURCE_DATE_EPOCH (the commit's time), with fixed
# permissions and no extra fields. The version is the program's own (its version resource).
# Prints the archive's SHA-256 and path. Usage: release-archive.sh PROGRAM FOLDER
set -euo pipefail
source "$(dirname "$0")/common.sh"
program=$1
folder=$2
fail() { echo "release-archive: $*" >&2; exit 1; }

# A zip entry's date runs from 1980 on.
[[ ${SOURCE_DATE_EPOCH:-} =~ ^[0-9]+$ ]] && [ "$SOURCE_DATE_EPOCH" -ge 315532800 ] ||
    fail "SOURCE_DATE_EPOCH must be the commit's time in seconds, 1980 or later (git log -1 --format=%ct)"
[ -f "$program" ] || fail "no program at $program"
# binutils: strings; icoutils: wrestool.
install_missing zip icoutils binutils
# The ProductVersion string of the version resource, the key and its value each a UTF-16 string.
version=$(wrestool -x --raw --type=16 "$program" | strings -el -n 3 | grep -m 1 -A 1 -x ProductVersion | tail -n 1) ||
    version=
[[ $version =~ ^[0-9]+(\.[0-9]+){1,3}$ ]] || fail "$program has no product version of digits and dots"
archive="$folder/kvxtool-$version-windows-x86.zip"

# Packed in a folder beside the archive, which it then replaces at once.
mkdir -p "$folder"
stage=$(mktemp -d "$folder/.packing.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp "$program" "$stage/kvxtool.exe"
sed 's/$/\r/' "$PROJECT_DIR/docs/technicians-readme.txt" >"$stage/README.txt"
(cd "$stage" && sha256sum kvxtool.exe README.txt | sed 's/$/\r/' >SHA256SUMS)
entries=(kvxtool.exe README.txt SHA256SUMS)
(cd "$stage" && chmod 644 "${entries[@]}" && touch -d "@$SOURCE_DATE_EPOCH" "${entries[@]}" &&
    TZ=UTC zip -q -X -D archive.zip "${entries[@]}")
mv "$stage/archive.zip" "$archive"
sha256sum "$archive" | cut -d ' ' -f 1
echo "$archive"
