#!/usr/bin/env bash
# Runs every benchmark of the build against a stack of its own (KORVAN_STACK_DIR, default a fresh <repo>/.stack-bench,
# with the test fixtures) and checks the figures they print as
#   RATIO <name> <value> goal <op><number>        e.g. RATIO rest_single_row_1 0.74 goal >=0.7
# The program's start-up runs a second time under Xvfb when xvfb-run is installed. Exits non-zero when a figure
# misses its goal or is missing, or a benchmark fails. Build first (scripts/build.sh). The figures
# move with the machine's load: run it on a quiet machine. Each benchmark's whole output goes to
# <build>/bench/logs/<name>.log.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Its own stack starts afresh each run: the benchmarks leave their tenants behind, and tables grown by earlier runs
# would change the figures; it is thrown away, data and all, at the end. A stack named by KORVAN_STACK_DIR is used as it
# is, and only stopped.
done_with_stack=stop
if [[ -z ${KORVAN_STACK_DIR:-} ]]; then
  export KORVAN_STACK_DIR="$repo/.stack-bench"
  bash "$repo/scripts/stack.sh" reset >/dev/null
  done_with_stack=reset
fi
export KORVAN_BUILD_DIR="${KORVAN_BUILD_DIR:-$repo/build}"
export KORVAN_STACK_FIXTURES=1
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

benches="$KORVAN_BUILD_DIR/bench"
[[ -d $benches ]] || { echo "run_all: no benchmarks in $benches (build first)" >&2; exit 1; }
logs="$benches/logs"
mkdir -p "$logs"

trap 'bash "$repo/scripts/stack.sh" "$done_with_stack" >/dev/null 2>&1 || true' EXIT
bash "$repo/scripts/stack.sh" start

status=0
figures="$logs/ratios.txt"
: >"$figures"
# run <log name> <command...>: one benchmark, its output kept, its RATIO lines collected.
run() {
  local name=$1
  shift
  echo "run_all: $name" >&2
  if ! "$@" >"$logs/$name.log" 2>&1; then
    echo "run_all: $name failed (see $logs/$name.log)" >&2
    status=1
  fi
  grep '^RATIO ' "$logs/$name.log" >>"$figures" || true
}
for bench in "$benches"/*_bench; do
  [[ -x $bench ]] || continue
  run "$(basename "$bench")" "$bench"
done
# The program's start-up also on an X server, as a desktop shows it, where Xvfb is installed.
if [[ -x $benches/korvan_startup_bench ]] && command -v xvfb-run >/dev/null; then
  run korvan_startup_bench_xvfb env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$benches/korvan_startup_bench"
fi

# Every figure a whole run prints, each exactly once: a benchmark that skipped, stopped early or left a figure out
# fails the run rather than passing with fewer figures.
expected=(
  startup_first_frame_offscreen startup_resident_offscreen
  customers_full_read_10000 orders_full_read_10000
  rest_list_1 rest_list_16 rest_single_row_1 rest_single_row_16 rest_insert_1 rest_insert_16
  realtime_shop_p99_ms_v1 realtime_shop_p99_ms_v2
  tenant_scale_stores tenant_scale_active_stores tenant_scale_staff
)
if command -v xvfb-run >/dev/null; then
  expected+=(startup_first_frame_xcb startup_resident_xcb)
fi
for name in "${expected[@]}"; do
  count="$(awk -v name="$name" '$2 == name' "$figures" | wc -l)"
  if [[ $count != 1 ]]; then
    echo "run_all: the figure $name was printed $count times instead of once" >&2
    status=1
  fi
done

# A figure misses when its value is not a positive number (a side that failed leaves a negative or missing time)
# or does not stand in the goal's relation to the goal's number.
if ! awk '
  { value = $3 + 0; goal = $5; op = goal; sub(/[0-9.]+$/, "", op); limit = substr(goal, length(op) + 1) + 0
    met = $3 ~ /^[0-9]+(\.[0-9]+)?$/ && value > 0 &&
          ((op == ">=" && value >= limit) || (op == "<=" && value <= limit) ||
           (op == ">" && value > limit) || (op == "<" && value < limit))
    printf "%-40s %10s   goal %-8s %s\n", $2, $3, goal, met ? "met" : "MISSED"
    if (!met) missed = 1 }
  END { exit missed }' "$figures"; then
  status=1
fi
exit $status
