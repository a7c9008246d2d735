#!/usr/bin/env bash
# Every foreign key of the project's own tables has an index led by its column: removing a row others refer to (a
# store, a staff member, a company with all of them) then finds the rows that name it without reading their whole
# table. The test fixtures' tables are left out. Needs a running stack (KORVAN_STACK_DIR, default <repo>/.stack).
set -euo pipefail
# shellcheck source=../../scripts/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
korvan_load_stack_env
fixtures_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../backend/test_fixtures" && pwd)"
fixtures=$(grep -hoiE "create table public\.[a-z_]+" "$fixtures_dir"/*.sql | sed 's/.*public\.//' | sort -u |
  paste -sd, -)

missing=$(korvan_psql_super -d "$KORVAN_DB_NAME" -tA -v fixtures="$fixtures" <<'SQL'
select format('%s.%s', c.conrelid::regclass, a.attname)
  from pg_constraint c
  join pg_class r on r.oid = c.conrelid
  join pg_namespace n on n.oid = r.relnamespace
  join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
 where c.contype = 'f'
   and n.nspname = 'public'
   and not (r.relname = any (string_to_array(:'fixtures', ',')))
   and not exists (select 1 from pg_index i where i.indrelid = c.conrelid and i.indkey[0] = c.conkey[1])
 order by 1;
SQL
)
if [[ -n $missing ]]; then
  echo "foreign keys without an index led by their column:"
  echo "$missing"
  exit 1
fi
echo "every foreign key of the project's tables has its index"
