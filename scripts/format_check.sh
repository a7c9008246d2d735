#!/usr/bin/env bash
# Fails when a C++ line changed since the tree was last formatted (the newest commit in .git-blame-ignore-revs,
# or KORVAN_FORMAT_BASE) is not as clang-format writes it, and prints what it would change. Where that commit is
# not in the history (a shallow clone), every C++ file is checked instead.
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_REPO"

base=${KORVAN_FORMAT_BASE:-$(grep -Eo '^[0-9a-f]{40}' .git-blame-ignore-revs | tail -n 1)}
if git cat-file -e "$base^{commit}" 2>/dev/null; then
  changes=$(git clang-format --diff --extensions cpp,h "$base" --)
  if [[ $changes == diff* ]]; then
    printf '%s\n' "$changes"
    korvan_die "lines changed since $base are not formatted: run git clang-format $base"
  fi
else
  git ls-files -z '*.cpp' '*.h' | xargs -0 -n 50 clang-format --dry-run --Werror ||
    korvan_die "files are not formatted: run clang-format -i on them"
fi
korvan_note "formatting checked"
