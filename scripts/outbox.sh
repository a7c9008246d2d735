#!/usr/bin/env bash
# Lists the messages the local stack has "sent": e-mails and WhatsApp messages are never delivered,
# they are written to outbox.messages in the stack's database and read here, newest last.
#
# Usage: scripts/outbox.sh [--last N] [--to ADDRESS]
#   --last N       only the N newest messages (default 20)
#   --to ADDRESS   only messages to this recipient
# KORVAN_STACK_DIR selects the stack (default <repo>/.stack).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

last=20
to=''
while (($#)); do
  case "$1" in
    --last)
      [[ ${2:-} =~ ^[0-9]+$ ]] || korvan_die "--last needs a number"
      last=$2
      shift 2
      ;;
    --to)
      [[ -n ${2:-} ]] || korvan_die "--to needs an address"
      to=$2
      shift 2
      ;;
    -h | --help)
      sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) korvan_die "unknown option $1 (see --help)" ;;
  esac
done

korvan_load_stack_env
# Values travel as psql variables, quoted by psql itself.
korvan_psql_super -d "$KORVAN_DB_NAME" -v last="$last" -v to="$to" <<'SQL'
\pset pager off
\x on
select id, to_char(created_at, 'YYYY-MM-DD HH24:MI:SS') as sent, channel, recipient, subject, body
  from (select * from outbox.messages
         where :'to' = '' or recipient = lower(:'to')
         order by id desc
         limit :last) newest
 order by id;
SQL
