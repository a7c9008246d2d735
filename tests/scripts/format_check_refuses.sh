#!/usr/bin/env bash
# The formatting check passes on the committed tree and refuses a changed line clang-format would write otherwise,
# in a throwaway clone of the current commit so the developer's own tree is never touched.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone -q --shared "$repo" "$work/clone"
cd "$work/clone"

bash scripts/format_check.sh 2>/dev/null || { echo "the committed tree fails the formatting check" >&2; exit 1; }

printf 'namespace  korvan{ int   unformatted ; }\n' >> app/core/widgets/korvan_icons.h
if bash scripts/format_check.sh >/dev/null 2>&1; then
  echo "an unformatted changed line passed the formatting check" >&2
  exit 1
fi
echo "formatting check: committed tree passes, an unformatted line is refused"
