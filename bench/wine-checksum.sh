#!/usr/bin/env bash
# The stick's checksum in the Windows program's build against memcpy, under Wine: bench_checksum
# built as bench/wine-startup.sh builds its programs, run in a fresh prefix: the 32-bit build in
# a Windows XP prefix where this machine runs 32-bit code, otherwise the 64-bit build.
# Usage: bench/wine-checksum.sh [SIZE_MIB [PAIRS]] (defaults 1024 and 11). Not part of the tests.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
prepare_wine
build=build-windows-bench
[ "$WINE_ARCH" = i686 ] || build=build-windows-bench-$WINE_ARCH
program=$(KVX_WINDOWS_ARCH=$WINE_ARCH "$PROJECT_DIR/scripts/windows-program.sh" "$build" -DKVX_BENCHMARKS=ON | tail -n 1)
work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-bench-wine.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= WINEARCH=win64
[ "$WINE_ARCH" = i686 ] && WINEARCH=win32
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
timeout 180 wineboot -i >/dev/null 2>&1
[ "$WINEARCH" = win32 ] && wine winecfg /v winxp >/dev/null 2>&1
echo "$(wine --version), $WINE_ARCH build, $WINEARCH prefix ($WINE_ARCH_REASON)"
# Wine's console adds CR to every line.
timeout 600 wine "$(dirname "$program")/bench/bench_checksum.exe" "$@" | tr -d '\r'
