#!/usr/bin/env bash
# A stack's rows outlive a boot, and `reset` leaves nothing of it behind. For a stack folder the cluster's owner cannot
# reach (one made by mktemp -d, as root) and one whose path is too long for a socket: a row written, the stack
# stopped, every path of its cluster under /tmp outside the stack folder emptied as a boot empties /tmp, and the stack
# started again, the row is still there. Then a cluster left in /tmp by an earlier start is moved to where the data
# lasts, its row kept; a folder the owner comes to reach later keeps its data where it lives; and after `reset` none
# of the cluster's paths is left. Needs the gateway built.
set -euo pipefail
# shellcheck source=own_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/own_stack.sh"
unset KORVAN_STACK_FIXTURES

rest() {
  local key
  key="$(setting SUPABASE_SERVICE_KEY)"
  curl -sS -H "apikey: $key" -H "Authorization: Bearer $key" "$@"
}

row_kept() {
  [[ $(rest "$(setting SUPABASE_URL)/rest/v1/app_config?select=platform&platform=eq.kept-through-boot") == \
    '[{"platform":"kept-through-boot"}]' ]]
}

outside_stack() {
  [[ $1 != "$dir" && $1 != "$dir"/* ]]
}

# What a boot deletes of the stack: every path of its cluster under /tmp, outside the stack folder (itself a test's
# temporary folder), from its top folder there.
boot() {
  local path top
  for path in "$@"; do
    if outside_stack "$path" && [[ $path == /tmp/* ]]; then
      top=${path#/tmp/}
      rm -rf "/tmp/${top%%/*}"
    fi
  done
}

# The open folder holds the long path; the cluster's owner reaches it.
open="$(mktemp -d)"
chmod 755 "$open"
cases=("$open/$(printf 'a-folder-name-long-enough-for-the-socket-path-to-pass-the-limit-%.0s' 1 2)")
if [[ $EUID -eq 0 ]]; then
  cases+=("$work/unreachable")
else
  echo "not root: the folder the cluster's owner cannot reach is not tried"
fi
remove_stacks() {
  for dir in "${cases[@]}"; do
    stack reset >/dev/null 2>&1 || true
  done
  rm -rf "$work" "$open"
}
trap remove_stacks EXIT

for dir in "${cases[@]}"; do
  mkdir -p "$dir"
  start_or_fail || continue
  rest -o /dev/null -X POST -H 'Content-Type: application/json' -d '{"platform":"kept-through-boot"}' \
    "$(setting SUPABASE_URL)/rest/v1/app_config"
  row_kept || fail "$dir: the row was not written"
  data="$(setting KORVAN_PG_DATA)"
  paths=("$data" "$(setting KORVAN_PG_SOCKET_DIR)" "$(setting KORVAN_PG_LOG)")
  grep -qxF "data: $data" <(stack status) || fail "$dir: the status does not say where the data lives: $(stack status)"
  if outside_stack "$data" && [[ $data == /tmp/* ]]; then
    fail "$dir: the data lives in $data, which a boot empties"
  fi

  stack stop >/dev/null
  boot "${paths[@]}"
  start_or_fail && { row_kept || fail "$dir: the row was lost when the stack started after a boot"; }

  # Where an earlier start kept the whole cluster: the next start moves it back.
  short="/tmp/korvan-pg-$(printf '%s' "$dir" | sha256sum | cut -c1-12)"
  stack stop >/dev/null
  mkdir -p "$short"
  mv "$data" "$short/pg"
  start_or_fail && { row_kept || fail "$dir: the row was lost when the cluster was moved from $short"; }
  [[ -f $data/PG_VERSION && ! -e $short/pg ]] || fail "$dir: the cluster in $short/pg was not moved to $data"

  # A folder the owner comes to reach later: its data stays where it lives rather than a new, empty cluster hiding it.
  if outside_stack "$data"; then
    stack stop >/dev/null
    chmod 755 "$work"
    start_or_fail && { row_kept || fail "$dir: the row was hidden once the folder came within the owner's reach"; }
    [[ $(setting KORVAN_PG_DATA) == "$data" ]] || fail "$dir: a new cluster was made in $(setting KORVAN_PG_DATA)"
    stack stop >/dev/null
    chmod 700 "$work"
  fi

  stack reset >/dev/null
  for path in "${paths[@]}" "$(dirname "$data")" "$short"; do
    [[ ! -e $path ]] || fail "$dir: $path is left after reset"
  done
done

finish "the rows outlived a boot in every folder, and reset left nothing of the stack"
