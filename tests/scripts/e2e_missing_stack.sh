#!/usr/bin/env bash
# An end-to-end script that finds no stack skips on a developer's machine and fails under the test command
# (KORVAN_REQUIRE_STACK=1), so a stack stopped by an earlier test cannot turn the end-to-end runs into passes.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if ! command -v xvfb-run >/dev/null || ! command -v openbox >/dev/null; then
  echo "e2e_missing_stack: skipped, the end-to-end scripts skip without xvfb-run and openbox"
  exit 0
fi
no_stack="$(mktemp -d)"
trap 'rm -rf "$no_stack"' EXIT
status=0
for script in "$repo"/tests/e2e/*.sh; do
  [[ $(basename "$script") == e2e_lib.sh ]] && continue
  if env KORVAN_STACK_DIR="$no_stack" KORVAN_REQUIRE_STACK=1 bash "$script" >/dev/null 2>&1; then
    echo "$(basename "$script") passed without a stack under KORVAN_REQUIRE_STACK=1" >&2
    status=1
  fi
  if ! env -u KORVAN_REQUIRE_STACK KORVAN_STACK_DIR="$no_stack" bash "$script" >/dev/null 2>&1; then
    echo "$(basename "$script") failed without a stack instead of skipping" >&2
    status=1
  fi
done
[[ $status == 0 ]] && echo "e2e_missing_stack: every end-to-end script fails without a stack when it is required"
exit $status
