#!/usr/bin/env bash
# Builds the backend client, the application core and their unit and widget tests with the address and
# undefined-behaviour sanitizers in a build folder of their own (KORVAN_SANITIZE_BUILD_DIR, default
# <repo>/build-sanitize) and runs those tests; any report fails the run. They need no stack. Then the
# close-mid-save table, which does: it runs on a stack of its own (KORVAN_SANITIZE_STACK_DIR, default
# <build>/.stack), started as the test command starts one, with the gateway of the ordinary build
# (KORVAN_BUILD_DIR, built there when missing), so the sanitizers watch the program's side of every row.
# KORVAN_BUILD_JOBS compilations at a time (default: one per core).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVAN_SANITIZE_BUILD_DIR:-$repo/build-sanitize}"
tests=(korvan_client_tests app_unit_tests app_close_mid_save_tests)

started=$SECONDS
generator=()
if [[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
# Unoptimised with line tables: the quickest to compile, and reports still name the line.
cmake -S "$repo" -B "$build" "${generator[@]}" -DKORVAN_SANITIZE=address,undefined \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build "$build" -j"${KORVAN_BUILD_JOBS:-$(nproc)}" --target "${tests[@]}"
echo "korvan: sanitizer build took $((SECONDS - started)) s" >&2

# GCC 12's runtime takes a dynamic TLS block that malloc happened to place 16 bytes into a page for one with
# the header of a glibc older than 2.25, and its leak check then dies reading the block's made-up bounds
# ("Tracer caught signal 11") after a test that passed. Without that interception the check still runs.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$repo/scripts/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
started=$SECONDS
status=0
# The stack tests are left out (they need a stack), and so are the test programs of the other folders,
# which this build leaves unbuilt.
for folder in client/tests app/tests; do
  ctest --test-dir "$build/$folder" --output-on-failure -j"${KORVAN_BUILD_JOBS:-$(nproc)}" --timeout 300 \
    -LE stack -E _NOT_BUILT || status=1
done

export KORVAN_BUILD_DIR="${KORVAN_BUILD_DIR:-$repo/build}"
if [[ ! -x ${KORVAN_GATEWAY_BIN:-$KORVAN_BUILD_DIR/gateway/korvan-gateway} ]]; then
  bash "$repo/scripts/build.sh" --target korvan-gateway
fi
export KORVAN_STACK_DIR="${KORVAN_SANITIZE_STACK_DIR:-$build/.stack}"
export KORVAN_STACK_FIXTURES=1
export KORVAN_REQUIRE_STACK=1
trap 'bash "$repo/scripts/stack.sh" stop || true' EXIT
bash "$repo/scripts/stack.sh" start
ctest --test-dir "$build/app/tests" --output-on-failure -j2 --timeout 300 --no-tests=error -L close_mid_save \
  || status=1
echo "korvan: sanitizer tests took $((SECONDS - started)) s" >&2
exit $status
