#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen; Xvfb for end-to-end).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_missing "${BUILD_PACKAGES[@]}" xvfb xauth xdotool g++-mingw-w64-x86-64 wine wine64
build_project build
cd "$PROJECT_DIR/build"
ctest --output-on-failure --timeout 300
