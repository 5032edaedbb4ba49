#!/usr/bin/env bash
# Builds a toolkit of the Windows program once: qtbase 5.15 from Debian's source package with our
# patch series for Windows XP (scripts/qtbase-xp/), cross-compiled static with the win32-thread
# mingw-w64 compilers, into a cache folder outside the repository. Prints the folder on its last
# line; a cached toolkit is reused as it is. Progress lines go to stderr, one per stage, with the
# time each took.
# Usage: windows-toolkit.sh [ARCH]: i686 (the default) for kvxtool.exe, which starts on Windows XP
# SP3 to 11; x86_64 for the same program as a 64-bit build, which is what Wine on a machine
# without 32-bit support runs (docs/windows.md).
set -euo pipefail
source "$(dirname "$0")/common.sh"

arch=${1:-i686}
case $arch in
    i686) package_arch=i686 ;;
    x86_64) package_arch=x86-64 ;;
    *) echo "windows-toolkit: no toolkit for $arch (i686 or x86_64)" >&2; exit 2 ;;
esac
triplet=$arch-w64-mingw32
QT_SOURCE_PACKAGE=qtbase-opensource-src
QT_VERSION_WANTED=5.15.8
PATCHES_DIR="$PROJECT_DIR/scripts/qtbase-xp"
# Only what kvxtool.exe links: QtCore, QtGui, QtWidgets, the Windows platform plugin and the
# Vista style.
CONFIGURE_OPTIONS=(-opensource -confirm-license -release -static -static-runtime
    -xplatform win32-g++ -nomake tests -nomake examples)
# No SSE2 in Qt's own 32-bit code: Windows XP ran on processors without it. Every x86_64
# processor has it, and Qt's 64-bit drawing code takes it for granted.
[ "$arch" = i686 ] && CONFIGURE_OPTIONS+=(-no-sse2)
CONFIGURE_OPTIONS+=(-no-opengl -no-dbus -no-icu -no-freetype -no-gif -no-ico -no-libjpeg -no-direct2d
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent -no-feature-testlib
    -no-feature-printer -no-feature-vulkan -no-feature-tabletevent -no-feature-systemtrayicon
    -no-feature-sharedmemory -no-feature-systemsemaphore -no-feature-mimetype -no-feature-timezone
    -no-feature-wizard)
# The options and the patches are part of the key, so a toolkit configured or patched
# differently is never taken for this one.
key=$( { printf '%s\n' "${CONFIGURE_OPTIONS[@]}"; cat "$PATCHES_DIR"/*.patch; } | sha256sum | cut -c1-8)
CACHE_ROOT=${KVX_TOOLKIT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kvxtool}
PREFIX="$CACHE_ROOT/qt-$QT_VERSION_WANTED-$arch-xp-static-$key"

# One line when a stage starts and one with the time it took.
stage_name=""
stage_started=$SECONDS
stage() {
    [ -n "$stage_name" ] && echo "windows-toolkit: $stage_name took $((SECONDS - stage_started)) s" >&2
    stage_name=$1
    stage_started=$SECONDS
    [ -n "$stage_name" ] && echo "windows-toolkit: $stage_name..." >&2
    return 0
}

# Builds at once (./test.sh in two checkouts on a machine without the toolkit) would share the
# work folder and wipe each other's: a build holds this lock, a second one waits for it and
# then finds the toolkit built.
mkdir -p "$CACHE_ROOT"
exec 9>"$CACHE_ROOT/lock-$arch-$key"
if ! flock -n 9; then
    echo "windows-toolkit: waiting for another build of the $arch toolkit to end..." >&2
    flock 9
fi

if [ -f "$PREFIX/.complete" ]; then
    echo "$PREFIX"
    exit 0
fi

stage "installing the $arch cross compilers and the source tools"
install_missing "g++-mingw-w64-$package_arch-win32" "gcc-mingw-w64-$package_arch-win32" \
    "binutils-mingw-w64-$package_arch" dpkg-dev perl python3 make g++ patch

# Debian's source entries, derived from the machine's own entries for the Debian archive, so
# that no address is written here.
src_list=/etc/apt/sources.list.d/kvxtool-deb-src.sources
if ! apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources; then
    stage "adding Debian's source entries"
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /debian-archive-keyring/ && /(^|\n)Types:([^\n]* )? *deb( |\n|$)/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
        /etc/apt/sources.list.d/*.sources 2>/dev/null | as_root tee "$src_list.new" >/dev/null || true
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb +[^ ]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | as_root tee /etc/apt/sources.list.d/kvxtool-deb-src.list >/dev/null || true
    fi
    [ -s "$src_list.new" ] && as_root mv "$src_list.new" "$src_list" || as_root rm -f "$src_list.new"
    as_root apt-get update -qq
fi

work="$CACHE_ROOT/work-$arch-$key"
rm -rf "$work"
mkdir -p "$work"
stage "fetching the source of $QT_SOURCE_PACKAGE"
# As root the download cannot drop to APT's own user in a folder of root's.
(cd "$work" && apt-get source -qq -o APT::Sandbox::User=root "$QT_SOURCE_PACKAGE" >/dev/null)
source_dir=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "qtbase-*" | head -n 1)
version=$(sed -n 's/^MODULE_VERSION *= *//p' "$source_dir/.qmake.conf")
if [ "$version" != "$QT_VERSION_WANTED" ]; then
    echo "windows-toolkit: the source package holds qtbase $version, not $QT_VERSION_WANTED" >&2
    exit 1
fi

stage "applying the patches for Windows XP"
# Without fuzz: a patch whose context moved is rebased (scripts/qtbase-xp/README.md), never
# guessed into place.
for patch_file in "$PATCHES_DIR"/*.patch; do
    patch -d "$source_dir" -p1 --quiet --forward --fuzz=0 <"$patch_file" ||
        { echo "windows-toolkit: $(basename "$patch_file") does not apply" >&2; exit 1; }
done
# The source package carries the forwarding headers (include/) that Qt's syncqt made for the
# release; syncqt makes them anew, so that a header the series adds is found as
# <QtCore/private/...> in the other modules too. A fixed hash seed keeps its lists in one order.
(cd "$source_dir" && PERL_HASH_SEED=0 perl bin/syncqt.pl -version "$version" -outdir "$source_dir" "$source_dir" \
    >"$work/syncqt.log" 2>&1) || { tail -n 20 "$work/syncqt.log" >&2; exit 1; }

# qmake's win32-g++ spec calls $CROSS_COMPILE gcc, g++, ar, windres...: a folder of links
# makes those names the win32-thread compilers, whose programs need no winpthreads (its
# mingw-w64 10 build imports GetTickCount64, which Windows XP lacks). Qt has its own threads.
links="$work/cross"
mkdir -p "$links"
for tool in ar as nm objcopy objdump ranlib strip windres ld; do
    ln -s "$(command -v "$triplet-$tool")" "$links/$triplet-$tool"
done
ln -s "$(command -v "$triplet-gcc-win32")" "$links/$triplet-gcc"
ln -s "$(command -v "$triplet-g++-win32")" "$links/$triplet-g++"

stage "configuring qtbase $version for $triplet"
mkdir -p "$work/build"
(cd "$work/build" && "$source_dir/configure" "${CONFIGURE_OPTIONS[@]}" \
    -device-option CROSS_COMPILE="$links/$triplet-" -prefix "$PREFIX" \
    >"$work/configure.log" 2>&1) || { tail -n 40 "$work/configure.log" >&2; exit 1; }

stage "compiling qtbase (the longest stage)"
make -C "$work/build" -j"$(nproc)" >"$work/make.log" 2>&1 || { grep -m 20 -A 3 'error:' "$work/make.log" >&2 || tail -n 40 "$work/make.log" >&2; exit 1; }

stage "installing into $PREFIX"
rm -rf "$PREFIX"
make -C "$work/build" install >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
touch "$PREFIX/.complete"
rm -rf "$work"
stage ""
echo "windows-toolkit: $(du -sh "$PREFIX" | cut -f1) in $PREFIX, built in $((SECONDS / 60)) min" >&2
echo "$PREFIX"
