#!/usr/bin/env bash
# Start-up of the Windows program under Wine against a bare Qt 5.15 dialog with one label and
# one button (bare_dialog.cpp) built the same way: the same static toolkit and plugins,
# mingw-w64, one build folder (build-windows-bench/). bench_startup starts each in turn, in
# pairs that take turns going first, times it until its window is drawn and ends it; both run
# in one Wine prefix whose server stays up, as on a Windows PC that is running.
# Both are 32-bit builds run in a Windows XP prefix where this machine runs 32-bit code, and
# 64-bit builds in a Windows 7 prefix where it does not (docs/windows.md).
# Usage: bench/wine-startup.sh [PAIRS] (default 11). Not part of the tests.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
install_missing "${BUILD_PACKAGES[@]}" xvfb xauth libx11-dev libxdamage-dev
prepare_wine
pairs=${1:-11}

# Two steps: set -e sees a failure of the build only in an assignment of its own output, not
# inside dirname's argument.
build=build-windows-bench
[ "$WINE_ARCH" = i686 ] || build=build-windows-bench-$WINE_ARCH
program=$(KVX_WINDOWS_ARCH=$WINE_ARCH "$PROJECT_DIR/scripts/windows-program.sh" "$build" -DKVX_BENCHMARKS=ON | tail -n 1)
windows=$(dirname "$program")
build_project build -DKVX_BENCHMARKS=ON >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-bench-wine.XXXXXX")
XVFB_PID=
exe=$program
source "$PROJECT_DIR/tests/wine/wine.sh"
trap 'end_prefix; kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb
windows_version=win7
[ "$WINE_ARCH" = i686 ] && windows_version=xp
new_prefix bench "$windows_version"

# bench_startup starts a program by its path, without arguments: each .exe through a script
# that hands it to Wine.
for program in "$windows/kvxtool.exe" "$windows/bench/bare_dialog.exe"; do
    printf '#!/bin/bash\nexec wine %q\n' "$program" >"$work/$(basename "$program" .exe)"
    chmod +x "$work/$(basename "$program" .exe)"
done
# kvxtool.exe shows its dialog as on an empty simulation PC; the folder is its working folder.
mkdir "$work/folder"
echo "$(wine --version), $WINE_ARCH builds, $windows_version prefix ($WINEARCH; $WINE_ARCH_REASON)"
"$PROJECT_DIR/build/bench/bench_startup" "$pairs" "$work/folder" "$work/kvxtool" "$work/bare_dialog"
