#!/usr/bin/env bash
# The Windows backend of the host layer and the embedded program, built with mingw-w64 as
# kvxtool.exe is and run under Wine in a fresh 64-bit prefix: for ARCH i686, 32-bit programs as
# the product, which run there through WoW64 as on a 64-bit Windows; for x86_64, 64-bit programs,
# where this machine runs no 32-bit code (docs/windows.md).
# Usage: run.sh SOURCE_DIR [ARCH] (default i686)
set -uo pipefail
source_dir=$1
arch=${2:-i686}
for tool in "$arch-w64-mingw32-g++-win32" "$arch-w64-mingw32-gcc-win32" wine wineboot wineserver; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
echo "The Windows backend as $arch programs"

work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-wine.XXXXXX")
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT

xp=(-DWINVER=0x0501 -D_WIN32_WINNT=0x0501)
"$arch-w64-mingw32-g++-win32" -std=c++17 -Wall -Wextra -Werror -O1 -static "${xp[@]}" \
    -I"$source_dir" \
    "$source_dir/tests/win/tst_winhost.cpp" "$source_dir/platform/win/winhost.cpp" "$source_dir/platform/win/awaitedrun.cpp" "$source_dir/platform/win/folder.cpp" \
    "$source_dir/platform/textmode.cpp" -o "$work/tst_winhost.exe" || { echo "FAIL: the Windows backend does not build"; exit 1; }
"$arch-w64-mingw32-gcc-win32" -Wall -Werror -O2 -mwindows "${xp[@]}" -I"$source_dir" "$source_dir/resources/audioanalyzer.c" \
    "$source_dir/resources/audioanalyzer_winmain.c" \
    -o "$work/AUDIOANALYZER.EXE" || { echo "FAIL: the embedded program does not build for Windows"; exit 1; }

if ! timeout 180 wineboot -i >/dev/null 2>&1 || ! timeout 60 wineserver -w; then
    echo "SKIP: Wine cannot start here"
    exit 77
fi

failed=0
# A Portable Executable: "MZ", then "PE\0\0" where the header's offset field points.
offset=$(od -An -t u4 -j 60 -N 4 "$work/AUDIOANALYZER.EXE" | tr -d ' ')
signature=$(od -An -c -j "$offset" -N 4 "$work/AUDIOANALYZER.EXE" | tr -d ' ')
if [ "$(head -c 2 "$work/AUDIOANALYZER.EXE")" != MZ ] || [ "$signature" != 'PE\0\0' ]; then
    echo "FAIL: the embedded program is no PE executable"
    failed=1
fi
if ! KVX_ANALYZER_LOG="Z:${work//\//\\}\\analyzer.log" timeout 60 wine "$work/AUDIOANALYZER.EXE" \
    || ! grep -q "AUDIOANALYZER ran" "$work/analyzer.log"; then
    echo "FAIL: the embedded program did not run and end by itself under Wine"
    failed=1
fi

mkdir -p "$WINEPREFIX/drive_c/kvx-links/target" && ln -s target "$WINEPREFIX/drive_c/kvx-links/link"
timeout 180 wine "$work/tst_winhost.exe" | grep -v "operation completed successfully" | tee "$work/result.txt"
grep -q ", 0 failed" "$work/result.txt" || failed=1
exit $failed
