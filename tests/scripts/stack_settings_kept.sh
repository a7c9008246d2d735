#!/usr/bin/env bash
# A limit written into stack.env survives a stop and a start and the gateway applies it: a REST read is capped at the
# KORVAN_REST_MAX_ROWS written, over the test stack's own 1000. A value the gateway cannot use stops the start with
# a message naming the setting, in gateway.log and on the script's output, instead of the default taken silently.
set -euo pipefail
# shellcheck source=own_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/own_stack.sh"
export KORVAN_STACK_FIXTURES=1

start_or_fail || exit 1
url="$(setting SUPABASE_URL)"
key="$(setting SUPABASE_SERVICE_KEY)"
rest() {
  curl -sS -H "apikey: $key" -H "Authorization: Bearer $key" "$@"
}
# Three rows, so that a cap of two shows; written rows are never cut.
rest -o /dev/null -X POST -H 'Content-Type: application/json' \
  -d '[{"platform":"kept-a"},{"platform":"kept-b"},{"platform":"kept-c"}]' "$url/rest/v1/app_config"
rows_read() {
  rest -o /dev/null -D - "$url/rest/v1/app_config?select=platform&platform=like.kept-*" |
    sed -n 's/^content-range: *//Ip' | tr -d '\r'
}
[[ $(rows_read) == '0-2/*' ]] || fail "the test stack's own cap cut three rows: $(rows_read)"

echo 'KORVAN_REST_MAX_ROWS=2' >>"$dir/stack.env"
stack stop >/dev/null
start_or_fail
grep -qx 'KORVAN_REST_MAX_ROWS=2' "$dir/stack.env" || fail "the start dropped the user's line: $(cat "$dir/stack.env")"
url="$(setting SUPABASE_URL)"
[[ $(rows_read) == '0-1/*' ]] || fail "the cap written into stack.env was not applied: $(rows_read)"

# Two of the values the gateway refuses, the whole way through the script (gateway_unit_tests holds every value
# against every numeric setting).
for value in -5 ''; do
  stack stop >/dev/null
  # The test stack's own line comes back at the start, above the user's.
  sed -i '/^KORVAN_REST_MAX_ROWS=/d' "$dir/stack.env"
  echo "KORVAN_REST_MAX_ROWS=$value" >>"$dir/stack.env"
  logged="$(stat -c %s "$dir/gateway.log")"
  if stack start >"$work/start.log" 2>&1; then
    fail "a start with KORVAN_REST_MAX_ROWS=$value succeeded"
    continue
  fi
  grep -q "KORVAN_REST_MAX_ROWS=$value is not a whole number" "$work/start.log" ||
    fail "the failed start with KORVAN_REST_MAX_ROWS=$value did not name it: $(cat "$work/start.log")"
  grep -q "KORVAN_REST_MAX_ROWS=$value is not a whole number" < <(tail -c +$((logged + 1)) "$dir/gateway.log") ||
    fail "gateway.log does not name KORVAN_REST_MAX_ROWS=$value: $(tail -n 3 "$dir/gateway.log")"
done

finish "a limit written into stack.env was kept and applied; unusable values stopped the start, named"
