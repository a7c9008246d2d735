-- The product catalogue (brands of a company, models of a brand) and the saves of the master data that
-- replace a set of links: each runs as one call, so a failure half-way leaves every link as it was.

create extension if not exists pg_trgm with schema extensions;

-- Names are kept trimmed and in lower case, whoever writes them, so that lists sort alike and a typed
-- brand matches a stored one.
create function public.normalized_name(name text) returns text
language sql immutable
as $$
  select lower(btrim(coalesce(name, ''), E' \t\r\n'))
$$;

create table public.brands (
  id         uuid primary key default gen_random_uuid(),
  created_at timestamptz not null default now(),
  company_id uuid not null
             constraint brands_company_id_fkey references public.companies (id) on delete cascade,
  name       text not null,
  is_active  boolean not null default true
);
-- The rule's index on company_id, carrying the name the brand lists are ordered by.
create index brands_company_id_idx on public.brands (company_id, name);
select public.restrict_to_company_members('public.brands');

create table public.models (
  id              uuid primary key default gen_random_uuid(),
  created_at      timestamptz not null default now(),
  brand_id        uuid not null
                  constraint models_brand_id_fkey references public.brands (id) on delete cascade,
  name            text not null,
  -- "<brand> <model>", kept by the triggers below; clients read it and never write it.
  name_with_brand text not null default '',
  is_active       boolean not null default true
);
create index models_brand_id_idx on public.models (brand_id, name);
create index models_name_with_brand_trgm_idx on public.models using gin (name_with_brand extensions.gin_trgm_ops);

-- A model has no company of its own: it is the company's whose brand it belongs to. The caller's brands
-- are looked up once per query (under the brands' own rule), and the index on brand_id picks their
-- models; the model lists of the catalogue carry no filter, so a probe per row would visit every
-- tenant's models.
alter table public.models enable row level security;
create policy models_of_member on public.models
  for all to authenticated
  using (brand_id = any (array(select b.id from public.brands b)))
  with check (brand_id = any (array(select b.id from public.brands b)));

revoke all on public.brands, public.models from anon;

create trigger models_brand_in_company before insert or update of brand_id
  on public.models for each row
  execute function public.require_reference_in_company('brand_id', 'public.brands', 'models_brand_id_fkey');

create function public.normalize_brand_name() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  new.name := public.normalized_name(new.name);
  return new;
end
$$;
create trigger brands_normalize_name before insert or update of name on public.brands
  for each row execute function public.normalize_brand_name();

create function public.compose_model_name() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  new.name := public.normalized_name(new.name);
  new.name_with_brand := btrim(concat_ws(' ', (select b.name from public.brands b where b.id = new.brand_id), new.name));
  return new;
end
$$;
create trigger models_compose_name before insert or update on public.models
  for each row execute function public.compose_model_name();

-- A renamed brand renames its models; the models' own trigger composes the new name.
create function public.rename_brand_models() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  update public.models m set name_with_brand = '' where m.brand_id = new.id;
  return null;
end
$$;
create trigger brands_rename_models after update of name on public.brands
  for each row when (new.name is distinct from old.name)
  execute function public.rename_brand_models();

-- At most one main location per provider; the location saves clear the others' flag first.
create unique index provider_locations_one_main_key on public.provider_locations (provider_id) where is_main;
create index providers_company_id_name_idx on public.providers (company_id, name);

-- Replaces the providers of a store with the given ones, in one transaction. Links already there stay as
-- they are; a provider that the caller cannot see, or a store of another company, refuses the whole call.
create function public.sync_store_providers(store_id uuid, provider_ids uuid[]) returns void
language plpgsql
set search_path = pg_catalog, public
as $$
#variable_conflict use_variable
begin
  if not exists (select 1 from public.stores s where s.id = store_id) then
    perform public.refuse_missing_reference('providers_in_stores', 'providers_in_stores_store_id_fkey', 'store_id',
                                            store_id, 'stores');
  end if;
  delete from public.providers_in_stores l
   where l.store_id = store_id and l.provider_id <> all (coalesce(provider_ids, '{}'));
  insert into public.providers_in_stores (store_id, provider_id)
  select store_id, p.id
    from unnest(coalesce(provider_ids, '{}')) with ordinality as p(id, position)
   order by p.position
  on conflict on constraint providers_in_stores_provider_id_store_id_key do nothing;
end
$$;

-- A stored row the caller can see, by the id in a JSON object; none for a new row (no id). An id the
-- caller cannot see is refused like a missing row, with the state the REST gateway answers as 404.
create function public.stored_row_id(target regclass, row_data jsonb, what text) returns uuid
language plpgsql stable
set search_path = pg_catalog, public
as $$
declare
  wanted constant uuid := nullif(btrim(coalesce(row_data ->> 'id', '')), '')::uuid;
begin
  if wanted is not null and not public.is_reachable_row(target, wanted, null) then
    raise sqlstate 'PT404' using message = format('%s %s not found', what, wanted);
  end if;
  return wanted;
end
$$;

-- Saves a provider (a providers row as JSON; a new one without id), the stores it is offered in and its
-- locations (provider_locations rows as JSON, in the form's order; a stored one keeps its id), in one
-- transaction: the stored locations left out of the list are deleted, and at most one location is the
-- main one. A stored provider keeps its company. Answers the stored provider with its locations under
-- `provider_locations`, in the given order.
create function public.save_provider(provider jsonb, store_ids uuid[] default '{}', locations jsonb default '[]')
returns jsonb
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  given constant public.providers := jsonb_populate_record(null::public.providers, provider);
  stored_id constant uuid := public.stored_row_id('public.providers', provider, 'provider');
  saved public.providers;
  kept uuid[];
  location jsonb;
begin
  if stored_id is null then
    insert into public.providers (company_id, name, is_active, color_hex, business_name, vat_number, fiscal_code,
                                  sdi_code, email_pec, legal_address, legal_city, legal_zip, legal_province, roles)
    values (given.company_id, given.name, coalesce(given.is_active, true), given.color_hex, given.business_name,
            given.vat_number, given.fiscal_code, given.sdi_code, given.email_pec, given.legal_address, given.legal_city,
            given.legal_zip, given.legal_province, coalesce(given.roles, '{}'))
    returning * into saved;
  else
    update public.providers p
       set name = given.name, is_active = coalesce(given.is_active, true), color_hex = given.color_hex,
           business_name = given.business_name, vat_number = given.vat_number, fiscal_code = given.fiscal_code,
           sdi_code = given.sdi_code, email_pec = given.email_pec, legal_address = given.legal_address,
           legal_city = given.legal_city, legal_zip = given.legal_zip, legal_province = given.legal_province,
           roles = coalesce(given.roles, '{}')
     where p.id = stored_id
    returning * into saved;
  end if;

  delete from public.providers_in_stores l where l.provider_id = saved.id and l.store_id <> all (coalesce(store_ids, '{}'));
  insert into public.providers_in_stores (provider_id, store_id)
  select saved.id, s.id from unnest(coalesce(store_ids, '{}')) with ordinality as s(id, position) order by s.position
  on conflict on constraint providers_in_stores_provider_id_store_id_key do nothing;

  -- The main flag is cleared first, so that the unique index sees only the form's final choice.
  kept := array(select nullif(btrim(coalesce(l ->> 'id', '')), '')::uuid
                  from jsonb_array_elements(coalesce(locations, '[]')) l);
  update public.provider_locations l set is_main = false where l.provider_id = saved.id and l.is_main;
  delete from public.provider_locations l where l.provider_id = saved.id and l.id <> all (array_remove(kept, null));
  for location in select l from jsonb_array_elements(coalesce(locations, '[]')) l loop
    perform public.save_provider_location(saved, location);
  end loop;

  return to_jsonb(saved) || jsonb_build_object('provider_locations', coalesce(
    (select jsonb_agg(to_jsonb(l) order by array_position(kept, l.id), l.created_at)
       from public.provider_locations l where l.provider_id = saved.id), '[]'));
end
$$;

-- One location of a provider being saved: inserted, or updated when it carries the id of one of that
-- provider's stored locations (another provider's location is not taken over).
create function public.save_provider_location(owner public.providers, location jsonb) returns uuid
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  given constant public.provider_locations := jsonb_populate_record(null::public.provider_locations, location);
  saved uuid;
begin
  if given.id is null then
    insert into public.provider_locations (provider_id, company_id, name, address, city, zip_code, province,
                                           contact_person, is_main)
    values (owner.id, owner.company_id, given.name, given.address, coalesce(given.city, ''),
            coalesce(given.zip_code, ''), coalesce(given.province, ''), given.contact_person,
            coalesce(given.is_main, false))
    returning id into saved;
  else
    update public.provider_locations l
       set name = given.name, address = given.address, city = coalesce(given.city, ''),
           zip_code = coalesce(given.zip_code, ''), province = coalesce(given.province, ''),
           contact_person = given.contact_person, is_main = coalesce(given.is_main, false)
     where l.id = given.id and l.provider_id = owner.id
    returning id into saved;
    if saved is null then
      raise sqlstate 'PT404' using message = format('location %s not found', given.id);
    end if;
  end if;
  return saved;
end
$$;

-- Saves a staff member (a staff_members row as JSON; a new one without id) and replaces the stores they
-- work in with the given ones, in one transaction, under the staff rules (who changes role, activation
-- and account). A stored member keeps their company and account. Answers the stored member with their
-- links under `store_assignments`, each with its store under `stores`, as the staff register reads them.
create function public.save_staff_with_stores(member jsonb, store_ids uuid[] default '{}') returns jsonb
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  given constant public.staff_members := jsonb_populate_record(null::public.staff_members, member);
  stored_id constant uuid := public.stored_row_id('public.staff_members', member, 'staff member');
  saved public.staff_members;
begin
  if stored_id is null then
    insert into public.staff_members (company_id, user_id, name, email, phone_number, job_title, system_role,
                                      is_active, has_joined)
    values (given.company_id, given.user_id, coalesce(given.name, ''), given.email, given.phone_number,
            given.job_title, coalesce(given.system_role, 'user'), coalesce(given.is_active, true),
            coalesce(given.has_joined, false))
    returning * into saved;
  else
    update public.staff_members m
       set name = coalesce(given.name, m.name), email = coalesce(given.email, m.email),
           phone_number = given.phone_number, job_title = given.job_title,
           system_role = coalesce(given.system_role, m.system_role), is_active = coalesce(given.is_active, m.is_active),
           has_joined = coalesce(given.has_joined, m.has_joined)
     where m.id = stored_id
    returning * into saved;
  end if;

  delete from public.staff_in_stores l
   where l.staff_member_id = saved.id and l.store_id <> all (coalesce(store_ids, '{}'));
  insert into public.staff_in_stores (staff_member_id, store_id)
  select saved.id, s.id from unnest(coalesce(store_ids, '{}')) with ordinality as s(id, position) order by s.position
  on conflict on constraint staff_in_stores_staff_member_id_store_id_key do nothing;

  return (select to_jsonb(m) || jsonb_build_object('store_assignments', coalesce(
            (select jsonb_agg(jsonb_build_object('store_id', l.store_id, 'stores', to_jsonb(s))
                              order by l.created_at, l.store_id)
               from public.staff_in_stores l join public.stores s on s.id = l.store_id
              where l.staff_member_id = m.id), '[]'))
            from public.staff_members m where m.id = saved.id);
end
$$;

revoke execute on function public.sync_store_providers(uuid, uuid[]), public.save_provider(jsonb, uuid[], jsonb),
  public.save_staff_with_stores(jsonb, uuid[]), public.save_provider_location(public.providers, jsonb),
  public.stored_row_id(regclass, jsonb, text)
  from public, anon;
