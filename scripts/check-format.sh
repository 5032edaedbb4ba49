#!/usr/bin/env bash
# Checks that the C and C++ lines a change touches are laid out as .clang-format says; the
# lines it leaves alone are not checked. The change is what lies between a base commit and the
# working tree: the base is BASE, else KVX_FORMAT_BASE, else where HEAD left origin/main (or
# main). On that branch itself, as in a fresh clone, the change is the last commit; in a clone
# without it (depth 1), the uncommitted changes. Prints the layout clang-format wants where it
# differs, and how to apply it.
# Usage: check-format.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v git-clang-format >/dev/null || { echo "check-format: git-clang-format is missing: install clang-format" >&2; exit 1; }

base=${1:-${KVX_FORMAT_BASE:-}}
if [ -z "$base" ]; then
    for branch in origin/main main; do
        if git rev-parse -q --verify "$branch^{commit}" >/dev/null; then
            base=$(git merge-base HEAD "$branch" 2>/dev/null) || base=
            break
        fi
    done
    # HEAD on the base branch: its last commit is the change.
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
        base=$(git rev-parse -q --verify "HEAD~1^{commit}") || base=HEAD
    fi
fi
git rev-parse -q --verify "$base^{commit}" >/dev/null || { echo "check-format: $base names no commit" >&2; exit 1; }

echo "check-format: the lines changed since $(git log -1 --format='%h %s' "$base")"
changes=$(git clang-format --binary "$(command -v clang-format)" --diff "$base" -- 2>&1) || true
if [ "${changes:0:4}" = diff ]; then
    echo "$changes"
    echo "check-format: these lines are not laid out as .clang-format says; to lay them out so:"
    echo "    git clang-format $base"
    exit 1
fi
echo "check-format: every changed line is laid out as .clang-format says"
