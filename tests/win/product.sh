#!/usr/bin/env bash
# kvxtool.exe as it ships, the 32-bit program, read rather than run: Windows XP SP3 loads it and
# the embedded analyzer (tests/xp/xp_load_check.py: PE32 i386, versions 5.1 at most, only XP's
# DLLs and their exports), the manifest Windows reads before it starts says what it must, it
# carries the analyzer beside it (signed, when the build signs), and neither holds what would
# differ between two builds of one commit: a time stamp, the folder of the clone or the build.
# Usage: product.sh KVXTOOL_EXE (the embedded analyzer is taken from beside it).
set -uo pipefail
exe=$(realpath "$1")
for tool in python3 wrestool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f "$exe" ] || { echo "SKIP: no Windows program at $exe (scripts/windows-program.sh builds it)"; exit 77; }
analyzer=$(dirname "$exe")/embedded/AUDIOANALYZER.exe

work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-product.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/e2e.sh"

echo "Windows XP SP3 loads kvxtool.exe and the embedded analyzer"
python3 "$(dirname "$0")/../xp/xp_load_check.py" "$exe" "$analyzer" | tee "$work/xp.txt"
check "both pass the load check" test "${PIPESTATUS[0]}" -eq 0

echo "the manifest kvxtool.exe carries"
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
manifest_has() { grep -qF -- "$1" <<<"$manifest"; }
check "asks for an administrator" manifest_has '<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>'
# Windows Vista, 7, 8, 8.1, and 10 and 11
for os in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
    4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    check "names the Windows {$os} as supported" manifest_has "<supportedOS Id=\"{$os}\"/>"
done
check "is DPI aware per monitor, as Qt 5.15 makes itself" manifest_has '>true/pm</dpiAware>'
check "from Windows 10 on too" manifest_has '>PerMonitor</dpiAwareness>'
check "uses the common controls 6" manifest_has 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'

echo "what kvxtool.exe carries, and what no build may put in"
carries() { python3 -c 'import sys; sys.exit(open(sys.argv[2], "rb").read() not in open(sys.argv[1], "rb").read())' "$@"; }
check "carries the analyzer beside it byte for byte" carries "$exe" "$analyzer"
# The COFF header's TimeDateStamp: 8 bytes after the "PE\0\0" signature, where 0x3c points.
pe_time_stamp() { od -An -tu4 -j$(($(od -An -tu4 -j60 -N4 "$1") + 8)) -N4 "$1" | tr -d ' '; }
project=$(cd "$(dirname "$0")/../.." && pwd)
lacks() { ! grep -qaF -- "$2" "$1"; }
for program in "$exe" "$analyzer"; do
    check "$(basename "$program") has no time stamp in its PE header" test "$(pe_time_stamp "$program")" = 0
    check "$(basename "$program") names no folder of the clone ($project)" lacks "$program" "$project"
done
report
