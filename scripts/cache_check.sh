#!/usr/bin/env bash
# Shows that a clone builds from another clone's objects: clones the current commit twice into new folders (of
# different names and depths) under a temporary one, builds the first into an empty ccache of its own, then the
# second, and prints how many of the second's compilations came from that cache, naming the ones that did not.
#
# Usage: scripts/cache_check.sh [target...]   targets to build (default: everything), e.g. the run command's:
#        scripts/cache_check.sh korvan korvan-gateway
# KORVAN_BUILD_JOBS sets how many compilations run at once (default: one per core).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
commit="$(git -C "$repo" rev-parse HEAD)"
if [[ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]]; then
  echo "korvan: checking commit ${commit:0:12}; changes not committed are not part of it" >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/korvan-cache-check.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# A cache of its own, so that the figure owes nothing to what this machine built before.
export CCACHE_DIR="$work/ccache" CCACHE_MAXSIZE=50G
unset CCACHE_DISABLE CCACHE_RECACHE CCACHE_LOGFILE

build_args=()
for target in "$@"; do
  build_args+=(--target "$target")
done

clone_and_build() {
  local clone=$1
  git clone --quiet --no-checkout "$repo" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
  local TIMEFORMAT="$2: %0R s, CPU %0U s user + %0S s system"
  # The build's CPU time counts its compilers too: ninja waits for each of them.
  time KORVAN_BUILD_DIR="$clone/build" bash "$clone/scripts/build.sh" "${build_args[@]}" >"$clone.log" 2>&1 || {
    tail -n 40 "$clone.log" >&2
    echo "korvan: the build in $clone failed" >&2
    exit 1
  }
}

echo "building ${*:-everything} at commit ${commit:0:12} in two clones, $(nproc) cores, ${KORVAN_BUILD_JOBS:-$(nproc)} jobs"
clone_and_build "$work/first" "first clone, empty cache"
ccache --zero-stats >/dev/null
CCACHE_LOGFILE="$work/second.ccache.log" clone_and_build "$work/clones/the-second-one" "second clone"

ccache_count() {
  ccache --print-stats | awk -v key="$1" '$1 == key { print $2 }'
}
hits=$(($(ccache_count direct_cache_hit) + $(ccache_count preprocessed_cache_hit)))
misses=$(ccache_count cache_miss)
total=$((hits + misses))
((total > 0)) || {
  echo "korvan: the second clone compiled nothing through ccache" >&2
  exit 1
}
awk -v hits="$hits" -v total="$total" \
  'BEGIN { printf "second clone: %d of %d compilations from the cache (%.1f %%)\n", hits, total, 100 * hits / total }'
# ccache logs each compilation's source file (relative to the build folder) before its result, lines of
# compilations running at once interleaved: the second field is the process.
awk '/ Source file: / { file[$2] = $NF } / Result: cache_miss$/ { print "  missed: " file[$2] }' \
  "$work/second.ccache.log" | sed 's|missed: \.\./|missed: |' | sort -u
