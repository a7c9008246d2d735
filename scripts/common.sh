# shellcheck shell=bash
# Shared by the stack scripts: where things are and how to reach the local database.
# Sourced, never run.

KORVAN_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
: "${KORVAN_STACK_DIR:=$KORVAN_REPO/.stack}"
: "${KORVAN_BUILD_DIR:=$KORVAN_REPO/build}"
export KORVAN_STACK_DIR KORVAN_BUILD_DIR

# shellcheck disable=SC2034 # read by the scripts that source this file
KORVAN_DB_NAME=korvan

korvan_die() {
  echo "korvan: $*" >&2
  exit 1
}

korvan_note() {
  echo "korvan: $*" >&2
}

# PostgreSQL refuses to run as root, so when we are root the cluster belongs to the OS user postgres. Its commands run
# from a folder it can enter, as the caller's (a clone in root's home) may be out of its reach. Paths given are whole.
korvan_as_pg_owner() {
  if [[ $EUID -eq 0 ]]; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

korvan_pg_bin() {
  local dir=/usr/lib/postgresql/15/bin
  if [[ ! -x $dir/pg_ctl ]] && command -v pg_config >/dev/null; then
    dir="$(pg_config --bindir)"
  fi
  [[ -x $dir/pg_ctl ]] || korvan_die "PostgreSQL 15 server binaries not found (run scripts/setup.sh)"
  printf '%s\n' "$dir"
}

# A SQL string literal of any text.
korvan_sql_literal() {
  local escaped=${1//\'/\'\'}
  printf "'%s'" "$escaped"
}

# The stack folder's settings files (stack.env, secrets.env) are data, read here and by the gateway by one rule, held
# to one table of lines (tests/scripts/settings_lines.txt): a line that is blank or whose first non-blank is # sets
# nothing; any other line is KEY=VALUE, the key of letters, digits and _ (not led by a digit) right up to the first =,
# the value all that follows it as written, a CR ending the line aside. Nothing of a value is run or exported: each
# script takes what it needs from the array. A line holding a NUL, which no shell variable can hold, or any other line
# stops the script naming it.
# Usage: korvan_read_env_file FILE ARRAY (an associative array of the caller; a key set twice keeps its last value).
# Returns 1 when FILE does not exist.
korvan_read_env_file() {
  local -n korvan_env_values=$2
  korvan_env_values=()
  [[ -e $1 ]] || return 1
  # Keys are ASCII whatever the caller's locale.
  local LC_ALL=C text lines line key number=0 at_nul=0 holds_nul
  # Read once, as FILE may be a pipe, and only up to a NUL, which `read` line by line would drop without a word: the
  # line holding it is the last one read, and refused.
  IFS= read -r -d '' text <"$1" && at_nul=1
  mapfile -t lines <<<"$text"
  for line in "${lines[@]}"; do
    number=$((number + 1))
    holds_nul=$((at_nul && number == ${#lines[@]}))
    # Not ${line%$'\r'}, which tries the CR at every place of the line.
    if [[ $line == *$'\r' ]]; then
      line=${line::-1}
    fi
    key=${line%%=*}
    if ((!holds_nul)) && [[ $line == *=* && $key =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]]; then
      # Cut by the key's length: a match of the shortest `*=` would try every length of a long key.
      # shellcheck disable=SC2034 # the caller's array
      korvan_env_values["$key"]=${line:${#key}+1}
    elif ((holds_nul)) || [[ ! $line =~ ^[[:blank:]]*(#.*)?$ ]]; then
      korvan_die "$1, line $number: not a setting; write KEY=VALUE (the key of letters, digits and _, the = right after it) or a # comment"
    fi
  done
}

# The stack's connection facts (ports, socket and data folders, address) as this script's own variables; fails when
# the stack was never started.
korvan_load_stack_env() {
  local -A facts
  korvan_read_env_file "$KORVAN_STACK_DIR/stack.env" facts ||
    korvan_die "no stack in $KORVAN_STACK_DIR (run scripts/stack.sh start)"
  KORVAN_PG_PORT=${facts[KORVAN_PG_PORT]-}
  KORVAN_PG_SOCKET_DIR=${facts[KORVAN_PG_SOCKET_DIR]-}
  KORVAN_PG_DATA=${facts[KORVAN_PG_DATA]-}
  KORVAN_GATEWAY_PORT=${facts[KORVAN_GATEWAY_PORT]-}
  SUPABASE_URL=${facts[SUPABASE_URL]-}
}

# psql as the cluster's superuser over the unix socket (peer authentication).
korvan_psql_super() {
  PGOPTIONS='-c client_min_messages=warning' psql -X -q -v ON_ERROR_STOP=1 -h "$KORVAN_PG_SOCKET_DIR" -p "$KORVAN_PG_PORT" -U postgres "$@"
}
