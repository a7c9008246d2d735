-- The tenant and its shared records: companies, their stores, staff and providers, and the links
-- of staff and providers to stores. Every row belongs to one company, and a signed-in user reaches
-- only the rows of the company they own or work for.

create table public.companies (
  id                uuid primary key default gen_random_uuid(),
  created_at        timestamptz not null default now(),
  user_id           uuid not null constraint companies_user_id_fkey references auth.users (id),
  name              text not null default '',
  address           text not null default '',
  zip_code          text not null default '',
  city              text not null default '',
  province          text not null default '',
  vat_id            text not null default '',
  fiscal_code       text not null default '',
  sdi               text not null default '',
  phone             text,
  email             text,
  logo_url          text,
  ticket_disclaimer text,
  label_format      text not null default 'none',
  label_width       double precision,
  label_height      double precision,
  is_label_vertical boolean not null default false
);
create index companies_user_id_idx on public.companies (user_id);

create table public.stores (
  id                  uuid primary key default gen_random_uuid(),
  created_at          timestamptz not null default now(),
  company_id          uuid not null
                      constraint stores_company_id_fkey references public.companies (id) on delete cascade,
  name                text not null,
  is_active           boolean not null default true,
  address             text not null,
  zip_code            text not null default '',
  city                text not null default '',
  province            text not null default '',
  default_provider_id uuid
);
create index stores_company_id_idx on public.stores (company_id);

create table public.staff_members (
  id                 uuid primary key default gen_random_uuid(),
  created_at         timestamptz not null default now(),
  company_id         uuid not null
                     constraint staff_members_company_id_fkey references public.companies (id) on delete cascade,
  user_id            uuid constraint staff_members_user_id_fkey references auth.users (id) on delete set null,
  name               text not null default '',
  email              text,
  phone_number       text,
  job_title          text,
  system_role        text not null default 'user',
  is_active          boolean not null default true,
  has_joined         boolean not null default false,
  -- Kept by the trigger on staff_in_stores below; clients read it and never write it.
  assigned_store_ids uuid[] not null default '{}'
);
create index staff_members_company_id_idx on public.staff_members (company_id);
create index staff_members_user_id_idx on public.staff_members (user_id);

create table public.staff_in_stores (
  id              uuid primary key default gen_random_uuid(),
  created_at      timestamptz not null default now(),
  staff_member_id uuid not null
                  constraint staff_in_stores_staff_member_id_fkey references public.staff_members (id) on delete cascade,
  store_id        uuid not null
                  constraint staff_in_stores_store_id_fkey references public.stores (id) on delete cascade,
  constraint staff_in_stores_staff_member_id_store_id_key unique (staff_member_id, store_id)
);
create index staff_in_stores_store_id_idx on public.staff_in_stores (store_id);

create table public.providers (
  id             uuid primary key default gen_random_uuid(),
  created_at     timestamptz not null default now(),
  company_id     uuid not null
                 constraint providers_company_id_fkey references public.companies (id) on delete cascade,
  name           text not null,
  is_active      boolean not null default true,
  color_hex      text,
  business_name  text,
  vat_number     text,
  fiscal_code    text,
  sdi_code       text,
  email_pec      text,
  legal_address  text,
  legal_city     text,
  legal_zip      text,
  legal_province text,
  roles          text[] not null default '{}'
);
create index providers_company_id_idx on public.providers (company_id);

alter table public.stores
  add constraint stores_default_provider_id_fkey
  foreign key (default_provider_id) references public.providers (id) on delete set null;

create table public.provider_locations (
  id             uuid primary key default gen_random_uuid(),
  created_at     timestamptz not null default now(),
  provider_id    uuid not null
                 constraint provider_locations_provider_id_fkey references public.providers (id) on delete cascade,
  company_id     uuid not null
                 constraint provider_locations_company_id_fkey references public.companies (id) on delete cascade,
  name           text not null,
  address        text not null,
  city           text not null default '',
  zip_code       text not null default '',
  province       text not null default '',
  contact_person text,
  is_main        boolean not null default false
);
create index provider_locations_provider_id_idx on public.provider_locations (provider_id);

create table public.providers_in_stores (
  id          uuid primary key default gen_random_uuid(),
  created_at  timestamptz not null default now(),
  provider_id uuid not null
              constraint providers_in_stores_provider_id_fkey references public.providers (id) on delete cascade,
  store_id    uuid not null
              constraint providers_in_stores_store_id_fkey references public.stores (id) on delete cascade,
  constraint providers_in_stores_provider_id_store_id_key unique (provider_id, store_id)
);
create index providers_in_stores_store_id_idx on public.providers_in_stores (store_id);

-- The one access rule of the project: the caller owns the company or has a staff row in it.
-- It runs as its owner so that the look-ups it makes are not themselves filtered by the
-- policies that call it.
create function public.is_company_member(company uuid) returns boolean
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select exists (select 1 from public.companies c
                 where c.id = company and c.user_id = auth.uid())
      or exists (select 1 from public.staff_members m
                 where m.company_id = company and m.user_id = auth.uid())
$$;
revoke execute on function public.is_company_member(uuid) from public, anon;
grant execute on function public.is_company_member(uuid) to authenticated, service_role;

-- A new company is checked against its own row as well: the rule's look-up cannot see a row
-- that the same statement is inserting, and the insert returns that row to its owner.
create policy companies_of_member on public.companies
  for all to authenticated
  using (user_id = auth.uid() or public.is_company_member(id))
  with check (user_id = auth.uid() or public.is_company_member(id));

-- The rule of every table that carries its company: one line per table, here and in later migrations.
create function public.restrict_to_company_members(target regclass, company_column name default 'company_id')
returns void
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  execute format('alter table %s enable row level security', target);
  execute format('create policy %I on %s for all to authenticated '
                 'using (public.is_company_member(%I)) with check (public.is_company_member(%I))',
                 (select c.relname from pg_class c where c.oid = target) || '_of_member',
                 target, company_column, company_column);
end
$$;
revoke execute on function public.restrict_to_company_members(regclass, name) from public;

select public.restrict_to_company_members('public.stores');
select public.restrict_to_company_members('public.staff_members');
select public.restrict_to_company_members('public.providers');
select public.restrict_to_company_members('public.provider_locations');

-- A link is the store's company's; when written, its other end must be of a company of the caller too.
create policy staff_in_stores_of_member on public.staff_in_stores
  for all to authenticated
  using (public.is_company_member((select s.company_id from public.stores s where s.id = store_id)))
  with check (public.is_company_member((select s.company_id from public.stores s where s.id = store_id))
              and public.is_company_member((select m.company_id from public.staff_members m
                                            where m.id = staff_member_id)));

create policy providers_in_stores_of_member on public.providers_in_stores
  for all to authenticated
  using (public.is_company_member((select s.company_id from public.stores s where s.id = store_id)))
  with check (public.is_company_member((select s.company_id from public.stores s where s.id = store_id))
              and public.is_company_member((select p.company_id from public.providers p
                                            where p.id = provider_id)));

alter table public.companies enable row level security;
alter table public.staff_in_stores enable row level security;
alter table public.providers_in_stores enable row level security;

-- Nobody signed out works on these tables.
revoke all on public.companies, public.stores, public.staff_members, public.staff_in_stores,
              public.providers, public.provider_locations, public.providers_in_stores
  from anon;

-- staff_members.assigned_store_ids mirrors the member's links, oldest first, so that a member row
-- read alone still tells its stores.
create function public.refresh_assigned_store_ids() returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
declare
  member uuid;
begin
  foreach member in array array_remove(array[
      case when tg_op <> 'INSERT' then old.staff_member_id end,
      case when tg_op <> 'DELETE' then new.staff_member_id end], null)
  loop
    update public.staff_members m
       set assigned_store_ids = coalesce((select array_agg(l.store_id order by l.created_at, l.store_id)
                                            from public.staff_in_stores l
                                           where l.staff_member_id = member), '{}')
     where m.id = member;
  end loop;
  return null;
end
$$;
revoke execute on function public.refresh_assigned_store_ids() from public, anon, authenticated;

create trigger staff_in_stores_refresh_assigned_store_ids
  after insert or update or delete on public.staff_in_stores
  for each row execute function public.refresh_assigned_store_ids();
