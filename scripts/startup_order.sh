#!/usr/bin/env bash
# Rewrites app/startup_order.txt: the application library's functions that a signed-in start runs until its home
# has settled, read off a callgrind profile of that start. The library's link places them side by side, so the
# start maps a few pages of code instead of a page in nearly every part of the library. Run it after changing
# what the start runs; a function missing from the list still works, it only sits elsewhere.
# Needs valgrind, a build (scripts/build.sh) and the local stack (scripts/stack.sh start).
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

command -v valgrind >/dev/null || korvan_die "startup_order needs valgrind"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT

# The profiler slows the start down some fifty times: its home needs that much longer to settle. Two starts, since
# one slowed that much now and then settles on less than the whole home.
for run in 1 2; do
  KORVAN_STARTUP_SETTLE_MS=120000 \
    KORVAN_STARTUP_PROFILER="valgrind --tool=callgrind --demangle=no --callgrind-out-file=$profile/start-$run.out" \
    QT_QPA_PLATFORM=offscreen "$KORVAN_BUILD_DIR/bench/korvan_startup_bench"
done
# Every named function a start ran at least once: "<count> (<share>)  <file>:<symbol> [<object>]". A function met
# again inside a cycle of calls carries callgrind's mark of the cycle (`'2`), which is no name the linker knows.
for out in "$profile"/start-*.out; do
  callgrind_annotate --threshold=100 "$out" | sed -nE 's|^.*:([A-Za-z_][^: ]*) \[[^]]*/libapp\.so\]$|\1|p' |
    sed -E "s/'[0-9]+$//"
done | LC_ALL=C sort -u >"$KORVAN_REPO/app/startup_order.txt"
echo "startup_order: $(wc -l <"$KORVAN_REPO/app/startup_order.txt") functions"
