#!/usr/bin/env bash
# The project's test command: installs what is missing, builds, starts a local stack of its own
# (KORVAN_TEST_STACK_DIR, default <repo>/.stack-test, so the demo stack is never touched), runs
# every CTest test and the client conformance suite when present, and stops the stack again.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export KORVAN_STACK_DIR="${KORVAN_TEST_STACK_DIR:-$repo/.stack-test}"
export KORVAN_BUILD_DIR="${KORVAN_BUILD_DIR:-$repo/build}"
export KORVAN_STACK_FIXTURES=1
# A stack test that finds no stack fails here instead of skipping.
export KORVAN_REQUIRE_STACK=1

bash "$repo/scripts/setup.sh"
# Formatting first: it takes seconds and says at once what a long run would only say at its end.
bash "$repo/scripts/format_check.sh"
# Warnings fail the build here, so none reaches main; run.sh's build only shows them.
KORVAN_CONFIGURE_ARGS="-DKORVAN_WERROR=ON ${KORVAN_CONFIGURE_ARGS:-}" bash "$repo/scripts/build.sh"

trap 'bash "$repo/scripts/stack.sh" stop || true' EXIT
bash "$repo/scripts/stack.sh" start

# The phone-page test drives Debian's chromium through puppeteer-core, pinned in tests/phone.
bash "$repo/tests/phone/install.sh"

status=0
# A test without a time limit of its own that hangs fails after 5 minutes instead of eating the run.
ctest --test-dir "$KORVAN_BUILD_DIR" --output-on-failure -j4 --timeout 300 || status=1
if [[ -f $repo/tests/conformance/run.sh ]]; then
  bash "$repo/tests/conformance/run.sh" || status=1
fi
# The end-to-end run of the program needs a virtual display.
if command -v xvfb-run >/dev/null; then
  bash "$repo/tests/e2e/signup_onboarding.sh" || status=1
  bash "$repo/tests/e2e/notes.sh" || status=1
  bash "$repo/tests/e2e/tasks.sh" || status=1
  bash "$repo/tests/e2e/home.sh" || status=1
  bash "$repo/tests/e2e/customer_orders.sh" || status=1
  bash "$repo/tests/e2e/operation_list.sh" || status=1
  bash "$repo/tests/e2e/operations.sh" || status=1
  bash "$repo/tests/e2e/operation_financing.sh" || status=1
  bash "$repo/tests/e2e/ticket_shipping.sh" || status=1
  bash "$repo/tests/e2e/targets.sh" || status=1
  bash "$repo/tests/e2e/tickets.sh" || status=1
  bash "$repo/tests/e2e/choosers_and_notices.sh" || status=1
else
  echo "tests/e2e/signup_onboarding.sh skipped: xvfb-run is not installed"
fi
exit $status
