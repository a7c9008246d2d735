#!/usr/bin/env bash
# The formatting check lets a formatted change through and refuses a changed line clang-format would write
# otherwise, in a throwaway clone of the current commit so the developer's own tree is never touched. The base is
# the clone's own commit, so only the lines changed here are checked (the test command checks the whole tree's
# changes itself, first thing).
set -euo pipefail
# shellcheck source=format_check_clone.sh
. "$(dirname "${BASH_SOURCE[0]}")/format_check_clone.sh"

printf 'namespace korvan {\nint formatted;\n}\n' >> app/core/widgets/korvan_icons.h
bash scripts/format_check.sh 2>/dev/null || { echo "a formatted change fails the formatting check" >&2; exit 1; }

printf 'namespace  korvan{ int   unformatted ; }\n' >> app/core/widgets/korvan_icons.h
if bash scripts/format_check.sh >/dev/null 2>&1; then
  echo "an unformatted changed line passed the formatting check" >&2
  exit 1
fi
echo "formatting check: a formatted change passes, an unformatted line is refused"
