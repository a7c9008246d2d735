#!/usr/bin/env bash
# Builds the REST query-parser fuzzer with clang in its own build folder and runs it for a bounded time.
# Not part of CI. Usage: scripts/fuzz_rest_parser.sh [seconds]   (default 60)
# Settings: KORVAN_FUZZ_BUILD_DIR (default <repo>/build-fuzz), KORVAN_FUZZ_CORPUS (default <build>/rest-corpus).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="${KORVAN_FUZZ_BUILD_DIR:-$repo/build-fuzz}"
corpus="${KORVAN_FUZZ_CORPUS:-$build/rest-corpus}"

command -v clang++ >/dev/null || { echo "clang++ is needed (apt-get install clang)" >&2; exit 2; }
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVAN_BUILD_FUZZ=ON -DKORVAN_BUILD_TESTS=OFF -DKORVAN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target rest_query_fuzzer -j4

# A few well-formed queries give the fuzzer a head start.
mkdir -p "$corpus"
seeds=(
  'select=id,name,kids:children!children_parent_fkey!inner(id,toys(*))&order=name.desc.nullslast&limit=10'
  'name=in.("a,b","c\"d",x)&or=(name.eq."a,b",and(x.gt.1,y.is.null))'
  'created_at=gte.2024-05-01T10:00:00%2B00:00&info->>k=eq.v&kids.order=id&kids.limit=1'
  'not.or=(a.eq.1,b.not.in.(1,2))&tags=cs.{a,b}&name=like(any).{a*,*b}&title=fts(english).cat'
)
for i in "${!seeds[@]}"; do
  printf '%s' "${seeds[$i]}" >"$corpus/seed-$i"
done

fuzzer="$(find "$build" -name rest_query_fuzzer -type f -perm -u+x | head -n1)"
exec "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=5 "$corpus"
