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

# PostgreSQL refuses to run as root, so when we are root the cluster belongs to the OS user postgres.
korvan_as_pg_owner() {
  if [[ $EUID -eq 0 ]]; then
    runuser -u postgres -- "$@"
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

# KEY=VALUE lines into the environment; a missing file is an error of the caller's choosing.
korvan_load_env_file() {
  [[ -f $1 ]] || return 1
  set -a
  # shellcheck disable=SC1090
  . "$1"
  set +a
}

# The stack's connection facts (ports, socket folder); fails when the stack was never started.
korvan_load_stack_env() {
  korvan_load_env_file "$KORVAN_STACK_DIR/stack.env" ||
    korvan_die "no stack in $KORVAN_STACK_DIR (run scripts/stack.sh start)"
}

# psql as the cluster's superuser over the unix socket (peer authentication).
korvan_psql_super() {
  PGOPTIONS='-c client_min_messages=warning' psql -X -q -v ON_ERROR_STOP=1 -h "$KORVAN_PG_SOCKET_DIR" -p "$KORVAN_PG_PORT" -U postgres "$@"
}
