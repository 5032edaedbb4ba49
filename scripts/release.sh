#!/usr/bin/env bash
# Builds the release of the commit checked out: kvxtool.exe built afresh from the commit itself,
# checked out into a folder of its own (signed when KVX_SIGN_CERT names a certificate:
# docs/windows.md), packed there with the commit's README.txt and SHA256SUMS into
# dist/kvxtool-<version>-windows-x86.zip. Prints the commit, whether the program is signed, the
# archive's SHA-256 and its path on its last lines.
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
commit=$(git -C "$PROJECT_DIR" rev-parse HEAD)
# The working tree may still differ from the commit where git is told to look away (a file
# marked assume-unchanged or skip-worktree): the commit is built and packed from a checkout of
# its own, by the checkout's scripts. These two run before it exists: they must be the commit's.
for script in scripts/release.sh scripts/common.sh; do
    if [ "$(git -C "$PROJECT_DIR" hash-object -- "$script")" != "$(git -C "$PROJECT_DIR" rev-parse "$commit:$script")" ]; then
        echo "release: $script is not the commit's (git is told to look away from it): restore it first" >&2
        exit 1
    fi
done
source_tree=$(mktemp -d)
trap 'git -C "$PROJECT_DIR" worktree remove --force "$source_tree/kvxtool" 2>/dev/null; rm -rf "$source_tree"' EXIT
git -C "$PROJECT_DIR" worktree add --quiet --detach "$source_tree/kvxtool" "$commit"
program=$(KVX_WINDOWS_ARCH=i686 "$source_tree/kvxtool/scripts/windows-program.sh" build-release | tee /dev/stderr | tail -n 1)
echo "release: commit $commit"
if [ -n "${KVX_SIGN_CERT:-}" ]; then
    echo "release: signed with Authenticode"
else
    echo "release: NOT signed: no certificate is named (KVX_SIGN_CERT)"
fi
"$source_tree/kvxtool/scripts/release-archive.sh" "$program" "$PROJECT_DIR/dist"
