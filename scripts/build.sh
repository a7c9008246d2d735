#!/usr/bin/env bash
# Configures (first time with Ninja when available) and builds everything into KORVAN_BUILD_DIR
# (default <repo>/build), KORVAN_BUILD_JOBS compilations at a time (default: one per core). Extra arguments go
# to the build tool's cmake --build call, e.g. scripts/build.sh --target korvan-gateway.
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

started=$SECONDS
trap 'korvan_note "build took $((SECONDS - started)) s"' EXIT

generator=()
if [[ ! -f $KORVAN_BUILD_DIR/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$KORVAN_REPO" -B "$KORVAN_BUILD_DIR" "${generator[@]}"
cmake --build "$KORVAN_BUILD_DIR" -j"${KORVAN_BUILD_JOBS:-$(nproc)}" "$@"
