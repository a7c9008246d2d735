#!/usr/bin/env bash
# A stack runs, stops and moves nothing another local user can plant. The short folder under /tmp named after a stack
# folder (/tmp/korvan-pg-<hash of its path>) can be made by anyone who knows the path; as root, the OS user nobody
# plants there:
#   - a cluster of its own, made by initdb with trust for everyone, before the stack's first start;
#   - PG_VERSION and a postmaster.pid naming another stack's postmaster, or a process of the cluster's owner;
#   - a link to another stack's running cluster, as the short folder itself or as its pg/.
# Each is left where it is by the first start (the first shape) or by a stop and by a start that finds the stack's
# data gone (the others): no process named is signalled, no cluster moved or run, nobody logs in to no superuser, and
# the start says why it left it. The stack folders are "L'Angolo di Mario" and "Rossi, Mario", which the cluster's
# settings quote; a path holding ", $, a backquote, \ or a control character is refused, naming it, before anything
# runs. Needs the gateway built.
set -euo pipefail
# shellcheck source=own_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/own_stack.sh"
unset KORVAN_STACK_FIXTURES

open="$(mktemp -d)"
chmod 755 "$open"
dir="$open/L'Angolo di Mario"
neighbour="$open/Rossi, Mario"
short="/tmp/korvan-pg-$(printf '%s' "$dir" | sha256sum | cut -c1-12)"
victims=()
remove_all() {
  local pid
  for pid in "${victims[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  KORVAN_STACK_DIR="$neighbour" bash "$KORVAN_REPO/scripts/stack.sh" reset >/dev/null 2>&1 || true
  remove_own_stack
  rm -rf "$short" "$open"
}
trap remove_all EXIT

for unsafe in '"' '$' '`' "\\" $'\n' $'\t' $'\x1b'; do
  path="$open/shop${unsafe}(touch $open/ran)"
  if output="$(KORVAN_STACK_DIR="$path" bash "$KORVAN_REPO/scripts/stack.sh" start 2>&1)"; then
    fail "${path@Q} was taken as a stack folder"
    KORVAN_STACK_DIR="$path" bash "$KORVAN_REPO/scripts/stack.sh" reset >/dev/null 2>&1 || true
  elif [[ $output != *"holds a"*"$(printf '0x%02x' "'$unsafe")"* && $output != *"holds a"*"($unsafe)"* ]]; then
    fail "the refusal of ${path@Q} does not name its character: $output"
  fi
  [[ ! -e $path && ! -e $open/ran ]] || fail "${path@Q}: something ran before the refusal"
done

if [[ $EUID -ne 0 ]]; then
  echo "not root: no other user plants anything; the path with a quote is tried alone"
  mkdir -p "$dir"
  start_or_fail
  finish "a path with a quote started, and paths a shell would read were refused"
  exit
fi

as_nobody() {
  (cd / && runuser -u nobody -- "$@")
}

# The short folder and what it holds, links not followed: what a start or a stop must leave as it is.
planted() {
  find "$short" -printf '%P %u %m %y %l\n' 2>/dev/null | sort
}

# Nobody's own cluster, its files open to all, as one would make it for the cluster's owner to run.
plant_trust_cluster() {
  as_nobody mkdir -m 755 "$short"
  as_nobody "$(korvan_pg_bin)/initdb" -D "$short/pg" -U postgres --auth=trust >/dev/null
  as_nobody chmod -R a+rwX "$short/pg"
}
# Process $1's pid file, readable by the cluster's owner, beside a PG_VERSION.
plant_pid_file() {
  as_nobody mkdir -p -m 755 "$short/pg"
  as_nobody bash -c 'echo 15 >"$1/PG_VERSION" && printf "%s\n" "$2" "$1" >"$1/postmaster.pid"' _ "$short/pg" "$1"
}
plant_folder_link() {
  as_nobody ln -s "$neighbour" "$short"
}
plant_pg_link() {
  as_nobody mkdir -m 755 "$short"
  as_nobody ln -s "$neighbour/pg" "$short/pg"
}

# The neighbour's postmaster and a process of the cluster's owner: both must outlive every start and stop.
neighbour_up() {
  [[ -f $neighbour/pg/postmaster.pid ]] && kill -0 "$(head -n 1 "$neighbour/pg/postmaster.pid")" 2>/dev/null
}
check_left() {
  local what=$1 before=$2
  [[ "$(planted)" == "$before" ]] || fail "$what changed what was planted: $(planted)"
  neighbour_up || fail "$what stopped the neighbour stack's cluster, or moved it"
  kill -0 "$sleeper" 2>/dev/null || fail "$what ended the process of the cluster's owner"
}

mkdir -p "$neighbour"
KORVAN_STACK_DIR="$neighbour" bash "$KORVAN_REPO/scripts/stack.sh" start >"$work/neighbour.log" 2>&1 ||
  fail "the neighbour stack did not start: $(cat "$work/neighbour.log")"
# With SIGINT as it comes, which a script's background job would otherwise ignore: pg_ctl stop sends it.
setpriv --reuid=postgres --regid=postgres --clear-groups env --default-signal=INT sleep 600 &
sleeper=$!
victims+=("$sleeper")

# The first start of the stack, with nobody's cluster waiting in the short folder.
plant_trust_cluster
before="$(planted)"
mkdir -p "$dir"
if start_or_fail; then
  grep -q "the cluster in $short/pg is left as it is: $short belongs to nobody" "$work/start.log" ||
    fail "the start did not say why it left nobody's cluster: $(cat "$work/start.log")"
  if as_nobody env -u PGPASSWORD "$(korvan_pg_bin)/psql" -w -h 127.0.0.1 -p "$(setting KORVAN_PG_PORT)" -U postgres \
    -d postgres -Atc 'select 1' >/dev/null 2>&1; then
    fail "nobody logged in to the stack as its superuser"
  fi
fi
check_left "the first start" "$before"
stack stop >/dev/null 2>&1
rm -rf "$short"

shapes=("plant_pid_file $(head -n 1 "$neighbour/pg/postmaster.pid")" "plant_pid_file $sleeper" plant_folder_link
  plant_pg_link)
for shape in "${shapes[@]}"; do
  $shape
  before="$(planted)"
  stack stop >"$work/stop.log" 2>&1 || fail "$shape: the stop failed: $(cat "$work/stop.log")"
  check_left "$shape, the stop" "$before"

  mv "$dir/pg" "$dir/pg.kept"
  if stack start >"$work/start.log" 2>&1; then
    fail "$shape: the start without the stack's data ran: $(cat "$work/start.log")"
    stack stop >/dev/null 2>&1
  fi
  grep -q "the cluster in $short/pg is left as it is" "$work/start.log" ||
    fail "$shape: the start did not say why it left what was planted: $(cat "$work/start.log")"
  check_left "$shape, the start" "$before"
  rm -rf "$dir/pg" "$short"
  mv "$dir/pg.kept" "$dir/pg"
done

start_or_fail
finish "nothing planted was stopped, moved or run, and the folder with a quote in its path ran"
