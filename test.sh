#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen; Xvfb for end-to-end).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_missing "${BUILD_PACKAGES[@]}" qtbase5-dev xvfb xauth xdotool imagemagick icoutils g++-mingw-w64-x86-64 wine wine64 fonts-wine \
    clang libclang-rt-14-dev
# The Windows program; the first run on a machine also builds its toolkit (see the README).
"$PROJECT_DIR/scripts/windows-program.sh"
build_project build
(cd "$PROJECT_DIR/build" && ctest --output-on-failure --timeout 300)

# The same suite built against Qt 5.15, the toolkit of the Windows program, with
# AddressSanitizer and UndefinedBehaviorSanitizer: any report fails it. The Windows and fuzz
# tests build or use their own programs and run once, above.
build_project build-sanitizers -DCMAKE_BUILD_TYPE=Debug -DKVX_SANITIZE=ON -DKVX_QT=Qt5
cd "$PROJECT_DIR/build-sanitizers"
# Leaks inside system libraries that Qt loads for a real display are suppressed by name.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions="$PROJECT_DIR/tests/lsan.supp" \
    ctest --output-on-failure --timeout 300 -E 'windows_backend|windows_program|fuzz'
