#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen; Xvfb for end-to-end).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

# osslsigncode, openssl: the signing test's; zip, unzip: the release archive's; clang-format:
# the layout check's.
install_missing "${BUILD_PACKAGES[@]}" qtbase5-dev xvfb xauth xdotool imagemagick icoutils python3 \
    g++-mingw-w64-i686-win32 clang libclang-rt-14-dev osslsigncode openssl zip unzip clang-format
prepare_wine
# The Windows program, 32-bit; the first run on a machine also builds its toolkit. The Wine tests
# run it where this machine runs 32-bit code, and the same source built as a 64-bit program
# where it does not (docs/windows.md).
"$PROJECT_DIR/scripts/windows-program.sh"
if [ "$WINE_ARCH" = i686 ]; then
    echo "test.sh: $WINE_ARCH_REASON: the Wine tests run kvxtool.exe as it ships, the 32-bit program"
else
    install_missing g++-mingw-w64-x86-64-win32
    KVX_WINDOWS_ARCH=x86_64 "$PROJECT_DIR/scripts/windows-program.sh"
    echo "test.sh: $WINE_ARCH_REASON: the Wine tests run the same source built as a 64-bit program"
fi
build_project build -DKVX_WINE_ARCH="$WINE_ARCH"
# The tests share nothing (each has its own display, Wine prefix and temporary folders), and the
# long ones wait on Wine or fuzz on one core: they run side by side.
(cd "$PROJECT_DIR/build" && ctest --output-on-failure --timeout 300 --parallel "$(nproc)")

# The same suite built against Qt 5.15, the toolkit of the Windows program, with
# AddressSanitizer and UndefinedBehaviorSanitizer: any report fails it. The Windows tests
# (windows_*, the release archive) and the fuzz tests build or use their own programs and run
# once, above.
build_project build-sanitizers -DCMAKE_BUILD_TYPE=Debug -DKVX_SANITIZE=ON -DKVX_QT=Qt5
cd "$PROJECT_DIR/build-sanitizers"
# Leaks inside system libraries that Qt loads for a real display are suppressed by name. Mesa's
# software GL driver, which Qt's xcb plugin loads at start though no widget draws with GL, leaks
# a block and is unloaded before the leak check, so that the report names no library to
# suppress: the end-to-end runs go without GL.
QT_XCB_GL_INTEGRATION=none ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions="$PROJECT_DIR/tests/lsan.supp" \
    ctest --output-on-failure --timeout 300 --parallel "$(nproc)" -E 'windows_|release_archive|fuzz'

# The layout of the lines this change touches (docs/coding.md).
"$PROJECT_DIR/scripts/check-format.sh"
