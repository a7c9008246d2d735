#!/usr/bin/env bash
# Configures (first time with Ninja when available) and builds everything into KORVAN_BUILD_DIR
# (default <repo>/build), KORVAN_BUILD_JOBS compilations at a time (default: one per core). Extra arguments go
# to the build tool's cmake --build call, e.g. scripts/build.sh --target korvan-gateway; KORVAN_CONFIGURE_ARGS
# to the configure, e.g. KORVAN_CONFIGURE_ARGS=-DKORVAN_WERROR=ON (kept by the build folder until changed).
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

started=$SECONDS
trap 'korvan_note "build took $((SECONDS - started)) s"' EXIT

generator=()
if [[ ! -f $KORVAN_BUILD_DIR/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
# shellcheck disable=SC2086 # several arguments in one setting
cmake -S "$KORVAN_REPO" -B "$KORVAN_BUILD_DIR" "${generator[@]}" ${KORVAN_CONFIGURE_ARGS:-}
cmake --build "$KORVAN_BUILD_DIR" -j"${KORVAN_BUILD_JOBS:-$(nproc)}" "$@"
