#!/usr/bin/env bash
# A stack finds its own data wherever its folder goes, and no other stack's. For a folder the cluster's owner reaches
# (its data inside it) and, as root, one it cannot reach (its data in the owner's home): a row written and the stack
# stopped, the folder renamed, then written with a trailing /, then relative: each start shows the same row. A second
# stack given the same relative path from another folder gets a cluster of its own. A start whose data is gone, or
# out of the owner's reach, refuses naming where it was, and so does a new stack made where a folder was before it
# moved, and a copy of a folder: none makes a new empty cluster nor takes the other's. After reset nothing of the stack is
# left. Every command runs from a folder the owner cannot enter, and none says it could not change into it.
# Needs the gateway built.
set -euo pipefail
# shellcheck source=own_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/own_stack.sh"
unset KORVAN_STACK_FIXTURES

open="$(mktemp -d)"
chmod 755 "$open"
parents=("$open")
if [[ $EUID -eq 0 ]]; then
  parents+=("$work")
else
  echo "not root: the folder the cluster's owner cannot reach is not tried"
fi
# Every stack folder the test makes, by the path it was made at, for the clean-up.
made=()
remove_stacks() {
  local made_dir
  for made_dir in "${made[@]}"; do
    KORVAN_STACK_DIR="$made_dir" bash "$KORVAN_REPO/scripts/stack.sh" reset >/dev/null 2>&1 || true
  done
  rm -rf "$work" "$open" "${others[@]}"
}
others=()
trap remove_stacks EXIT
# From a folder the cluster's owner cannot enter, as a clone in root's home.
cd "$work"
log="$work/commands.log"

# The stack in folder $1 (default $dir), run from folder $2 (default here).
stack_in() {
  (cd "${2:-.}" && KORVAN_STACK_DIR="$1" bash "$KORVAN_REPO/scripts/stack.sh" "${@:3}") 2>&1 | tee -a "$log"
  return "${PIPESTATUS[0]}"
}

setting_of() {
  sed -n "s/^$2=//p" "$1/stack.env" "$1/secrets.env" | tail -n 1
}

# The platforms of app_config as stack folder $1's gateway answers them with its own key.
rows() {
  local key
  key="$(setting_of "$1" SUPABASE_SERVICE_KEY)"
  curl -sS -H "apikey: $key" -H "Authorization: Bearer $key" \
    "$(setting_of "$1" SUPABASE_URL)/rest/v1/app_config?select=platform&platform=eq.kept-with-the-folder"
}
kept='[{"platform":"kept-with-the-folder"}]'

# Starts stack folder $1 (from folder $2) and checks that it shows the row, saying how it was reached ($3).
start_shows_row() {
  local folder=${1%/}
  [[ $folder == /* ]] || folder="$2/$folder"
  if ! stack_in "$1" "$2" start >/dev/null; then
    fail "$3: the stack did not start"
  elif [[ $(rows "$folder") != "$kept" ]]; then
    fail "$3: the row is not there: $(rows "$folder")"
  fi
}

# A start that must refuse, naming PLACE ($2) and making no cluster there.
start_refuses() {
  local output
  if output="$(stack_in "$1" . start)"; then
    fail "$3: the start did not refuse"
    stack_in "$1" . stop >/dev/null
  elif [[ $output != *"$2"* ]]; then
    fail "$3: the refusal does not name $2: $output"
  fi
}

hash_of() {
  printf '%s' "$1" | sha256sum | cut -c1-12
}

for parent in "${parents[@]}"; do
  dir="$parent/shop"
  made+=("$dir")
  mkdir -p "$dir"
  start_or_fail || continue
  rest_key="$(setting SUPABASE_SERVICE_KEY)"
  curl -sS -o /dev/null -X POST -H "apikey: $rest_key" -H "Authorization: Bearer $rest_key" \
    -H 'Content-Type: application/json' -d '{"platform":"kept-with-the-folder"}' "$(setting SUPABASE_URL)/rest/v1/app_config"
  [[ $(rows "$dir") == "$kept" ]] || fail "$dir: the row was not written"
  data="$(setting KORVAN_PG_DATA)"
  stack_in "$dir" . stop >/dev/null

  mv "$dir" "$parent/renamed"
  dir="$parent/renamed"
  made+=("$dir")
  start_shows_row "$dir" . "$dir, renamed from shop"
  if [[ $data != "$parent/shop/pg" ]]; then
    [[ $(setting KORVAN_PG_DATA) == "$data" ]] || fail "$dir: its data moved from $data to $(setting KORVAN_PG_DATA)"
  fi
  data="$(setting KORVAN_PG_DATA)"
  stack_in "$dir" . stop >/dev/null
  start_shows_row "$dir/" . "$dir/, with a trailing /"
  stack_in "$dir" . stop >/dev/null
  start_shows_row renamed "$parent" "renamed, relative from $parent"

  # The same relative path from another folder is another stack, with a cluster of its own (where the path names
  # the cluster's folder: out of the owner's reach).
  if [[ $data != "$dir/pg" ]]; then
    other="$(mktemp -d)"
    others+=("$other")
    chmod --reference="$parent" "$other"
    made+=("$other/renamed")
    if stack_in renamed "$other" start >/dev/null; then
      [[ $(setting_of "$other/renamed" KORVAN_PG_DATA) != "$data" ]] ||
        fail "renamed, relative from $other: it runs the cluster of $dir, $data"
      [[ $(rows "$other/renamed") == '[]' ]] || fail "renamed, relative from $other: it shows $dir's row"
    else
      fail "renamed, relative from $other: the stack did not start"
    fi
    [[ $(rows "$dir") == "$kept" ]] || fail "$dir: its row is not there once another stack started with its relative path"
    stack_in "$other/renamed" . reset >/dev/null
  fi
  stack_in "$dir" . stop >/dev/null

  # Data that is gone is named, never replaced by an empty cluster.
  mv "$data" "$data.away"
  start_refuses "$dir" "$data" "$dir, its data gone"
  [[ ! -e $data/PG_VERSION ]] || fail "$dir: a new cluster was made in $data"
  rm -rf "$data"
  mv "$data.away" "$data"

  if [[ $data == "$dir/pg" ]]; then
    # A folder whose cluster lives in it, made unreachable.
    chmod 700 "$parent"
    start_refuses "$dir" "$data" "$dir, out of the owner's reach"
    chmod 755 "$parent"
  else
    # A new stack where the folder was before it moved, as after one deleted without reset, takes nothing of its data.
    mkdir "$parent/shop"
    start_refuses "$parent/shop" "$data" "a new stack in $parent/shop, where $dir was"
    rm -rf "$parent/shop"
    # Nor does a copy of the folder, whose data stays the original's.
    cp -a "$dir" "$parent/copy"
    start_refuses "$parent/copy" "$dir" "$parent/copy, a copy of $dir"
    rm -rf "$parent/copy"
  fi
  start_shows_row "$dir" . "$dir, after the refusals"

  stack_in "$dir" . reset >/dev/null
  for path in "$dir" "$(dirname "$data")" /tmp/korvan-pg-{"$(hash_of "$dir")","$(hash_of "$parent/shop")"}; do
    [[ ! -e $path ]] || fail "$path is left after reset"
  done
done

if grep -F 'could not change directory' "$log" >&2; then
  fail "a command of the cluster's owner could not enter the folder it was run from"
fi
finish "the data followed its folder, no stack took another's, and reset left nothing"
