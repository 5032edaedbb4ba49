#!/usr/bin/env bash
# The Windows backend of the platform layer and the embedded program, built with mingw-w64 as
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
# Runs a build step, its output shown only when it fails.
quietly() {
    "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log"; return 1; }
}

# The sources as the programs' build lists them (tests/win/CMakeLists.txt), with the toolchain
# of kvxtool.exe: declared for Windows XP SP3, linked statically.
build="$work/build"
quietly cmake -S "$source_dir/tests/win" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
    -DKVX_WINDOWS_ARCH="$arch" || { echo "FAIL: the Windows backend's build cannot be configured"; exit 1; }
quietly cmake --build "$build" --target tst_winhost || { echo "FAIL: the Windows backend does not build"; exit 1; }
quietly cmake --build "$build" --target audioanalyzer || { echo "FAIL: the embedded program does not build for Windows"; exit 1; }
analyzer="$build/AUDIOANALYZER.exe"

if ! timeout 180 wineboot -i >/dev/null 2>&1 || ! timeout 60 wineserver -w; then
    echo "SKIP: Wine cannot start here"
    exit 77
fi

# Drive S: is a folder whose device ("s::") is the boot sector of a FAT32 file system, 512 MiB in
# clusters of 4 KiB: Wine's mount manager reads it when it starts, so before the first program
# after wineboot runs, and reports the drive as FAT32. The device lies inside the drive's own
# folder, for Wine asks the drive a device belongs to by the folder it lies in.
fat32_boot_sector() { # FILE
    head -c 2048 /dev/zero >"$1"
    local field
    # offset:bytes, little-endian: bytes per sector, sectors per cluster, reserved sectors, FATs,
    # total sectors, sectors per FAT, the extended signature, the type, the end mark
    for field in '11:\x00\x02' '13:\x08' '14:\x20\x00' '16:\x02' '32:\x00\x00\x10\x00' '36:\x00\x04\x00\x00' \
        '66:\x29' '82:FAT32   ' '510:\x55\xaa'; do
        printf "${field#*:}" | dd of="$1" bs=1 seek="${field%%:*}" conv=notrunc status=none
    done
}
mkdir -p "$work/fat32-stick"
fat32_boot_sector "$work/fat32-stick/.boot-sector"
ln -s "$work/fat32-stick" "$WINEPREFIX/dosdevices/s:"
ln -s "$work/fat32-stick/.boot-sector" "$WINEPREFIX/dosdevices/s::"

failed=0
# A Portable Executable: "MZ", then "PE\0\0" where the header's offset field points.
offset=$(od -An -t u4 -j 60 -N 4 "$analyzer" | tr -d ' ')
signature=$(od -An -c -j "$offset" -N 4 "$analyzer" | tr -d ' ')
if [ "$(head -c 2 "$analyzer")" != MZ ] || [ "$signature" != 'PE\0\0' ]; then
    echo "FAIL: the embedded program is no PE executable"
    failed=1
fi
if ! KVX_ANALYZER_LOG="Z:${work//\//\\}\\analyzer.log" timeout 60 wine "$analyzer" \
    || ! grep -q "AUDIOANALYZER ran" "$work/analyzer.log"; then
    echo "FAIL: the embedded program did not run and end by itself under Wine"
    failed=1
fi

mkdir -p "$WINEPREFIX/drive_c/kvx-links/target" && ln -s target "$WINEPREFIX/drive_c/kvx-links/link"
printf theirs >"$WINEPREFIX/drive_c/kvx-links/theirs.txt" && ln -s theirs.txt "$WINEPREFIX/drive_c/kvx-links/options.txt"
# Planted where a run's log is made: a file under the first name, a link to a folder under the
# second (Wine shows it as a reparse point) and a link to a file under the third (Wine shows it
# as the file it points to).
logs="$WINEPREFIX/drive_c/kvx-logs"
mkdir -p "$logs/target" && printf planted >"$logs/run-1.log" && printf target >"$logs/target.txt" &&
    ln -s target "$logs/run-2.log" && ln -s target.txt "$logs/run-3.log"
timeout 180 wine "$build/tst_winhost.exe" | grep -v "operation completed successfully" | tee "$work/result.txt"
grep -q ", 0 failed" "$work/result.txt" || failed=1
exit $failed
