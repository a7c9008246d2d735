#!/usr/bin/env bash
# Every script the README names starts the way the README writes it, from the root of the clone: one written
# `bash path` through bash, any other path as a program of its own, which takes its run bit (in the commit as on disk)
# and an interpreter line. Each is stopped by its interpreter's start-up hook (BASH_ENV for bash, sitecustomize for
# Python) before a line of its own runs, so that what is held here is the start alone: no "Permission denied", no
# missing interpreter, no missing file.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
hooks="$(mktemp -d)"
trap 'rm -rf "$hooks"' EXIT
# Only the named script is stopped: an interpreter reached through a wrapper that is a bash script itself (a pyenv
# shim) goes on to start it.
cat >"$hooks/stop.sh" <<'SH'
if [[ $0 == *.sh ]]; then
  echo "started $0"
  exit 0
fi
SH
cat >"$hooks/sitecustomize.py" <<'PY'
import os
import sys
print(f"started {sys.argv[0]}", flush=True)
os._exit(0)
PY

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The commands of the README: each code span that starts with a script's path, `bash` before it or not. A bare name
# (`tasks.sh` after `tests/e2e/notes.sh`, `stack.sh start` in a sentence) is the one script of that name in the clone.
# shellcheck disable=SC2016 # the backquotes of Markdown
spans='`(bash )?[A-Za-z0-9_./-]+\.(sh|py)( [^`]*)?`'
commands=()
paths=()
while IFS= read -r span; do
  command=${span#bash }
  path=${command%% *}
  if [[ $path != */* ]]; then
    mapfile -t found < <(git -C "$repo" ls-files "*/$path")
    ((${#found[@]} == 1)) || fail "the README names $path, and the clone holds ${#found[@]} scripts of that name"
    path=${found[0]:-$path}
  fi
  commands+=("$span")
  paths+=("$path")
done < <(grep -oE "$spans" "$repo/README.md" | tr -d '`' | sort -u)
((${#paths[@]} > 0)) || fail "the README names no script"

cd "$repo"
checked=0
for i in "${!paths[@]}"; do
  command=${commands[i]}
  path=${paths[i]}
  [[ -f $path ]] || {
    fail "the README names $path, which is not there"
    continue
  }
  if [[ $command != 'bash '* ]]; then
    mode="$(git ls-files -s -- "$path" 2>/dev/null | cut -d' ' -f1)"
    [[ -z $mode || $mode == 100755 ]] || fail "$path is committed without its run bit (mode $mode)"
  fi
  # The command's own arguments stay out: the hook ends it before they would matter.
  start=("$path")
  [[ $command == 'bash '* ]] && start=(bash "$path")
  if output="$(BASH_ENV="$hooks/stop.sh" PYTHONPATH="$hooks" "${start[@]}" </dev/null 2>&1)" &&
    [[ $output == "started "* ]]; then
    checked=$((checked + 1))
  else
    fail "\`$command\`, as the README writes it, does not start: $output"
  fi
done

((failures == 0)) || exit 1
echo "the $checked scripts the README names start as it writes them"
