-- Access rules that the planner evaluates once per query, and the rights of the roles inside a company.
--
-- A row is reachable when its company is one of the caller's: `company_id = any (array(select ...))`
-- runs the membership look-up once, as an init-plan, and lets an index on company_id pick the rows,
-- where a function called per row scanned the memberships again for every row of every tenant.
-- The company itself and the columns that say who someone is in it (role, activation, company, account)
-- change only by the company's owner or an active admin or manager of it.

-- The caller's user id: the gateway sets the `sub` claim as its own setting once per request, so the
-- claims document is parsed only when a caller set nothing else.
create or replace function auth.uid() returns uuid
language sql stable
as $$
  select nullif(coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                         nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub'), '')::uuid
$$;

-- The caller's companies: those they own and those they have a staff row in; with `managed_only`, those
-- whose record and staff they manage: owned, or where they are an active admin or manager. The look-up
-- runs as its owner, since the tables it reads are themselves filtered by these rules. A caller has one
-- or two companies (the planner is told so). Written as `company_id in (select ...)` in a policy, the
-- same look-up becomes a hashed filter over a scan of the whole table instead of an index search.
create function public.my_company_ids(managed_only boolean default false) returns setof uuid
language sql stable security definer rows 2
set search_path = pg_catalog, public
as $$
  select c.id from public.companies c where c.user_id = auth.uid()
  union
  select m.company_id from public.staff_members m
   where m.user_id = auth.uid() and (not managed_only or (m.is_active and m.system_role in ('admin', 'manager')))
$$;
revoke execute on function public.my_company_ids(boolean) from public, anon;
grant execute on function public.my_company_ids(boolean) to authenticated, service_role;

-- True when the caller owns the company or has a staff row in it (for policies and for the gateway,
-- e.g. before it lets a caller join a company's channel).
create or replace function public.is_company_member(company uuid) returns boolean
language sql stable security invoker
as $$
  select company = any (array(select public.my_company_ids()))
$$;

-- True when the caller owns the company or is an active admin or manager of it.
create function public.is_company_manager(company uuid) returns boolean
language sql stable
as $$
  select company = any (array(select public.my_company_ids(managed_only => true)))
$$;
revoke execute on function public.is_company_manager(uuid) from public, anon;
grant execute on function public.is_company_manager(uuid) to authenticated, service_role;

-- Who may invite colleagues, and where: the caller's own company (the one of their staff row, else the
-- one they own) when they manage it; none otherwise.
create function public.staff_invite_company() returns uuid
language sql stable
set search_path = pg_catalog, public
as $$
  select home.id
    from (select coalesce((select m.company_id from public.staff_members m where m.user_id = auth.uid()),
                          (select c.id from public.companies c where c.user_id = auth.uid())) as id) home
   where public.is_company_manager(home.id)
$$;
revoke execute on function public.staff_invite_company() from public, anon;
grant execute on function public.staff_invite_company() to authenticated, service_role;

-- The rule of every table that carries its company, one line per table: members read and write its rows.
create or replace function public.restrict_to_company_members(target regclass, company_column name default 'company_id')
returns void
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  table_name constant name := (select c.relname from pg_class c where c.oid = target);
  policy_name constant name := table_name || '_of_member';
begin
  execute format('alter table %s enable row level security', target);
  execute format('create index if not exists %I on %s (%I)', table_name || '_' || company_column || '_idx',
                 target, company_column);
  execute format('drop policy if exists %I on %s', policy_name, target);
  execute format('create policy %I on %s for all to authenticated '
                 'using (%I = any (array(select public.my_company_ids()))) '
                 'with check (%I = any (array(select public.my_company_ids())))',
                 policy_name, target, company_column, company_column);
end
$$;
revoke execute on function public.restrict_to_company_members(regclass, name) from public;

-- Rewritten in the new form; the call also gives provider_locations the index on company_id it lacked.
select public.restrict_to_company_members('public.stores');
select public.restrict_to_company_members('public.providers');
select public.restrict_to_company_members('public.provider_locations');
create index stores_default_provider_id_idx on public.stores (default_provider_id);

-- One company per owner, one staff row per account: the session finds a user's company and staff
-- member by them.
drop index public.companies_user_id_idx;
create unique index companies_user_id_key on public.companies (user_id);
drop index public.staff_members_user_id_idx;
create unique index staff_members_user_id_key on public.staff_members (user_id);
alter table public.staff_members
  add constraint staff_members_system_role_check check (system_role in ('admin', 'manager', 'user')) not valid;

-- Companies: members read their company; only its owner creates it; the owner, an admin or a manager
-- updates it (a plain member's update is refused, not silently skipped); nobody deletes it over the API.
drop policy companies_of_member on public.companies;
create policy companies_read on public.companies
  for select to authenticated
  -- The owner's own clause lets an insert return the row it has just written.
  using (user_id = (select auth.uid()) or id = any (array(select public.my_company_ids())));
create policy companies_create on public.companies
  for insert to authenticated
  with check (user_id = (select auth.uid()));
create policy companies_update on public.companies
  for update to authenticated
  using (id = any (array(select public.my_company_ids())))
  with check (id = any (array(select public.my_company_ids(managed_only => true))));
revoke delete, truncate on public.companies from anon, authenticated;

-- Staff: members read their colleagues and update the plain fields; managers add and remove members.
drop policy staff_members_of_member on public.staff_members;
create policy staff_members_read on public.staff_members
  for select to authenticated
  using (company_id = any (array(select public.my_company_ids())));
create policy staff_members_create on public.staff_members
  for insert to authenticated
  with check (company_id = any (array(select public.my_company_ids(managed_only => true))));
create policy staff_members_update on public.staff_members
  for update to authenticated
  using (company_id = any (array(select public.my_company_ids())))
  with check (company_id = any (array(select public.my_company_ids())));
create policy staff_members_delete on public.staff_members
  for delete to authenticated
  using (company_id = any (array(select public.my_company_ids(managed_only => true))));

-- Links: reachable through their store, which the store's own rule (the one-company look-up, once per
-- query) must let the caller see; the trigger below keeps their other end in the store's company. A link
-- carries no company of its own, and its reads always come filtered by member or by store, so the check is
-- one primary-key probe per link read. An array of the caller's store ids instead would be matched
-- against the (member, store) index once per store for every member listed.
drop policy staff_in_stores_of_member on public.staff_in_stores;
create policy staff_in_stores_of_member on public.staff_in_stores
  for all to authenticated
  using (exists (select 1 from public.stores s where s.id = store_id))
  with check (exists (select 1 from public.stores s where s.id = store_id));
drop policy providers_in_stores_of_member on public.providers_in_stores;
create policy providers_in_stores_of_member on public.providers_in_stores
  for all to authenticated
  using (exists (select 1 from public.stores s where s.id = store_id))
  with check (exists (select 1 from public.stores s where s.id = store_id));

-- Storage objects live under their company's folder (a uuid read in either case, as before).
drop policy objects_of_company_member on storage.objects;
create policy objects_of_company_member on storage.objects
  for all to authenticated
  using (bucket_id in ('documents', 'company_documents', 'company_logos')
         and lower((storage.foldername(name))[1]) = any (array(select public.my_company_ids()::text)))
  with check (bucket_id in ('documents', 'company_documents', 'company_logos')
              and lower((storage.foldername(name))[1]) = any (array(select public.my_company_ids()::text)));

-- The guards below apply to the API's signed-in role; the service role and the platform's own roles
-- (and functions running as their owner) are trusted.
create function public.refuse(message text) returns void
language plpgsql
as $$
begin
  raise insufficient_privilege using message = message;
end
$$;

create function public.guard_company_changes() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  if current_user = 'authenticated' and new.user_id is distinct from old.user_id then
    perform public.refuse('the owner of a company cannot be changed');
  end if;
  return new;
end
$$;
create trigger companies_guard before update on public.companies
  for each row execute function public.guard_company_changes();

-- Role, activation, company and account of a staff member are the managers' to change, and nobody
-- raises their own role or deactivates themselves. An account is linked to a member only by the caller
-- themselves (the owner's first row) or by the invitation, which runs as the platform.
create function public.guard_staff_member_changes() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  rank constant jsonb := '{"user": 0, "manager": 1, "admin": 2}';
  links_other_account boolean;
begin
  if current_user <> 'authenticated' then
    return new;
  end if;
  if tg_op = 'INSERT' then
    -- An upsert of a stored member proposes its row with its own account first; that is no new link.
    links_other_account := new.user_id is distinct from auth.uid() and new.user_id is not null
      and not exists (select 1 from public.staff_members m where m.id = new.id and m.user_id = new.user_id);
  else
    if (new.system_role, new.is_active, new.company_id, new.user_id)
         is not distinct from (old.system_role, old.is_active, old.company_id, old.user_id) then
      return new;
    end if;
    if not (public.is_company_manager(old.company_id) and public.is_company_manager(new.company_id)) then
      perform public.refuse('only the owner, an admin or a manager changes role, activation, company or account of a staff member');
    end if;
    if old.user_id = auth.uid() and coalesce((rank ->> new.system_role)::int, 3) > coalesce((rank ->> old.system_role)::int, 0) then
      perform public.refuse('nobody raises their own role');
    end if;
    if old.user_id = auth.uid() and old.is_active and not new.is_active then
      perform public.refuse('nobody deactivates themselves');
    end if;
    links_other_account := new.user_id is distinct from old.user_id and new.user_id is distinct from auth.uid()
      and new.user_id is not null;
  end if;
  if links_other_account then
    perform public.refuse('a staff member is linked to an account only by that account or by an invitation');
  end if;
  return new;
end
$$;
create trigger staff_members_guard before insert or update on public.staff_members
  for each row execute function public.guard_staff_member_changes();

-- A reference into another company answers exactly like a reference to nothing: the look-ups run under
-- the caller's own rules, so a row they cannot see does not exist for them, and the error is the
-- foreign key's own.
create function public.refuse_missing_reference(source_table name, constraint_name name, column_name name,
                                                value uuid, target_table name) returns void
language plpgsql
as $$
begin
  raise foreign_key_violation using
    message = format('insert or update on table "%s" violates foreign key constraint "%s"', source_table, constraint_name),
    detail = format('Key (%s)=(%s) is not present in table "%s".', column_name, value, target_table),
    constraint = constraint_name, table = source_table, column = column_name;
end
$$;

-- True when the row `id` of `target` is visible to the caller and, when a company is given, of that company.
create function public.is_reachable_row(target regclass, id uuid, company uuid) returns boolean
language plpgsql stable
set search_path = pg_catalog, public
as $$
declare
  found boolean;
begin
  execute format('select exists (select 1 from %s t where t.id = $1 and ($2 is null or t.company_id = $2))', target)
    into found using id, company;
  return found;
end
$$;

-- Arguments: the referencing column, the referenced table, the foreign key's name, and either the
-- row's company column or 'store_id' for a link whose company is that of its store.
create function public.require_reference_in_company() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  row_data constant jsonb := to_jsonb(new);
  reference constant uuid := (row_data ->> tg_argv[0])::uuid;
  target constant regclass := tg_argv[1]::regclass;
  company uuid;
begin
  if reference is null or current_user <> 'authenticated' then
    return new;
  end if;
  if tg_argv[3] = 'store_id' then
    company := (select s.company_id from public.stores s where s.id = (row_data ->> 'store_id')::uuid);
    if company is null then
      perform public.refuse_missing_reference(tg_table_name, tg_table_name || '_store_id_fkey', 'store_id',
                                              (row_data ->> 'store_id')::uuid, 'stores');
    end if;
  else
    company := (row_data ->> tg_argv[3])::uuid;
  end if;
  if not public.is_reachable_row(target, reference, company) then
    perform public.refuse_missing_reference(tg_table_name, tg_argv[2], tg_argv[0], reference,
                                            (select c.relname from pg_class c where c.oid = target));
  end if;
  return new;
end
$$;

create trigger stores_default_provider_in_company before insert or update of default_provider_id, company_id
  on public.stores for each row
  execute function public.require_reference_in_company('default_provider_id', 'public.providers',
                                                       'stores_default_provider_id_fkey', 'company_id');
create trigger provider_locations_provider_in_company before insert or update of provider_id, company_id
  on public.provider_locations for each row
  execute function public.require_reference_in_company('provider_id', 'public.providers',
                                                       'provider_locations_provider_id_fkey', 'company_id');
create trigger staff_in_stores_member_in_company before insert or update
  on public.staff_in_stores for each row
  execute function public.require_reference_in_company('staff_member_id', 'public.staff_members',
                                                       'staff_in_stores_staff_member_id_fkey', 'store_id');
create trigger providers_in_stores_provider_in_company before insert or update
  on public.providers_in_stores for each row
  execute function public.require_reference_in_company('provider_id', 'public.providers',
                                                       'providers_in_stores_provider_id_fkey', 'store_id');

-- The invitation, run by the gateway as the platform's auth role: is an account already someone else's
-- (a member or the owner of another company), and the link of an invited account to its member.
create function public.belongs_to_other_company(account uuid, company uuid) returns boolean
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select exists (select 1 from public.staff_members m where m.user_id = account and m.company_id <> company)
      or exists (select 1 from public.companies c where c.user_id = account and c.id <> company)
$$;

create function public.link_invited_account(member uuid, account uuid) returns void
language sql security definer
set search_path = pg_catalog, public
as $$
  update public.staff_members set user_id = account where id = member
$$;

revoke execute on function public.belongs_to_other_company(uuid, uuid), public.link_invited_account(uuid, uuid)
  from public, anon, authenticated, service_role;
grant execute on function public.belongs_to_other_company(uuid, uuid), public.link_invited_account(uuid, uuid)
  to supabase_auth_admin;
revoke execute on function public.refuse(text), public.refuse_missing_reference(name, name, name, uuid, name),
  public.is_reachable_row(regclass, uuid, uuid) from anon;
