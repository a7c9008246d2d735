#!/usr/bin/env bash
# Who reaches which rows of the shared records. Each case runs the way the gateway runs a request:
# logged in as authenticator, one transaction, the JWT's role and claims set locally; every case
# is rolled back. Needs a running stack (KORVAN_STACK_DIR, default <repo>/.stack).
set -euo pipefail
# shellcheck source=../../scripts/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
korvan_load_stack_env
declare -A secrets
korvan_read_env_file "$KORVAN_STACK_DIR/secrets.env" secrets || korvan_die "no secrets.env in $KORVAN_STACK_DIR"

new_id() { cat /proc/sys/kernel/random/uuid; }
OWNER_A=$(new_id) OWNER_B=$(new_id) CLERK_B=$(new_id) NEWCOMER=$(new_id)
MANAGER_A=$(new_id) CLERK_A=$(new_id)
COMPANY_A=$(new_id) COMPANY_B=$(new_id) STORE_A=$(new_id) STORE_B=$(new_id)
STAFF_A=$(new_id) STAFF_B=$(new_id) STAFF_MANAGER_A=$(new_id) STAFF_CLERK_A=$(new_id)
PROVIDER_B=$(new_id)
TAG=$(new_id)

cleanup() {
  korvan_psql_super -d "$KORVAN_DB_NAME" <<SQL || true
delete from public.companies where user_id in ('$OWNER_A', '$OWNER_B', '$CLERK_B', '$NEWCOMER');
delete from auth.users where id in ('$OWNER_A', '$OWNER_B', '$CLERK_B', '$NEWCOMER', '$MANAGER_A', '$CLERK_A');
SQL
}
trap cleanup EXIT

korvan_psql_super -d "$KORVAN_DB_NAME" --single-transaction <<SQL
insert into auth.users (id, aud, role, email) values
  ('$OWNER_A', 'authenticated', 'authenticated', 'owner-a-$TAG@test.invalid'),
  ('$OWNER_B', 'authenticated', 'authenticated', 'owner-b-$TAG@test.invalid'),
  ('$CLERK_B', 'authenticated', 'authenticated', 'clerk-b-$TAG@test.invalid'),
  ('$NEWCOMER', 'authenticated', 'authenticated', 'newcomer-$TAG@test.invalid'),
  ('$MANAGER_A', 'authenticated', 'authenticated', 'manager-a-$TAG@test.invalid'),
  ('$CLERK_A', 'authenticated', 'authenticated', 'clerk-a-$TAG@test.invalid');
insert into public.companies (id, user_id, name) values
  ('$COMPANY_A', '$OWNER_A', 'Alfa'), ('$COMPANY_B', '$OWNER_B', 'Beta');
insert into public.stores (id, company_id, name, address) values
  ('$STORE_A', '$COMPANY_A', 'Alfa Centro', 'Via Uno 1'), ('$STORE_B', '$COMPANY_B', 'Beta Centro', 'Via Due 2');
insert into public.staff_members (id, company_id, user_id, name, system_role) values
  ('$STAFF_A', '$COMPANY_A', '$OWNER_A', 'Anna', 'admin'), ('$STAFF_B', '$COMPANY_B', '$CLERK_B', 'Bruno', 'user'),
  ('$STAFF_MANAGER_A', '$COMPANY_A', '$MANAGER_A', 'Marco', 'manager'),
  ('$STAFF_CLERK_A', '$COMPANY_A', '$CLERK_A', 'Chiara', 'user');
insert into public.providers (id, company_id, name) values ('$PROVIDER_B', '$COMPANY_B', 'Fornitore Beta');
insert into public.staff_in_stores (staff_member_id, store_id) values
  ('$STAFF_A', '$STORE_A'), ('$STAFF_B', '$STORE_B');
SQL

# The role and request claims of a caller: anon (no user), blank (authenticated role, claims
# setting empty), role:<name> (a platform service's role, no claims) or a user id.
role_and_claims_of() {
  case $1 in
    anon) echo "anon {\"role\":\"anon\"}" ;;
    blank) echo "authenticated " ;;
    role:*) echo "${1#role:} " ;;
    *) echo "authenticated {\"sub\":\"$1\",\"role\":\"authenticated\"}" ;;
  esac
}

# Runs the SQL on standard input as the caller; prints the result rows joined by ',' or
# "ERROR <sqlstate>".
run_as() {
  local role claims
  read -r role claims <<<"$(role_and_claims_of "$1")"
  {
    echo "begin;"
    echo "select set_config('role', '$role', true), set_config('request.jwt.claims', '$claims', true) \\g /dev/null"
    cat
    echo "rollback;"
  } | PGPASSWORD="${secrets[KORVAN_DB_PASSWORD]}" psql -X -q -At -h 127.0.0.1 -p "$KORVAN_PG_PORT" -U authenticator \
      -d "$KORVAN_DB_NAME" -v ON_ERROR_STOP=1 -v VERBOSITY=sqlstate -f - 2>&1 |
    sed -E 's/^psql:[^E]*ERROR: +([0-9A-Z]{5}).*/ERROR \1/' | paste -sd, -
}

passed=0 failed=0
check() {
  local name=$1 caller=$2 expected=$3 actual
  actual="$(run_as "$caller" || true)"
  if [[ $actual == "$expected" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: expected [$expected], got [$actual]"
  fi
}

check "signed-out callers may not read companies" anon "ERROR 42501" <<SQL
select count(*) from public.companies;
SQL
check "blank claims mean no user" blank "t" <<SQL
select auth.uid() is null and auth.jwt() is null;
SQL
check "an owner sees only their company" "$OWNER_A" "Alfa" <<SQL
select name from public.companies;
SQL
check "an owner sees only their company's stores and staff" "$OWNER_A" "Alfa Centro,Anna,Chiara,Marco" <<SQL
select name from public.stores;
select name from public.staff_members order by name;
SQL
check "a staff member sees the company they work for" "$CLERK_B" "Beta,Beta Centro,1" <<SQL
select name from public.companies;
select name from public.stores;
select count(*) from public.staff_in_stores;
SQL
check "a user without company sees nothing" "$NEWCOMER" "0,0,0" <<SQL
select count(*) from public.companies;
select count(*) from public.stores;
select count(*) from public.staff_members;
SQL
check "no store may be added to another company" "$OWNER_A" "ERROR 42501" <<SQL
insert into public.stores (company_id, name, address) values ('$COMPANY_B', 'Intrusa', 'Via Tre 3');
SQL
check "another company's rows cannot be changed or deleted" "$OWNER_A" "0,0" <<SQL
with changed as (update public.companies set name = 'Presa' where id = '$COMPANY_B' returning id)
select count(*) from changed;
with removed as (delete from public.stores where id = '$STORE_B' returning id)
select count(*) from removed;
SQL
check "own staff may not be linked to another company's store" "$OWNER_A" "ERROR 23503" <<SQL
insert into public.staff_in_stores (staff_member_id, store_id) values ('$STAFF_A', '$STORE_B');
SQL
check "another company's staff may not be linked to an own store" "$OWNER_A" "ERROR 23503" <<SQL
insert into public.staff_in_stores (staff_member_id, store_id) values ('$STAFF_B', '$STORE_A');
SQL
check "the reference check reaches only visible rows of the company named" "$OWNER_A" "t,t,f,f,f,f" <<SQL
select public.is_reachable_row('public.stores', '$STORE_A', '$COMPANY_A');
select public.is_reachable_row('public.stores', '$STORE_A', null);
select public.is_reachable_row('public.stores', '$STORE_A', '$COMPANY_B');
select public.is_reachable_row('public.stores', '$STORE_B', null);
select public.is_reachable_row('public.providers', '$PROVIDER_B', '$COMPANY_B');
select public.is_reachable_row('public.staff_members', '$STAFF_B', null);
SQL
check "a staff member is linked to a store once" "$OWNER_A" "ERROR 23505" <<SQL
insert into public.staff_in_stores (staff_member_id, store_id) values ('$STAFF_A', '$STORE_A');
SQL
check "a company may not be created for someone else" "$NEWCOMER" "ERROR 42501" <<SQL
insert into public.companies (user_id, name) values ('$OWNER_A', 'Altrui');
SQL
check "onboarding: company, first store, own staff row and its link" "$NEWCOMER" "Nuova,t,t,t" <<SQL
insert into public.companies (user_id, name) values ('$NEWCOMER', 'Nuova') returning id as company \gset
select name from public.companies;
insert into public.stores (company_id, name, address) values (:'company', 'Centro', 'Via Roma 1')
  returning id as store \gset
insert into public.staff_members (company_id, user_id, name, system_role)
  values (:'company', '$NEWCOMER', 'Carla', 'admin') returning id as member \gset
insert into public.staff_in_stores (staff_member_id, store_id) values (:'member', :'store')
  on conflict (staff_member_id, store_id) do nothing returning store_id = :'store';
select has_joined = false and system_role = 'admin' from public.staff_members where id = :'member';
select assigned_store_ids = array[:'store']::uuid[] from public.staff_members where id = :'member';
SQL
check "a member's store ids follow its links" "$OWNER_A" "t,t" <<SQL
select assigned_store_ids = array['$STORE_A']::uuid[] from public.staff_members where id = '$STAFF_A';
delete from public.staff_in_stores where staff_member_id = '$STAFF_A';
select assigned_store_ids = '{}' from public.staff_members where id = '$STAFF_A';
SQL
check "providers, locations and store links stay in the company" "$OWNER_A" "TIM,Sede,t,ERROR 23503" <<SQL
insert into public.providers (company_id, name, roles) values ('$COMPANY_A', 'TIM', '{mobile}')
  returning id as provider \gset
select name from public.providers;
insert into public.provider_locations (provider_id, company_id, name, address, is_main)
  values (:'provider', '$COMPANY_A', 'Sede', 'Via Quattro 4', true) returning name;
insert into public.providers_in_stores (provider_id, store_id) values (:'provider', '$STORE_A')
  returning store_id = '$STORE_A';
insert into public.providers_in_stores (provider_id, store_id) values (:'provider', '$STORE_B');
SQL

# Who may change what inside a company: one case a line, "caller | expected | statement". The
# company's owner is Anna (admin), Marco is a manager and Chiara a plain user.
MISSING=$(new_id)
while IFS='|' read -r caller expected statement; do
  read -r caller <<<"$caller"
  read -r expected <<<"$expected"
  check "${caller}: ${statement}" "${!caller}" "$expected" <<<"$statement;"
done <<CASES
CLERK_A   | ERROR 42501 | update public.companies set name = 'Presa' where id = '$COMPANY_A' returning name
CLERK_A   | ERROR 42501 | delete from public.companies where id = '$COMPANY_A' returning name
OWNER_A   | ERROR 42501 | delete from public.companies where id = '$COMPANY_A' returning name
MANAGER_A | Alfa Due    | update public.companies set name = 'Alfa Due' where id = '$COMPANY_A' returning name
OWNER_A   | Alfa Tre    | update public.companies set name = 'Alfa Tre', user_id = '$OWNER_A' where id = '$COMPANY_A' returning name
OWNER_A   | ERROR 42501 | update public.companies set user_id = '$NEWCOMER' where id = '$COMPANY_A' returning name
MANAGER_A | ERROR 42501 | update public.companies set user_id = '$MANAGER_A' where id = '$COMPANY_A' returning name
OWNER_A   | ERROR 23505 | insert into public.companies (user_id, name) values ('$OWNER_A', 'Seconda') returning name
CLERK_A   | ERROR 42501 | update public.staff_members set system_role = 'admin' where id = '$STAFF_CLERK_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set system_role = 'user' where id = '$STAFF_MANAGER_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set is_active = false where id = '$STAFF_CLERK_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set is_active = false where id = '$STAFF_MANAGER_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set user_id = null where id = '$STAFF_MANAGER_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set company_id = '$COMPANY_B' where id = '$STAFF_CLERK_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set name = 'Chiara R', has_joined = true where id = '$STAFF_CLERK_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set job_title = 'Titolare' where id = '$STAFF_CLERK_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set email = 'presa@test.invalid' where id = '$STAFF_A' returning name
CLERK_A   | ERROR 42501 | update public.staff_members set has_joined = true where id = '$STAFF_MANAGER_A' returning name
CLERK_A   | Chiara,t    | update public.staff_members set has_joined = true where id = '$STAFF_CLERK_A' returning name || ',' || left(has_joined::text, 1)
CLERK_A   | ERROR 42501 | insert into public.staff_in_stores (staff_member_id, store_id) values ('$STAFF_CLERK_A', '$STORE_A') returning id
CLERK_A   |             | delete from public.staff_in_stores where staff_member_id = '$STAFF_A' returning id
MANAGER_A | t           | insert into public.staff_in_stores (staff_member_id, store_id) values ('$STAFF_CLERK_A', '$STORE_A') returning store_id = '$STORE_A'
MANAGER_A | t           | delete from public.staff_in_stores where staff_member_id = '$STAFF_A' returning store_id = '$STORE_A'
CLERK_A   | ERROR 42501 | insert into public.staff_members (company_id, name) values ('$COMPANY_A', 'Nuovo') returning name
CLERK_A   |             | delete from public.staff_members where id = '$STAFF_MANAGER_A' returning name
MANAGER_A | ERROR 42501 | update public.staff_members set system_role = 'admin' where id = '$STAFF_MANAGER_A' returning name
MANAGER_A | ERROR 42501 | update public.staff_members set is_active = false where id = '$STAFF_MANAGER_A' returning name
MANAGER_A | user        | update public.staff_members set system_role = 'user' where id = '$STAFF_MANAGER_A' returning system_role
MANAGER_A | manager     | update public.staff_members set system_role = 'manager' where id = '$STAFF_CLERK_A' returning system_role
MANAGER_A | f           | update public.staff_members set is_active = false where id = '$STAFF_CLERK_A' returning is_active
MANAGER_A | ERROR 42501 | update public.staff_members set user_id = '$NEWCOMER' where id = '$STAFF_CLERK_A' returning name
MANAGER_A | ERROR 42501 | update public.staff_members set company_id = '$COMPANY_B' where id = '$STAFF_CLERK_A' returning name
MANAGER_A | Nuovo       | insert into public.staff_members (company_id, name) values ('$COMPANY_A', 'Nuovo') returning name
MANAGER_A | ERROR 42501 | insert into public.staff_members (company_id, user_id, name) values ('$COMPANY_A', '$NEWCOMER', 'Preso') returning name
MANAGER_A | Chiara      | delete from public.staff_members where id = '$STAFF_CLERK_A' returning name
OWNER_A   | admin       | update public.staff_members set system_role = 'admin' where id = '$STAFF_MANAGER_A' returning system_role
OWNER_A   | Marco       | insert into public.staff_members (id, company_id, user_id, name) values ('$STAFF_MANAGER_A', '$COMPANY_A', '$MANAGER_A', 'Marco') on conflict (id) do update set name = excluded.name returning name
OWNER_A   | ERROR 23505 | insert into public.staff_members (company_id, user_id, name) values ('$COMPANY_A', '$OWNER_A', 'Doppia') returning name
OWNER_B   | ERROR 42501 | insert into public.staff_members (company_id, user_id, name) values ('$COMPANY_A', '$OWNER_B', 'Intruso') returning name
OWNER_A   | ERROR 23503 | update public.stores set default_provider_id = '$PROVIDER_B' where id = '$STORE_A' returning name
OWNER_A   | ERROR 23503 | update public.stores set default_provider_id = '$MISSING' where id = '$STORE_A' returning name
OWNER_A   | ERROR 23503 | insert into public.provider_locations (provider_id, company_id, name, address) values ('$PROVIDER_B', '$COMPANY_A', 'Sede', 'Via') returning name
OWNER_A   | ERROR 23503 | insert into public.providers_in_stores (provider_id, store_id) values ('$PROVIDER_B', '$STORE_A') returning id
OWNER_A   | ERROR 23503 | insert into public.staff_in_stores (staff_member_id, store_id) values ('$MISSING', '$STORE_A') returning id
OWNER_A   | ERROR 23503 | insert into public.staff_in_stores (staff_member_id, store_id) values ('$STAFF_B', '$STORE_B') returning id
CLERK_A   | t           | select public.is_company_member('$COMPANY_A') and not public.is_company_member('$COMPANY_B')
CLERK_A   |             | select public.staff_invite_company()
MANAGER_A | $COMPANY_A  | select public.staff_invite_company()
OWNER_B   | $COMPANY_B  | select public.staff_invite_company()
CLERK_A   | ERROR 42501 | select public.belongs_to_other_company('$CLERK_B', '$COMPANY_A')
OWNER_A   | ERROR 42501 | select public.link_invited_account('$STAFF_CLERK_A', '$NEWCOMER')
CLERK_A   | ERROR 42501 | insert into public.document_sequences (company_id, doc_type, next_value, prefix) values ('$COMPANY_A', 'ticket', 5, 'X') returning prefix
OWNER_B   | ERROR 42501 | insert into public.document_sequences (company_id, doc_type, next_value, prefix) values ('$COMPANY_A', 'ticket', 5, 'X') returning prefix
MANAGER_A | X,5         | insert into public.document_sequences (company_id, doc_type, next_value, prefix) values ('$COMPANY_A', 'ticket', 5, 'X') returning prefix || ',' || next_value
OWNER_A   | ERROR 23514 | insert into public.document_sequences (company_id, doc_type, next_value, prefix) values ('$COMPANY_A', 'ticket', 0, 'X') returning prefix
CLERK_A   | TCK-Y-0001  | select regexp_replace(public.get_next_sequence('ticket'), '-[0-9]{4}-', '-Y-')
CLERK_B   | DDT-Y-0001  | select regexp_replace(public.get_next_sequence('tickets_shipping'), '-[0-9]{4}-', '-Y-')
NEWCOMER  | ERROR 42501 | select public.get_next_sequence('ticket')
OWNER_A   | ERROR 22023 | select public.get_next_sequence('fattura')
CLERK_A   | ERROR 42501 | insert into storage.objects (bucket_id, name) values ('company_logos', '$COMPANY_A/logo_1.png') returning name
OWNER_B   | ERROR 42501 | insert into storage.objects (bucket_id, name) values ('company_logos', '$COMPANY_A/logo_1.png') returning name
MANAGER_A | logo_1.png  | insert into storage.objects (bucket_id, name) values ('company_logos', '$COMPANY_A/logo_1.png') returning split_part(name, '/', 2)
CLERK_A   | logo_2.png  | insert into storage.objects (bucket_id, name) values ('documents', '$COMPANY_A/logo_2.png') returning split_part(name, '/', 2)
CASES

check "a reference into another company reads exactly like a missing one" "$OWNER_A" "true" <<SQL
do \$\$
declare
  answers text[] := '{}';
  detail text;
  reference uuid;
begin
  foreach reference in array array['$PROVIDER_B', '$MISSING']::uuid[] loop
    begin
      update public.stores set default_provider_id = reference where id = '$STORE_A';
    exception when others then
      get stacked diagnostics detail = pg_exception_detail;
      answers := answers || (sqlstate || sqlerrm || replace(detail, reference::text, '?'));
    end;
  end loop;
  perform set_config('check.same', (cardinality(answers) = 2 and answers[1] = answers[2])::text, true);
end
\$\$;
select current_setting('check.same');
SQL
check "a deactivated manager manages nothing" "$OWNER_A" "f,,ERROR 42501" <<SQL
update public.staff_members set is_active = false where id = '$STAFF_MANAGER_A' returning is_active;
select set_config('request.jwt.claims', '{"sub":"$MANAGER_A","role":"authenticated"}', true) \g /dev/null
select public.staff_invite_company();
update public.companies set name = 'Presa' where id = '$COMPANY_A' returning name;
SQL
check "the sub claim's own setting names the user" blank "t,Alfa" <<SQL
select set_config('request.jwt.claim.sub', '$OWNER_A', true) \g /dev/null
select auth.uid() = '$OWNER_A';
select name from public.companies;
SQL
# Prints whether the query's plan runs the rule's look-up once (an init-plan, no subplan per row) and
# then matches the column against its result, as an index can.
plan_check() {
  cat <<SQL
set local enable_seqscan = off;
do \$\$
declare
  plan text := '';
  line text;
begin
  for line in execute 'explain (costs off) $1' loop
    plan := plan || line || E'\n';
  end loop;
  perform set_config('check.plan', (plan like '%InitPlan%' and plan not like '%SubPlan%'
                                    and plan like '%$2 = ANY%')::text, true);
end
\$\$;
select current_setting('check.plan');
SQL
}
# The membership look-up runs once per query, before an index on company_id picks the rows.
check "access rules are an init-plan feeding an index" "$OWNER_A" "true" < <(plan_check "select * from public.stores" company_id)

check "the gateway's login role plans without JIT" anon "off" <<SQL
select current_setting('jit');
SQL
check "callers may not read the auth service's tables" "$OWNER_A" "ERROR 42501" <<SQL
select count(*) from auth.users;
SQL
check "the auth service's role keeps users with bcrypt passwords" role:supabase_auth_admin "t" <<SQL
insert into auth.users (email, encrypted_password)
  values ('hash-$TAG@test.invalid', extensions.crypt('segreta', extensions.gen_salt('bf'))) returning id as id \gset
select encrypted_password = extensions.crypt('segreta', encrypted_password) from auth.users where id = :'id';
SQL
check "storage objects know their folders, file name and extension" role:supabase_storage_admin \
  "{company,42}|scan.v2.pdf|pdf|3" <<SQL
insert into storage.buckets (id, name) values ('check-$TAG', 'check-$TAG');
insert into storage.objects (bucket_id, name) values ('check-$TAG', 'company/42/scan.v2.pdf')
  returning storage.foldername(name), storage.filename(name), storage.extension(name), level;
SQL
check "no caller may store an object that no policy allows" "$OWNER_A" "ERROR 42501" <<SQL
insert into storage.objects (bucket_id, name) values ('check-$TAG', 'x.pdf');
SQL

# The product catalogue and the saves that replace links. A failed call is run inside a block that
# catches its error, as the gateway's transaction would roll it back; what the block leaves is then read.
BRAND_B=$(new_id) MODEL_B=$(new_id) PROVIDER_A=$(new_id) PROVIDER_A2=$(new_id) STORE_A2=$(new_id)
korvan_psql_super -d "$KORVAN_DB_NAME" --single-transaction <<SQL
insert into public.brands (id, company_id, name) values ('$BRAND_B', '$COMPANY_B', 'beta-$TAG');
insert into public.models (id, brand_id, name) values ('$MODEL_B', '$BRAND_B', 'segreto');
insert into public.stores (id, company_id, name, address) values ('$STORE_A2', '$COMPANY_A', 'Alfa Nord', 'Via Sei 6');
insert into public.providers (id, company_id, name) values
  ('$PROVIDER_A', '$COMPANY_A', 'Fornitore Alfa'), ('$PROVIDER_A2', '$COMPANY_A', 'Fornitore Alfa Due');
insert into public.providers_in_stores (provider_id, store_id) values ('$PROVIDER_A', '$STORE_A');
SQL
# Runs one statement; prints its error's sqlstate, or "ok".
attempt() {
  printf "do \$\$ begin %s; perform set_config('check.error', 'ok', true);
  exception when others then perform set_config('check.error', sqlstate, true); end \$\$;
select current_setting('check.error');\n" "$1"
}

check "names are stored trimmed in lower case and a model carries its brand's name" "$CLERK_A" \
  "samsung,samsung galaxy s24,t,samsung galaxy s25,sam galaxy s25" <<SQL
insert into public.brands (company_id, name) values ('$COMPANY_A', '  SAMSUNG ') returning id as brand, name \gset
\echo :name
insert into public.models (brand_id, name, name_with_brand) values (:'brand', ' Galaxy S24', 'scritto dal client')
  returning id as model, name_with_brand \gset
\echo :name_with_brand
select count(*) = 1 from public.models where name_with_brand ilike '%GALAXY%';
update public.models set name = 'Galaxy S25' where id = :'model' returning name_with_brand;
update public.brands set name = 'Sam' where id = :'brand';
select name_with_brand from public.models where id = :'model';
SQL
check "another company's brands and models are out of reach" "$OWNER_A" "0,0,0,0,0,ERROR 23503" <<SQL
select count(*) from public.brands where id = '$BRAND_B';
select count(*) from public.models where name_with_brand ilike '%segreto%' or id = '$MODEL_B';
with changed as (update public.models set name = 'preso' where id = '$MODEL_B' returning id) select count(*) from changed;
with changed as (update public.brands set name = 'preso' where id = '$BRAND_B' returning id) select count(*) from changed;
with removed as (delete from public.models where brand_id = '$BRAND_B' returning id) select count(*) from removed;
insert into public.models (brand_id, name) values ('$BRAND_B', 'intruso');
SQL
check "a model is not moved to another company's brand" "$OWNER_A" "ERROR 23503" <<SQL
insert into public.brands (company_id, name) values ('$COMPANY_A', 'apple') returning id as brand \gset
insert into public.models (brand_id, name) values (:'brand', 'iphone') returning id as model \gset
update public.models set brand_id = '$BRAND_B' where id = :'model';
SQL
check "signed-out callers reach no catalogue" anon "ERROR 42501" <<SQL
select count(*) from public.models;
SQL
check "the model rule looks the caller's brands up once, then an index picks their models" "$OWNER_A" "true" \
  < <(plan_check "select * from public.models where is_active order by name desc" brand_id)

check "a store's providers are replaced in one call; a foreign provider refuses it all" "$CLERK_A" \
  "ok,$PROVIDER_A2,23503,$PROVIDER_A2,23503,ok,0" <<SQL
$(attempt "perform public.sync_store_providers('$STORE_A', array['$PROVIDER_A2']::uuid[])")
select string_agg(provider_id::text, ',') from public.providers_in_stores where store_id = '$STORE_A';
$(attempt "perform public.sync_store_providers('$STORE_A', array['$PROVIDER_A', '$PROVIDER_B']::uuid[])")
select string_agg(provider_id::text, ',') from public.providers_in_stores where store_id = '$STORE_A';
$(attempt "perform public.sync_store_providers('$STORE_B', '{}')")
$(attempt "perform public.sync_store_providers('$STORE_A', '{}')")
select count(*) from public.providers_in_stores where store_id = '$STORE_A';
SQL

check "a provider is saved with its stores and locations, one of them the main one" "$CLERK_A" \
  "TIM|2|Sud:t Nord:f,TIM Italia|1|Nord:t" <<SQL
select public.save_provider('{"company_id": "$COMPANY_A", "name": "TIM", "roles": ["mobile"]}',
  array['$STORE_A', '$STORE_A2']::uuid[],
  '[{"name": "Sud", "address": "Via 1", "is_main": true}, {"name": "Nord", "address": "Via 2"}]') as saved \gset
select :'saved'::jsonb ->> 'name', (select count(*) from public.providers_in_stores where provider_id = (:'saved'::jsonb ->> 'id')::uuid),
  (select string_agg((l ->> 'name') || ':' || left(l ->> 'is_main', 1), ' ') from jsonb_array_elements(:'saved'::jsonb -> 'provider_locations') l)
  \g (format=unaligned fieldsep='|')
select public.save_provider(jsonb_set(:'saved'::jsonb - 'provider_locations', '{name}', '"TIM Italia"'), array['$STORE_A2']::uuid[],
  jsonb_build_array((select l || '{"is_main": true}' from jsonb_array_elements(:'saved'::jsonb -> 'provider_locations') l
                      where l ->> 'name' = 'Nord'))) as again \gset
select :'again'::jsonb ->> 'name', (select count(*) from public.providers_in_stores where provider_id = (:'saved'::jsonb ->> 'id')::uuid),
  (select string_agg(l.name || ':' || left(l.is_main::text, 1), ' ') from public.provider_locations l
    where l.provider_id = (:'saved'::jsonb ->> 'id')::uuid)
  \g (format=unaligned fieldsep='|')
SQL
check "a provider's save fails whole: foreign store, two main locations, another company's provider" "$OWNER_A" \
  "23503,23505,PT404,PT404,Fornitore Alfa|$STORE_A|0" <<SQL
$(attempt "perform public.save_provider('{\"id\": \"$PROVIDER_A\", \"name\": \"Rinominato\"}', array['$STORE_A2', '$STORE_B']::uuid[], '[]')")
$(attempt "perform public.save_provider('{\"id\": \"$PROVIDER_A\", \"name\": \"Rinominato\"}', '{}', '[{\"name\": \"A\", \"address\": \"x\", \"is_main\": true}, {\"name\": \"B\", \"address\": \"y\", \"is_main\": true}]')")
$(attempt "perform public.save_provider('{\"id\": \"$PROVIDER_B\", \"name\": \"Preso\"}', '{}', '[]')")
$(attempt "perform public.save_provider('{\"id\": \"$PROVIDER_A\", \"name\": \"Rinominato\"}', '{}', '[{\"id\": \"$MISSING\", \"name\": \"A\", \"address\": \"x\"}]')")
select p.name, (select string_agg(l.store_id::text, ',') from public.providers_in_stores l where l.provider_id = p.id),
  (select count(*) from public.provider_locations l where l.provider_id = p.id)
  from public.providers p where p.id = '$PROVIDER_A' \g (format=unaligned fieldsep='|')
SQL

check "a staff member's stores are replaced in one call; a bad store half-way loses no link" "$OWNER_A" \
  "2,23503,t,Chiara B|$STORE_A2,PT404" <<SQL
select jsonb_array_length(public.save_staff_with_stores('{"id": "$STAFF_CLERK_A", "name": "Chiara"}',
  array['$STORE_A', '$STORE_A2']::uuid[]) -> 'store_assignments');
$(attempt "perform public.save_staff_with_stores('{\"id\": \"$STAFF_CLERK_A\", \"name\": \"Persa\"}', array['$STORE_A2', '$STORE_B']::uuid[])")
select name = 'Chiara' and assigned_store_ids @> array['$STORE_A', '$STORE_A2']::uuid[]
       and cardinality(assigned_store_ids) = 2
  from public.staff_members where id = '$STAFF_CLERK_A';
select (s ->> 'name') || '|' || (s -> 'store_assignments' -> 0 -> 'stores' ->> 'id')
  from public.save_staff_with_stores('{"id": "$STAFF_CLERK_A", "name": "Chiara B", "user_id": "$NEWCOMER", "company_id": "$COMPANY_B"}',
                                     array['$STORE_A2']::uuid[]) s;
$(attempt "perform public.save_staff_with_stores('{\"id\": \"$STAFF_B\", \"name\": \"Preso\"}', '{}')")
SQL
check "through the staff save a user changes nothing of anyone's row, their own included" "$CLERK_A" \
  "42501,42501,42501" <<SQL
$(attempt "perform public.save_staff_with_stores('{\"id\": \"$STAFF_CLERK_A\", \"system_role\": \"admin\"}', '{}')")
$(attempt "perform public.save_staff_with_stores('{\"id\": \"$STAFF_MANAGER_A\", \"is_active\": false}', '{}')")
$(attempt "perform public.save_staff_with_stores('{\"id\": \"$STAFF_CLERK_A\", \"name\": \"Chiara C\"}', '{}')")
SQL
check "a store's staff is changed by a manager only; a user saves it as it is" "$CLERK_A" \
  "42501,42501,ok,$STAFF_A" <<SQL
$(attempt "perform public.sync_store_staff('$STORE_A', array['$STAFF_A', '$STAFF_CLERK_A']::uuid[])")
$(attempt "perform public.sync_store_staff('$STORE_A', '{}')")
$(attempt "perform public.sync_store_staff('$STORE_A', array['$STAFF_A']::uuid[])")
select string_agg(staff_member_id::text, ',') from public.staff_in_stores where store_id = '$STORE_A';
SQL
check "an invitation links a member to their own account again, never to another" role:supabase_auth_admin \
  "ok,42501" <<SQL
$(attempt "perform public.link_invited_account('$STAFF_CLERK_A', '$CLERK_A')")
$(attempt "perform public.link_invited_account('$STAFF_CLERK_A', '$NEWCOMER')")
SQL
check "a new member is added through the staff save only by a manager" "$CLERK_A" "42501" <<SQL
$(attempt "perform public.save_staff_with_stores('{\"company_id\": \"$COMPANY_A\", \"name\": \"Nuovo\"}', '{}')")
SQL

echo "$passed passed, $failed failed"
((failed == 0))
