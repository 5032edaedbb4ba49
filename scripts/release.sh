#!/usr/bin/env bash
# Builds the release of the commit checked out: kvxtool.exe built afresh in build-release/ from
# the committed tree (signed when KVX_SIGN_CERT names a certificate: docs/windows.md), packed
# with README.txt and SHA256SUMS into dist/kvxtool-<version>-windows-x86.zip. Prints the
# archive's SHA-256 and path on its last lines.
set -euo pipefail
source "$(dirname "$0")/common.sh"

changes=$(git -C "$PROJECT_DIR" status --porcelain --untracked-files=all)
if [ -n "$changes" ]; then
    echo "release: the tree is not the commit's; commit or remove these first:" >&2
    echo "$changes" >&2
    exit 1
fi
SOURCE_DATE_EPOCH=$(git -C "$PROJECT_DIR" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
rm -rf "$PROJECT_DIR/build-release"
program=$(KVX_WINDOWS_ARCH=i686 "$PROJECT_DIR/scripts/windows-program.sh" build-release | tee /dev/stderr | tail -n 1)
"$PROJECT_DIR/scripts/release-archive.sh" "$program" "$PROJECT_DIR/dist"
