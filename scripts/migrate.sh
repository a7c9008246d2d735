#!/usr/bin/env bash
# Applies backend/local/*.sql (what the hosted platform provides) and then backend/migrations/*.sql
# to the running local stack's database, each file once, each in one transaction. A test stack
# (KORVAN_STACK_FIXTURES=1) also gets backend/test_fixtures/*.sql, the tables the test suites work on,
# which a real project never receives.
# A file is remembered by name and SHA-256; changing a file after it was applied is an error:
# add a new migration instead.
# Usage: scripts/migrate.sh        (KORVAN_STACK_DIR selects the stack, default <repo>/.stack)
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
korvan_load_stack_env

korvan_psql_super -d "$KORVAN_DB_NAME" <<'SQL'
create schema if not exists korvan_meta;
revoke all on schema korvan_meta from public;
create table if not exists korvan_meta.applied_files (
  name       text primary key,
  sha256     text not null,
  applied_at timestamptz not null default now()
);
SQL

declare -A applied=()
while IFS='|' read -r name sum; do
  [[ -n $name ]] && applied[$name]=$sum
done < <(korvan_psql_super -d "$KORVAN_DB_NAME" -At -c 'select name, sha256 from korvan_meta.applied_files')

shopt -s nullglob
export LC_ALL=C
count=0
files=("$KORVAN_REPO"/backend/local/*.sql "$KORVAN_REPO"/backend/migrations/*.sql)
if [[ ${KORVAN_STACK_FIXTURES:-0} == 1 ]]; then
  files+=("$KORVAN_REPO"/backend/test_fixtures/*.sql)
fi
for file in "${files[@]}"; do
  name="${file#"$KORVAN_REPO"/backend/}"
  sum="$(sha256sum "$file" | cut -d' ' -f1)"
  if [[ -n ${applied[$name]:-} ]]; then
    [[ ${applied[$name]} == "$sum" ]] ||
      korvan_die "$name was changed after it was applied; put the change in a new migration (or reset the stack)"
    continue
  fi
  korvan_psql_super -d "$KORVAN_DB_NAME" --single-transaction -o /dev/null -v name="$name" -v sum="$sum" \
    -f "$file" -f - <<'SQL' || korvan_die "migration $name failed"
reset role;
insert into korvan_meta.applied_files (name, sha256) values (:'name', :'sum');
SQL
  echo "applied $name"
  count=$((count + 1))
done
echo "migrations: $count applied, ${#applied[@]} already in place"
