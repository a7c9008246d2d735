#!/usr/bin/env bash
# Fails on a coroutine lambda with captures or a braced temporary in a co_await anywhere in the tree
# (scripts/coroutine_lambda_check.py), on a dialog run with exec() outside an OwnedDialog
# (scripts/stack_dialog_check.py), and when a C++ line changed since the tree was last formatted (the newest commit
# in .git-blame-ignore-revs, or KORVAN_FORMAT_BASE) is not as clang-format writes it, and prints what it would
# change. Where that commit is not in the history (a shallow clone), every C++ file is checked instead.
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
# A coroutine lambda's closure belongs to whoever holds the lambda, and may be gone when the coroutine goes on
# after an await: a coroutine lambda takes what it uses as parameters, and one that captures is refused. GCC 12 may
# destroy a braced temporary in what a co_await awaits twice: it is a named local before the await.
git ls-files -z '*.cpp' '*.h' | xargs -0 python3 scripts/coroutine_lambda_check.py ||
  korvan_die "coroutine lambdas capture or braced temporaries are awaited: pass what a coroutine lambda uses as" \
    "parameters (or call a coroutine function with it), name an awaited value before the co_await"
# A page closed while its question waits (its save ended, a remote change closed it) deletes the dialog with its
# children: a dialog on the stack, or deleted again after exec(), is then freed twice.
git ls-files -z '*.cpp' '*.h' | python3 scripts/stack_dialog_check.py ||
  korvan_die "dialogs or menus run with exec(): use an OwnedDialog (core/widgets/dialogs/owned_dialog.h), or popup()"
# A label, a tooltip or a message box reads a text that looks like a tag as markup (a stored "<img src=…>" is read
# from disk): the data's texts are shown through the kit's plain ones (scripts/plain_text_check.py).
git ls-files -z '*.cpp' '*.h' | python3 scripts/plain_text_check.py ||
  korvan_die "texts that may come from the data are read as markup: show them through core/widgets/plain_label.h"
korvan_note "formatting, coroutine lambdas and dialogs checked"
