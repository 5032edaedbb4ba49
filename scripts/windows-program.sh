#!/usr/bin/env bash
# Builds the Windows program: the toolkit first (once; it is cached), then the program against it
# with mingw-w64. Two builds of one commit give the same bytes (docs/windows.md). Prints whether
# it is signed, the SHA-256 of the program and its embedded analyzer, and the program's path on
# its last line.
# KVX_WINDOWS_ARCH: i686 (the default) builds kvxtool.exe, the program for Windows XP SP3 to 11,
# in build-windows/; x86_64 builds the same source as a 64-bit program in build-windows-x86_64/,
# for Wine on a machine that cannot run 32-bit programs (docs/windows.md).
# KVX_SIGN_CERT and the variables that go with it (scripts/sign-windows-program.sh): both
# programs are signed with Authenticode, the analyzer before it is embedded.
# Usage: windows-program.sh [BUILD_FOLDER [CMAKE_OPTION...]]: another folder of the project
# with options of its own (bench/wine-startup.sh builds the benchmarks' programs so).
set -euo pipefail
source "$(dirname "$0")/common.sh"
arch=${KVX_WINDOWS_ARCH:-i686}
default_build=build-windows
[ "$arch" = i686 ] || default_build=build-windows-$arch
build=${1:-$default_build}
shift || true

toolkit=$("$PROJECT_DIR/scripts/windows-toolkit.sh" "$arch" | tail -n 1)
# fonts-liberation: the dialog font the program carries; libxxhash-dev: its checksum's header.
install_missing cmake ninja-build fonts-liberation libxxhash-dev
sign=OFF
if [ -z "${KVX_SIGN_CERT:-}" ]; then
    # A signing variable without the certificate is a mistyped name, not a wish for no signature.
    for variable in KVX_SIGN_KEY KVX_SIGN_PASSWORD_FILE KVX_SIGN_TIMESTAMP_URL; do
        if [ -n "${!variable:-}" ]; then
            echo "windows-program: $variable is set but KVX_SIGN_CERT is not: name the certificate, or unset $variable" >&2
            exit 1
        fi
    done
else
    install_missing osslsigncode
    sign=ON
    # The build signs in its own folder: the files are named as they are from here.
    for variable in KVX_SIGN_CERT KVX_SIGN_KEY KVX_SIGN_PASSWORD_FILE; do
        if [ -n "${!variable:-}" ]; then
            absolute=$(realpath -e -- "${!variable}") || { echo "windows-program: $variable: no file at ${!variable}" >&2; exit 1; }
            export "$variable=$absolute"
        fi
    done
    # Linked anew, so that both are signed with the certificate named now.
    rm -f "$PROJECT_DIR/$build/kvxtool.exe" "$PROJECT_DIR/$build/embedded/AUDIOANALYZER.exe"
fi
cmake -S "$PROJECT_DIR" -B "$PROJECT_DIR/$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PROJECT_DIR/cmake/mingw-w64.cmake" -DKVX_WINDOWS_ARCH="$arch" \
    -DKVX_WINDOWS_QT="$toolkit" -DQt5_DIR="$toolkit/lib/cmake/Qt5" -DKVX_SIGN="$sign" "$@" >/dev/null
cmake --build "$PROJECT_DIR/$build" --parallel >&2
if [ "$sign" = ON ]; then
    echo "windows-program: signed with Authenticode ($KVX_SIGN_CERT)"
else
    echo "windows-program: not signed: no certificate is named (KVX_SIGN_CERT, docs/windows.md)"
fi
(cd "$PROJECT_DIR/$build" && sha256sum embedded/AUDIOANALYZER.exe kvxtool.exe)
echo "$PROJECT_DIR/$build/kvxtool.exe"
