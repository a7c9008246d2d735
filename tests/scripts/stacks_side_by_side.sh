#!/usr/bin/env bash
# Stacks started at the same moment (parallel test runs, several developers on one machine) all come up: three
# start at once in folders of their own, each ends on ports no other one has, and each address answers with
# its own keys. Then a start whose gateway cannot come up fails and leaves no PostgreSQL of its own running.
# Needs the gateway built (KORVAN_GATEWAY_BIN, default <build>/gateway/korvan-gateway); touches no other stack.
set -euo pipefail
# shellcheck source=../../scripts/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
: "${KORVAN_GATEWAY_BIN:=$KORVAN_BUILD_DIR/gateway/korvan-gateway}"
export KORVAN_GATEWAY_BIN
# Test tables are not needed here, and leaving them out keeps three clusters' set-up short.
unset KORVAN_STACK_FIXTURES

work="$(mktemp -d)"
stacks=("$work/one" "$work/two" "$work/three")
stack() {
  KORVAN_STACK_DIR="$1" bash "$KORVAN_REPO/scripts/stack.sh" "${@:2}"
}
cleanup() {
  local dir
  for dir in "${stacks[@]}"; do
    [[ -d $dir ]] && stack "$dir" reset >/dev/null 2>&1
  done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The stack's setting KEY, read from its folder.
setting() {
  sed -n "s/^$2=//p" "$1/stack.env" "$1/secrets.env"
}

pids=()
for dir in "${stacks[@]}"; do
  mkdir -p "$dir"
  stack "$dir" start >"$dir.log" 2>&1 &
  pids+=($!)
done
for i in "${!stacks[@]}"; do
  if ! wait "${pids[$i]}"; then
    fail "${stacks[$i]} did not start:"
    cat "${stacks[$i]}.log" >&2
  fi
done

# Which of them found a port taken meanwhile (the race this is about), for the log.
cat "$work"/*.log | grep -e 'taken meanwhile' -e '^gateway up on' || true

ports=()
for dir in "${stacks[@]}"; do
  stack "$dir" status >/dev/null || fail "$dir: $(stack "$dir" status 2>&1 | tr '\n' ' ')"
  ports+=("$(setting "$dir" KORVAN_PG_PORT)" "$(setting "$dir" KORVAN_GATEWAY_PORT)")
  grep -qx "SUPABASE_URL=http://127.0.0.1:$(setting "$dir" KORVAN_GATEWAY_PORT)" "$dir/app.env" ||
    fail "$dir/app.env does not name the gateway's port: $(tr '\n' ' ' <"$dir/app.env")"
done
if [[ $(printf '%s\n' "${ports[@]}" | sort -u | wc -l) != 6 ]]; then
  fail "two of the stacks share a port: ${ports[*]}"
fi

# Each address is its stack's own gateway: it takes that stack's key and refuses the next stack's.
for i in "${!stacks[@]}"; do
  dir="${stacks[$i]}"
  next="${stacks[$(((i + 1) % ${#stacks[@]}))]}"
  url="$(setting "$dir" SUPABASE_URL)"
  for key_of in "$dir" "$next"; do
    key="$(setting "$key_of" SUPABASE_SERVICE_KEY)"
    status="$(curl -s -o /dev/null -w '%{http_code}' -H "apikey: $key" -H "Authorization: Bearer $key" \
      "$url/rest/v1/app_config?select=platform")"
    expected=200
    [[ $key_of == "$dir" ]] || expected=401
    [[ $status == "$expected" ]] || fail "$url answered $status to the key of $key_of, expected $expected"
  done
done

for dir in "${stacks[@]}"; do
  stack "$dir" stop >/dev/null
  if stack "$dir" status >/dev/null 2>&1; then
    fail "$dir still runs after stop"
  fi
done

# A gateway that exits at once: the start fails, and the PostgreSQL it started is stopped again.
printf '#!/bin/sh\necho "korvan-gateway: cannot start" >&2\nexit 1\n' >"$work/korvan-gateway"
chmod +x "$work/korvan-gateway"
if KORVAN_GATEWAY_BIN="$work/korvan-gateway" stack "${stacks[0]}" start >"$work/failed.log" 2>&1; then
  fail "a start whose gateway exited succeeded"
fi
after="$(stack "${stacks[0]}" status 2>&1 || true)"
if ! grep -qx 'postgresql: stopped' <<<"$after"; then
  fail "a failed start left PostgreSQL running: $(tr '\n' ' ' <<<"$after")"
fi

if ((failures)); then
  exit 1
fi
echo "three stacks started at once came up on ports of their own; a failed start stopped what it started"
