# shellcheck shell=bash
# Sourced by the script tests that run a stack of their own in a temporary folder, beside (never instead of) the one
# the other tests use: `stack COMMAND` runs scripts/stack.sh on it, `setting KEY` reads it, `fail` counts a failure,
# `finish` ends the test.
# The stack is reset and the folder removed however the test ends. Needs the gateway built (KORVAN_GATEWAY_BIN).
# shellcheck source=../../scripts/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
: "${KORVAN_GATEWAY_BIN:=$KORVAN_BUILD_DIR/gateway/korvan-gateway}"
export KORVAN_GATEWAY_BIN

work="$(mktemp -d)"
dir="$work/stack"
stack() {
  KORVAN_STACK_DIR="$dir" bash "$KORVAN_REPO/scripts/stack.sh" "$@"
}
remove_own_stack() {
  stack reset >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap remove_own_stack EXIT

# The stack's setting KEY as the gateway reads it: the last line that sets it.
setting() {
  sed -n "s/^$1=//p" "$dir/stack.env" "$dir/secrets.env" | tail -n 1
}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Starts the stack, its output in $work/start.log; a start that fails is a failure, printed.
start_or_fail() {
  if ! stack start >"$work/start.log" 2>&1; then
    fail "the stack did not start: $(cat "$work/start.log")"
    return 1
  fi
}

# Ends the test: failed when any check failed, else passed with the message given.
finish() {
  if ((failures)); then
    exit 1
  fi
  echo "$1"
}
