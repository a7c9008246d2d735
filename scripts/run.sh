#!/usr/bin/env bash
# The project's run command: installs what is missing, builds, starts the local stack
# (KORVAN_STACK_DIR, default <repo>/.stack), loads the demo data, makes the program the desktop
# user's handler of korvanapp:// links and opens the korvan program against it. The stack stops
# when the program closes, unless KORVAN_KEEP_STACK=1.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export KORVAN_STACK_DIR="${KORVAN_STACK_DIR:-$repo/.stack}"
export KORVAN_BUILD_DIR="${KORVAN_BUILD_DIR:-$repo/build}"

bash "$repo/scripts/setup.sh"
# Only what runs: the program (with its application library) and the stack's gateway. The tests and the
# benchmarks are the test command's to build.
bash "$repo/scripts/build.sh" --target korvan korvan-gateway
if [[ ${KORVAN_KEEP_STACK:-0} != 1 ]]; then
  trap 'bash "$repo/scripts/stack.sh" stop || true' EXIT
fi
bash "$repo/scripts/stack.sh" start
bash "$repo/scripts/stack.sh" seed

program="$KORVAN_BUILD_DIR/host/korvan"
if [[ ! -x $program ]]; then
  echo "korvan: the program is not built yet ($program)" >&2
  exit 1
fi
# The links of the mails (a new password, an invitation) open in this program, started or running.
bash "$repo/scripts/link_handler.sh" "$program" "$KORVAN_STACK_DIR/app.env"
KORVAN_ENV_FILE="$KORVAN_STACK_DIR/app.env" "$program" "$@"
