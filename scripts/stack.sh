#!/usr/bin/env bash
# The local backend stack: a PostgreSQL 15 cluster with the platform schemas and the project's
# migrations, and the korvan-gateway in front of it.
#
# Usage: scripts/stack.sh start|stop|reset|status|seed|env
#   start   create the stack on first use (secrets, cluster, database), apply migrations, start
#           PostgreSQL and the gateway; writes stack.env (keeping the settings of your own below its
#           mark) and app.env in the stack folder
#   stop    stop the gateway, then PostgreSQL
#   reset   stop and delete the stack folder, with the data wherever it lives
#   status  what runs, on which ports, and where the data lives
#   seed    demo company, stores and users (idempotent); prints the demo e-mails and password
#   env     print stack.env (connection facts, no secrets)
#
# Settings (environment): KORVAN_STACK_DIR (default <repo>/.stack), KORVAN_BUILD_DIR (default
# <repo>/build), KORVAN_GATEWAY_BIN (default <build>/gateway/korvan-gateway), KORVAN_DB_TIMEZONE
# (default Europe/Rome), KORVAN_DEMO_PASSWORD (seed only, default korvan-demo).
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# PostgreSQL's tools run the server through a shell, the stack folder's paths between double quotes: a character a
# shell still reads there, or one no configuration line holds, stops every command before anything runs.
refuse_unsafe_path() {
  local LC_ALL=C unsafe='["$`\\[:cntrl:]]' char name
  [[ $1 =~ $unsafe ]] || return 0
  char=${BASH_REMATCH[0]}
  case $char in
    '"') name='a double quote (")' ;;
    '$') name='a dollar sign ($)' ;;
    '`') name='a backquote (`)' ;;
    "\\") name='a backslash (\)' ;;
    *) name="a control character ($(printf '0x%02x' "'$char"))" ;;
  esac
  korvan_die "the stack folder's path ${1@Q} holds $name, which PostgreSQL's tools would read through a shell: choose a folder whose path holds no \", \$, backquote, \\ or control character"
}

# The stack folder by its one path however it is written (relative, with a trailing /, through a link), so that the
# folders named after it, under /tmp and in the cluster's owner's home, are that folder's alone.
refuse_unsafe_path "$KORVAN_STACK_DIR"
STACK_DIR_AS_GIVEN=$KORVAN_STACK_DIR
KORVAN_STACK_DIR="$(realpath -m -- "$KORVAN_STACK_DIR")"
refuse_unsafe_path "$KORVAN_STACK_DIR"

: "${KORVAN_GATEWAY_BIN:=$KORVAN_BUILD_DIR/gateway/korvan-gateway}"
: "${KORVAN_DB_TIMEZONE:=Europe/Rome}"
: "${KORVAN_DEMO_PASSWORD:=korvan-demo}"

DEFAULT_PG_PORT=54329
DEFAULT_GATEWAY_PORT=54321
SECRETS_FILE="$KORVAN_STACK_DIR/secrets.env"
STACK_FILE="$KORVAN_STACK_DIR/stack.env"
APP_FILE="$KORVAN_STACK_DIR/app.env"
GATEWAY_PID_FILE="$KORVAN_STACK_DIR/gateway.pid"
GATEWAY_LOG="$KORVAN_STACK_DIR/gateway.log"
# The stack's own id, made with it; the cluster's data folder holds it too (CLUSTER_MARK, with the path of the stack
# folder that last ran it), so that a stack runs, stops and deletes only the cluster it made.
STACK_ID_FILE="$KORVAN_STACK_DIR/stack.id"
CLUSTER_MARK=korvan.stack
# Where the cluster lives once made: "." for the stack folder itself, else the folder in the owner's home. A moved or
# renamed stack folder finds its data there.
DATA_HOME_FILE="$KORVAN_STACK_DIR/data.home"
PG_BIN="$(korvan_pg_bin)"

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The preferred port when it is free (or already ours), else the next free one above it.
pick_port() {
  local port=$1 ours=$2 avoid=$3
  if [[ $ours == yes ]]; then
    echo "$port"
    return
  fi
  local tries
  for ((tries = 0; tries < 200; tries++, port++)); do
    if [[ $port != "$avoid" ]] && ! port_in_use "$port"; then
      echo "$port"
      return
    fi
  done
  korvan_die "no free loopback port found near $1"
}

# An HS256 JWT of the given role signed with the given secret, valid ten years. The secret goes to Python through
# its environment, never a command line.
make_api_key() {
  KORVAN_KEY_ROLE="$1" KORVAN_JWT_SECRET="$2" python3 - <<'PY'
import base64, hashlib, hmac, json, os, time

def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()

now = int(time.time())
header = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}, separators=(",", ":")).encode())
claims = {"iss": "supabase", "role": os.environ["KORVAN_KEY_ROLE"], "iat": now,
          "exp": now + 10 * 365 * 24 * 3600}
payload = b64url(json.dumps(claims, separators=(",", ":")).encode())
signing_input = f"{header}.{payload}".encode()
secret = os.environ["KORVAN_JWT_SECRET"].encode()
print(f"{header}.{payload}.{b64url(hmac.new(secret, signing_input, hashlib.sha256).digest())}")
PY
}

# The two secrets a start uses, SUPABASE_ANON_KEY and KORVAN_DB_PASSWORD, in this script's variables only: the
# programs it starts read secrets.env themselves or are handed what they need on standard input.
ensure_secrets() {
  local -A secrets
  if korvan_read_env_file "$SECRETS_FILE" secrets; then
    SUPABASE_ANON_KEY=${secrets[SUPABASE_ANON_KEY]-}
    KORVAN_DB_PASSWORD=${secrets[KORVAN_DB_PASSWORD]-}
    return
  fi
  local jwt_secret service_key
  jwt_secret="$(openssl rand -hex 32)"
  KORVAN_DB_PASSWORD="$(openssl rand -hex 24)"
  SUPABASE_ANON_KEY="$(make_api_key anon "$jwt_secret")"
  service_key="$(make_api_key service_role "$jwt_secret")"
  (
    umask 077
    cat >"$SECRETS_FILE.tmp" <<ENV
KORVAN_JWT_SECRET=$jwt_secret
KORVAN_DB_PASSWORD=$KORVAN_DB_PASSWORD
SUPABASE_ANON_KEY=$SUPABASE_ANON_KEY
SUPABASE_SERVICE_KEY=$service_key
ENV
  )
  mv "$SECRETS_FILE.tmp" "$SECRETS_FILE"
  chmod 600 "$SECRETS_FILE"
}

# The cluster's data and log live where they last: in the stack folder, or, when the cluster's owner cannot reach it,
# in a folder of the owner's own named after the stack, never under /tmp, which a boot empties (unless the stack folder
# itself is there). Once made, the stack folder says which (DATA_HOME_FILE). Only the socket may sit in a short folder
# under /tmp, when the lasting one's path would pass the kernel's limit on a socket's or holds a comma, which a client
# reads as a list of hosts; every start makes that folder again.
choose_pg_home() {
  local recorded
  PG_SHORT_DIR="/tmp/korvan-pg-$(path_hash "$KORVAN_STACK_DIR")"
  STACK_ID=
  if [[ -f $STACK_ID_FILE ]]; then
    STACK_ID="$(<"$STACK_ID_FILE")"
  fi
  # A stack made before stacks had ids: a cluster of its without a mark is its own.
  STACK_BEFORE_IDS=0
  if [[ -z $STACK_ID && -f $SECRETS_FILE ]]; then
    STACK_BEFORE_IDS=1
  fi
  KORVAN_PG_HOME="$KORVAN_STACK_DIR"
  if [[ -f $DATA_HOME_FILE ]]; then
    recorded="$(<"$DATA_HOME_FILE")"
    [[ $recorded == . ]] || KORVAN_PG_HOME=$recorded
  elif [[ ! -f $KORVAN_STACK_DIR/pg/PG_VERSION ]]; then
    if ((STACK_BEFORE_IDS)) && recorded="$(earlier_pg_home)"; then
      # Its folder was out of the owner's reach when the cluster was made (and may be no longer).
      KORVAN_PG_HOME=$recorded
    elif ! korvan_as_pg_owner test -x "$KORVAN_PG_HOME"; then
      KORVAN_PG_HOME="$(owners_pg_home "$KORVAN_STACK_DIR")"
    fi
  fi
  KORVAN_PG_DATA="$KORVAN_PG_HOME/pg"
  KORVAN_PG_LOG="$KORVAN_PG_HOME/run/postgresql.log"
  KORVAN_PG_SOCKET_DIR="$KORVAN_PG_HOME/run"
  if ((${#KORVAN_PG_HOME} > 80)) || [[ $KORVAN_PG_HOME == *,* ]]; then
    KORVAN_PG_SOCKET_DIR=$PG_SHORT_DIR
  fi
}

path_hash() {
  printf '%s' "$1" | sha256sum | cut -c1-12
}

# The folder of the cluster's owner that keeps the data of the stack in folder PATH, named after it.
owners_pg_home() {
  local home name
  home="$(getent passwd "$(korvan_as_pg_owner id -un)" | cut -d: -f6)"
  [[ $home == /* ]] || korvan_die "the cluster's owner $(korvan_as_pg_owner id -un) has no home folder to keep the data in"
  name=${1##*/}
  name=${name//[^A-Za-z0-9_-]/}
  printf '%s\n' "$home/korvan/${name:0:24}-$(path_hash "$1")"
}

# The owner's folder holding the cluster of a stack from before ids, which named it after the path as given, and whose
# last start wrote it into stack.env (LAST_PG_DATA, on a start).
earlier_pg_home() {
  local path home
  for path in "$KORVAN_STACK_DIR" "$STACK_DIR_AS_GIVEN"; do
    if home="$(owners_pg_home "$path" 2>/dev/null)" && [[ -f $home/pg/PG_VERSION ]]; then
      printf '%s\n' "$home"
      return
    fi
  done
  [[ ${LAST_PG_DATA:-} == /*/pg && -f $LAST_PG_DATA/PG_VERSION ]] || return 1
  printf '%s\n' "${LAST_PG_DATA%/pg}"
}

ensure_stack_id() {
  [[ -z $STACK_ID ]] || return 0
  STACK_ID="$(openssl rand -hex 16)"
  (umask 077 && printf '%s\n' "$STACK_ID" >"$STACK_ID_FILE.tmp")
  mv "$STACK_ID_FILE.tmp" "$STACK_ID_FILE"
}

# Why the cluster in DATA is not this stack's to run, stop or delete; nothing when it is, or when DATA holds none. One
# without a mark is from before marks: the stack folder's own, or that of a stack from before ids; elsewhere it was
# left by a stack folder deleted without reset.
cluster_not_ours() {
  local data=$1 id='' path=''
  [[ -f $data/PG_VERSION ]] || return 0
  if [[ -f $data/$CLUSTER_MARK ]]; then
    { read -r id && read -r path; } <"$data/$CLUSTER_MARK" || true
    if [[ $id != "$STACK_ID" ]]; then
      echo "it holds the data of another stack${path:+, last started in $path}"
    elif [[ $data != "$KORVAN_STACK_DIR/pg" && $path != "$KORVAN_STACK_DIR" && -f $path/${STACK_ID_FILE##*/} &&
      "$(<"$path/${STACK_ID_FILE##*/}")" == "$STACK_ID" ]]; then
      echo "it holds the data of the stack in $path, of which $KORVAN_STACK_DIR is a copy with no data of its own"
    fi
  elif ((!STACK_BEFORE_IDS)) && [[ $data != "$KORVAN_STACK_DIR/pg" ]]; then
    echo "it holds a cluster of no stack, left by a stack folder at this path deleted without reset"
  fi
}

# Marks the cluster as this stack's and tells the stack folder where it lives; every start, so that the mark names the
# folder a moved stack now has.
record_cluster() {
  printf '%s\n' "$STACK_ID" "$KORVAN_STACK_DIR" |
    korvan_as_pg_owner bash -c 'umask 077 && cat >"$1.tmp" && mv "$1.tmp" "$1"' _ "$KORVAN_PG_DATA/$CLUSTER_MARK"
  if [[ $KORVAN_PG_HOME == "$KORVAN_STACK_DIR" ]]; then
    echo . >"$DATA_HOME_FILE.tmp"
  else
    printf '%s\n' "$KORVAN_PG_HOME" >"$DATA_HOME_FILE.tmp"
  fi
  mv "$DATA_HOME_FILE.tmp" "$DATA_HOME_FILE"
}

# The cluster this start runs is the stack's own, where its folder says it lives: data that cannot be found, or that is
# another stack's, stops the start, as a new empty cluster would hide the shop's data.
check_own_cluster() {
  local why
  if [[ -f $DATA_HOME_FILE && ! -f $KORVAN_PG_DATA/PG_VERSION ]]; then
    korvan_die "the stack's data was in $KORVAN_PG_DATA, which holds no cluster any more: put it back there, or reset the stack to start anew"
  fi
  why="$(cluster_not_ours "$KORVAN_PG_DATA")"
  [[ -z $why ]] || korvan_die "$KORVAN_PG_DATA is not this stack's to run: $why"
  if [[ -f $KORVAN_PG_DATA/PG_VERSION ]] && ! korvan_as_pg_owner test -x "$KORVAN_PG_HOME"; then
    korvan_die "the stack's data is in $KORVAN_PG_DATA, which the cluster's owner $(korvan_as_pg_owner id -un) cannot reach: let it through every folder above (chmod o+x), or move the stack folder back"
  fi
}

# A folder of the cluster's owner alone. One under /tmp could have been made first by another user, or be a link.
make_owner_folder() {
  korvan_as_pg_owner bash -c 'mkdir -p -m 700 "$1" && [[ ! -L $1 && -O $1 ]]' _ "$1" ||
    korvan_die "$1 is not a folder of the cluster's owner $(korvan_as_pg_owner id -un)"
}

# Made at every start, as a boot empties the socket's folder when it is under /tmp.
make_pg_folders() {
  if [[ $KORVAN_PG_HOME == "$KORVAN_STACK_DIR" ]]; then
    mkdir -p "$KORVAN_PG_DATA" "$KORVAN_PG_HOME/run"
    chmod 700 "$KORVAN_PG_DATA"
    if [[ $EUID -eq 0 ]]; then
      chown postgres: "$KORVAN_PG_DATA" "$KORVAN_PG_HOME/run"
    fi
  else
    make_owner_folder "$KORVAN_PG_HOME"
    make_owner_folder "$KORVAN_PG_DATA"
    make_owner_folder "$KORVAN_PG_HOME/run"
  fi
  if [[ $KORVAN_PG_SOCKET_DIR != "$KORVAN_PG_HOME/run" ]]; then
    make_owner_folder "$KORVAN_PG_SOCKET_DIR"
  fi
}

# Why the cluster an earlier start left in the short folder under /tmp is not to be stopped, moved or started: anything
# there that another user made, could change, or reached through a link. Its name is known to anyone who knows the stack
# folder's path.
untrusted_tmp_cluster() {
  local dir=$PG_SHORT_DIR owner holder stranger
  owner="$(korvan_as_pg_owner id -u)"
  holder="$(stat -c %u "$dir")"
  if [[ -L $dir ]]; then
    echo "$dir is a link"
  elif [[ $holder != 0 && $holder != "$owner" ]]; then
    echo "$dir belongs to $(stat -c %U "$dir"), neither root nor the cluster's owner"
  elif (($(stat -c '0%a' "$dir") & 022)); then
    echo "others than its owner may write in $dir"
  elif [[ ! -e $dir/pg && ! -L $dir/pg ]]; then
    return 0
  elif [[ -L $dir/pg || ! -d $dir/pg ]]; then
    echo "$dir/pg is no folder but a link or a file"
  elif [[ $(stat -c %u "$dir/pg") != "$owner" ]]; then
    echo "$dir/pg belongs to $(stat -c %U "$dir/pg"), not to the cluster's owner"
  elif [[ $(stat -c %a "$dir/pg") != 700 ]]; then
    echo "$dir/pg has mode $(stat -c %a "$dir/pg"), not 700"
  elif stranger="$(find "$dir/pg" ! -user "$owner" -print -quit)" && [[ -n $stranger ]]; then
    echo "$stranger belongs to $(stat -c %U "$stranger"), not to the cluster's owner"
  fi
}

# Why the short folder's cluster is not this stack's: another user's, or another stack's.
foreign_tmp_cluster() {
  local why
  why="$(untrusted_tmp_cluster)"
  [[ -n $why ]] || why="$(cluster_not_ours "$PG_SHORT_DIR/pg")"
  printf '%s' "$why"
}

# Earlier starts kept the whole cluster in the short folder under /tmp: a start moves it, stopped, to where it lasts
# (while none is there yet), with its log, instead of leaving it for the next boot to delete.
adopt_cluster_from_tmp() {
  local old="$PG_SHORT_DIR/pg" why
  [[ -f $old/PG_VERSION && ! -f $KORVAN_PG_DATA/PG_VERSION ]] || return 0
  why="$(foreign_tmp_cluster)"
  if [[ -n $why ]]; then
    korvan_note "the cluster in $old is left as it is: $why"
    return 0
  fi
  if pg_running "$old"; then
    stop_postgres "$old"
  fi
  korvan_note "moving the cluster from $old to $KORVAN_PG_DATA, where it outlives a reboot"
  make_pg_folders
  # Copied beside its place and renamed into it once whole: an interruption leaves it where it was.
  move_whole "$old" "$KORVAN_PG_DATA"
  if [[ -f $PG_SHORT_DIR/run/postgresql.log && ! -e $KORVAN_PG_LOG ]]; then
    move_whole "$PG_SHORT_DIR/run/postgresql.log" "$KORVAN_PG_LOG"
  fi
  rm -rf "$PG_SHORT_DIR"
}

# Copies FROM beside TO (whose folder make_pg_folders made, empty), then renames the copy to TO.
move_whole() {
  rm -rf "$2.moving"
  cp -a "$1" "$2.moving"
  mv -T "$2.moving" "$2"
}

# Whether the cluster in DATA (default the stack's) runs.
pg_running() {
  local data=${1:-${KORVAN_PG_DATA:-}}
  [[ -n $data && -f $data/PG_VERSION ]] && korvan_as_pg_owner "$PG_BIN/pg_ctl" status -D "$data" >/dev/null 2>&1
}

gateway_pid() {
  [[ -f $GATEWAY_PID_FILE ]] || return 1
  local pid
  pid="$(<"$GATEWAY_PID_FILE")"
  [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null &&
    [[ "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" == *korvan-gateway* ]] || return 1
  echo "$pid"
}

# What every start writes into stack.env anew: its connection facts and, on a test stack, the test limits.
STACK_KEYS='KORVAN_PG_PORT|KORVAN_GATEWAY_PORT|SUPABASE_URL|SUPABASE_PUBLISHABLE_KEY|KORVAN_PG_HOST|KORVAN_PG_DATABASE'
STACK_KEYS+='|KORVAN_PG_USER|KORVAN_PG_SOCKET_DIR|KORVAN_PG_DATA|KORVAN_PG_LOG'
STACK_MARK='# Settings of your own below this line: every start keeps them, and they win over the lines above.'

test_stack_settings() {
  # Test suites sign in hundreds of times from one address; the tests of these limits run a gateway of their own
  # with low ones.
  printf '%s\n' KORVAN_AUTH_ADDRESS_ATTEMPTS=1000000 KORVAN_AUTH_CLIENT_ATTEMPTS=1000000 \
    KORVAN_AUTH_CLIENT_SIGNUPS_PER_MINUTE=1000000 KORVAN_AUTH_CLIENT_RECOVERIES_PER_MINUTE=1000000
  # A hosted project's cap on the rows of one answer, so that a read that stops at it fails a test.
  printf '%s\n' KORVAN_REST_MAX_ROWS=1000
}

# The lines of stack.env that are the user's: those below the mark; in a file from before the mark, every line this
# script does not write. Never the connection facts, which only the script (and the gateway, for its port) writes.
# The file was read whole before (korvan_read_env_file): every line is a setting, a comment or blank.
own_stack_settings() {
  [[ -f $STACK_FILE ]] || return 0
  if grep -qxF "$STACK_MARK" "$STACK_FILE"; then
    awk -v mark="$STACK_MARK" 'below { print } $0 == mark { below = 1 }' "$STACK_FILE"
  else
    grep -vxF -f <(test_stack_settings) "$STACK_FILE"
  fi | grep -vE "^($STACK_KEYS)=" || true
}

# The lines this script wrote at the last start: those above the mark (all of a file from before the mark).
stack_lines() {
  awk -v mark="$STACK_MARK" '$0 == mark { exit } { print }' "$STACK_FILE"
}

write_stack_env() {
  local own
  own="$(own_stack_settings)"
  cat >"$STACK_FILE.tmp" <<ENV
KORVAN_PG_PORT=$KORVAN_PG_PORT
KORVAN_GATEWAY_PORT=$KORVAN_GATEWAY_PORT
SUPABASE_URL=http://127.0.0.1:$KORVAN_GATEWAY_PORT
SUPABASE_PUBLISHABLE_KEY=$SUPABASE_ANON_KEY
KORVAN_PG_HOST=127.0.0.1
KORVAN_PG_DATABASE=$KORVAN_DB_NAME
KORVAN_PG_USER=authenticator
KORVAN_PG_SOCKET_DIR=$KORVAN_PG_SOCKET_DIR
KORVAN_PG_DATA=$KORVAN_PG_DATA
KORVAN_PG_LOG=$KORVAN_PG_LOG
ENV
  if [[ ${KORVAN_STACK_FIXTURES:-0} == 1 ]]; then
    test_stack_settings >>"$STACK_FILE.tmp"
  fi
  printf '%s\n' "$STACK_MARK" >>"$STACK_FILE.tmp"
  [[ -z $own ]] || printf '%s\n' "$own" >>"$STACK_FILE.tmp"
  mv "$STACK_FILE.tmp" "$STACK_FILE"
}

# The program's settings, once the gateway has settled on its port.
write_app_env() {
  local url="http://127.0.0.1:$KORVAN_GATEWAY_PORT"
  cat >"$APP_FILE.tmp" <<ENV
SUPABASE_URL=$url
SUPABASE_PUBLISHABLE_KEY=$SUPABASE_ANON_KEY
KORVAN_PUBLIC_BASE_URL=$url
ENV
  mv "$APP_FILE.tmp" "$APP_FILE"
}

init_cluster() {
  korvan_as_pg_owner "$PG_BIN/initdb" -D "$KORVAN_PG_DATA" -U postgres --encoding=UTF8 --locale=C.UTF-8 \
    --auth-local=peer --auth-host=scram-sha-256 >"$KORVAN_STACK_DIR/initdb.log" 2>&1 ||
    korvan_die "initdb failed, see $KORVAN_STACK_DIR/initdb.log"
  # Local connections: the OS user running the stack (and the cluster's owner) may act as the
  # superuser; everyone else, the gateway included, logs in with a password over TCP.
  local me
  me="$(id -un)"
  korvan_as_pg_owner tee "$KORVAN_PG_DATA/pg_hba.conf" >/dev/null <<HBA
local all all              peer map=korvan
host  all all 127.0.0.1/32 scram-sha-256
HBA
  korvan_as_pg_owner tee "$KORVAN_PG_DATA/pg_ident.conf" >/dev/null <<IDENT
korvan postgres postgres
korvan $me postgres
IDENT
  echo "include_if_exists 'korvan.conf'" | korvan_as_pg_owner tee -a "$KORVAN_PG_DATA/postgresql.conf" >/dev/null
  record_cluster
}

configure_cluster() {
  korvan_as_pg_owner tee "$KORVAN_PG_DATA/korvan.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
port = $KORVAN_PG_PORT
unix_socket_directories = $(korvan_sql_literal "\"$KORVAN_PG_SOCKET_DIR\"")
max_connections = 200
synchronous_commit = off
wal_level = logical
max_replication_slots = 10
max_wal_senders = 10
log_file_mode = 0600
CONF
}

# A port found free may be bound by another stack starting at the same moment before PostgreSQL binds it:
# then the next free one is tried, and stack.env follows.
start_postgres() {
  if pg_running; then
    return
  fi
  make_pg_folders
  if [[ -f $KORVAN_PG_DATA/PG_VERSION ]]; then
    record_cluster
  else
    init_cluster
  fi
  # The log can hold statements and their values: only the cluster's owner reads it.
  korvan_as_pg_owner bash -c 'umask 077 && touch "$1" && chmod 600 "$1"' _ "$KORVAN_PG_LOG"
  local tries logged
  for ((tries = 0; tries < 20; tries++)); do
    configure_cluster
    logged="$(stat -c %s "$KORVAN_PG_LOG")"
    # A clean environment: the postmaster and every backend it forks must not carry the stack's secrets,
    # which this script holds in its own environment.
    if korvan_as_pg_owner env -i PATH="/usr/bin:/bin" LANG=C.UTF-8 \
      "$PG_BIN/pg_ctl" start -D "$KORVAN_PG_DATA" -l "$KORVAN_PG_LOG" -w -t 60 >/dev/null; then
      STARTED_PG=1
      return
    fi
    grep -q 'could not bind IPv4 address .*Address already in use' < <(tail -c +$((logged + 1)) "$KORVAN_PG_LOG") ||
      break
    korvan_note "port $KORVAN_PG_PORT was taken meanwhile; PostgreSQL tries the next free one"
    KORVAN_PG_PORT="$(pick_port $((KORVAN_PG_PORT + 1)) no "$KORVAN_GATEWAY_PORT")"
    write_stack_env
  done
  korvan_die "PostgreSQL did not start, see $KORVAN_PG_LOG"
}

# Stops the cluster in DATA (default the stack's).
stop_postgres() {
  korvan_as_pg_owner "$PG_BIN/pg_ctl" stop -D "${1:-$KORVAN_PG_DATA}" -m fast -w >/dev/null
}

prepare_database() {
  if [[ -z "$(korvan_psql_super -d postgres -At -c "select 1 from pg_database where datname = '$KORVAN_DB_NAME'")" ]]; then
    korvan_psql_super -d postgres -c "create database $KORVAN_DB_NAME"
  fi
  korvan_psql_super -d postgres <<SQL
alter database $KORVAN_DB_NAME set timezone = $(korvan_sql_literal "$KORVAN_DB_TIMEZONE");
SQL
  "$KORVAN_REPO/scripts/migrate.sh"
  # Sent on standard input so that the password never shows in a process list.
  korvan_psql_super -d "$KORVAN_DB_NAME" <<SQL
alter role authenticator with login password $(korvan_sql_literal "$KORVAN_DB_PASSWORD");
SQL
}

start_gateway() {
  if gateway_pid >/dev/null; then
    return 0
  fi
  if [[ ! -x $KORVAN_GATEWAY_BIN ]]; then
    korvan_note "gateway not built yet ($KORVAN_GATEWAY_BIN); PostgreSQL is running alone"
    return 0
  fi
  # Its log quotes what clients sent (clipped): only the stack's user reads it.
  (umask 077 && touch "$GATEWAY_LOG")
  chmod 600 "$GATEWAY_LOG"
  local logged picked=$KORVAN_GATEWAY_PORT
  local -A written
  logged="$(stat -c %s "$GATEWAY_LOG")"
  # The port is the one in stack.env, never one inherited from a caller that loaded another stack's settings:
  # only then does the gateway move to the next free port when that one is taken, and write it back.
  env -u KORVAN_GATEWAY_PORT nohup "$KORVAN_GATEWAY_BIN" --stack-dir "$KORVAN_STACK_DIR" >>"$GATEWAY_LOG" 2>&1 \
    </dev/null &
  local gateway=$!
  echo "$gateway" >"$GATEWAY_PID_FILE"
  STARTED_GATEWAY=1
  local waited
  for ((waited = 0; waited < 300; waited++)); do
    # Until it says it listens, the port in stack.env may answer for another stack started at the same moment.
    if grep -q '^korvan-gateway listening on ' < <(tail -c +$((logged + 1)) "$GATEWAY_LOG"); then
      korvan_read_env_file "$STACK_FILE" written
      KORVAN_GATEWAY_PORT=${written[KORVAN_GATEWAY_PORT]-}
      if [[ $KORVAN_GATEWAY_PORT != "$picked" ]]; then
        korvan_note "port $picked was taken meanwhile; the gateway took $KORVAN_GATEWAY_PORT"
        picked=$KORVAN_GATEWAY_PORT
      fi
      if curl -fsS -o /dev/null "http://127.0.0.1:$KORVAN_GATEWAY_PORT/health" 2>/dev/null; then
        echo "gateway up on http://127.0.0.1:$KORVAN_GATEWAY_PORT"
        return 0
      fi
    fi
    # Asked of the process itself, our child: its command line names the gateway only once the child has got as far
    # as starting it, which on a busy machine can be after the first look.
    if ! kill -0 "$gateway" 2>/dev/null; then
      report_gateway_end "$gateway" "$logged"
    fi
    sleep 0.1
  done
  tail -c +$((logged + 1)) "$GATEWAY_LOG" | tail -n 20 >&2
  korvan_die "the gateway did not answer /health within 30 s, see $GATEWAY_LOG"
}

# Why the gateway this start launched has ended, from its exit status, with what it wrote to its log since: only
# this start's lines, so that an earlier run's "listening on" is never taken for this one's.
report_gateway_end() {
  local pid=$1 logged=$2 status=0 cause
  wait "$pid" 2>/dev/null || status=$?
  if ((status > 128)); then
    cause="was ended by signal SIG$(kill -l $((status - 128)))"
  else
    cause="exited with status $status"
  fi
  tail -c +$((logged + 1)) "$GATEWAY_LOG" | tail -n 20 >&2
  korvan_die "the gateway $cause, see $GATEWAY_LOG"
}

# What this start launched, so that a start that fails stops it again: whoever started the stack sees the
# failure and starts again or gives up, and neither knows of a PostgreSQL left running on a port.
STARTED_PG=0
STARTED_GATEWAY=0

undo_failed_start() {
  local status=$?
  if ((status == 0)); then
    return
  fi
  if ((STARTED_GATEWAY)); then
    stop_gateway
    korvan_note "start failed: the gateway it started is stopped"
  fi
  if ((STARTED_PG)) && pg_running; then
    stop_postgres || true
    korvan_note "start failed: the PostgreSQL it started is stopped"
  fi
}

cmd_start() {
  trap undo_failed_start EXIT
  mkdir -p "$KORVAN_STACK_DIR"
  [[ -O $KORVAN_STACK_DIR ]] ||
    korvan_die "the stack folder $KORVAN_STACK_DIR belongs to $(stat -c %U "$KORVAN_STACK_DIR"), not to $(id -un)"
  # A line that is no setting stops the start before anything runs, as the gateway would refuse it at its own.
  local -A last=()
  if korvan_read_env_file "$STACK_FILE" last; then
    korvan_read_env_file <(stack_lines) last
  fi
  LAST_PG_DATA=${last[KORVAN_PG_DATA]-}
  choose_pg_home
  ensure_stack_id
  ensure_secrets
  adopt_cluster_from_tmp
  check_own_cluster
  local old_pg=${last[KORVAN_PG_PORT]-} old_gw=${last[KORVAN_GATEWAY_PORT]-}
  local pg_ours=no gw_ours=no
  pg_running && pg_ours=yes
  gateway_pid >/dev/null && gw_ours=yes
  KORVAN_PG_PORT="$(pick_port "${old_pg:-$DEFAULT_PG_PORT}" "$pg_ours" '')"
  KORVAN_GATEWAY_PORT="$(pick_port "${old_gw:-$DEFAULT_GATEWAY_PORT}" "$gw_ours" "$KORVAN_PG_PORT")"
  write_stack_env
  start_postgres
  prepare_database
  echo "PostgreSQL up on 127.0.0.1:$KORVAN_PG_PORT (stack folder $KORVAN_STACK_DIR)"
  start_gateway
  write_app_env
}

stop_gateway() {
  local pid waited
  if pid="$(gateway_pid)"; then
    kill -TERM "$pid"
    for ((waited = 0; waited < 100; waited++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
  fi
  rm -f "$GATEWAY_PID_FILE"
}

# Needs nothing of stack.env, so that a stack whose settings have a line to mend can still be stopped or reset: the
# cluster is where every start puts it. Only the stack's own cluster is stopped.
cmd_stop() {
  stop_gateway
  choose_pg_home
  local why
  why="$(cluster_not_ours "$KORVAN_PG_DATA")"
  if [[ -n $why ]]; then
    korvan_note "the cluster in $KORVAN_PG_DATA is left as it is: $why"
  elif pg_running; then
    stop_postgres
  fi
  # An earlier start's cluster under /tmp too, until a start has moved it.
  if [[ -f $PG_SHORT_DIR/pg/PG_VERSION ]]; then
    why="$(foreign_tmp_cluster)"
    if [[ -n $why ]]; then
      korvan_note "the cluster in $PG_SHORT_DIR/pg is left as it is: $why"
    elif pg_running "$PG_SHORT_DIR/pg"; then
      stop_postgres "$PG_SHORT_DIR/pg"
    fi
  fi
  echo "stack stopped"
}

cmd_reset() {
  [[ -d $KORVAN_STACK_DIR ]] || {
    echo "nothing to reset"
    return
  }
  cmd_stop
  local why
  if [[ $KORVAN_PG_HOME != "$KORVAN_STACK_DIR" && -e $KORVAN_PG_HOME ]]; then
    why="$(cluster_not_ours "$KORVAN_PG_DATA")"
    if [[ -n $why ]]; then
      korvan_note "$KORVAN_PG_HOME is left as it is: $why"
    else
      rm -rf "$KORVAN_PG_HOME"
      echo "data $KORVAN_PG_DATA removed"
    fi
  fi
  if [[ -e $PG_SHORT_DIR || -L $PG_SHORT_DIR ]]; then
    why="$(foreign_tmp_cluster)"
    if [[ -n $why ]]; then
      korvan_note "$PG_SHORT_DIR is left as it is: $why"
    else
      rm -rf "$PG_SHORT_DIR"
    fi
  fi
  rm -rf "$KORVAN_STACK_DIR"
  echo "stack folder $KORVAN_STACK_DIR removed"
}

cmd_status() {
  if [[ ! -f $STACK_FILE ]]; then
    echo "no stack in $KORVAN_STACK_DIR"
    return 1
  fi
  korvan_load_stack_env
  local rc=0
  if pg_running; then
    echo "postgresql: running on 127.0.0.1:$KORVAN_PG_PORT"
  else
    echo "postgresql: stopped"
    rc=1
  fi
  echo "data: $KORVAN_PG_DATA"
  if gateway_pid >/dev/null; then
    if curl -fsS -o /dev/null "http://127.0.0.1:$KORVAN_GATEWAY_PORT/health" 2>/dev/null; then
      echo "gateway: running on $SUPABASE_URL"
    else
      echo "gateway: running on $SUPABASE_URL, /health not answering"
      rc=1
    fi
  else
    echo "gateway: stopped"
    rc=1
  fi
  return $rc
}

cmd_seed() {
  korvan_load_stack_env
  pg_running || korvan_die "PostgreSQL is not running (scripts/stack.sh start)"
  {
    printf '\\set demo_password %s\n' "$(korvan_sql_literal "$KORVAN_DEMO_PASSWORD")"
    cat "$KORVAN_REPO/backend/seed/demo.sql"
  } | korvan_psql_super -d "$KORVAN_DB_NAME" --single-transaction -f -
  echo "demo users (password: $KORVAN_DEMO_PASSWORD):"
  korvan_psql_super -d "$KORVAN_DB_NAME" -At -F' ' -c \
    "select '  ' || u.email, '(' || m.name || ', ' || m.system_role || ')'
       from auth.users u join public.staff_members m on m.user_id = u.id
      where u.email like '%@example.com' order by m.system_role, u.email"
}

case "${1:-}" in
  start) cmd_start ;;
  stop) cmd_stop ;;
  reset) cmd_reset ;;
  status) cmd_status ;;
  seed) cmd_seed ;;
  env) korvan_load_stack_env && cat "$STACK_FILE" ;;
  *)
    sed -n '5,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
