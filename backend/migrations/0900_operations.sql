-- A shop's sales operations ("pratiche"): a header per sale and its service lines.

create table public.operations (
  id                uuid primary key default gen_random_uuid(),
  created_at        timestamptz not null default now(),
  updated_at        timestamptz not null default now(),
  company_id        uuid not null
                    constraint operations_company_id_fkey references public.companies (id) on delete cascade,
  -- A sale recorded outside any store has none; the store's lists include such rows.
  store_id          uuid constraint operations_store_id_fkey references public.stores (id) on delete set null,
  staff_id          uuid constraint operations_staff_id_fkey references public.staff_members (id) on delete set null,
  customer_id       uuid constraint operations_customer_id_fkey references public.customers (id) on delete set null,
  reference         text not null default '',
  note              text not null default '',
  -- The readers compare these texts: they are part of what the program and the backend share.
  status            text not null default 'draft'
                    check (status in ('success', 'waiting_for_action', 'waiting_for_support', 'failure', 'draft')),
  -- False while the sale is a draft the editor saved by itself.
  show_in_dashboard boolean not null default true,
  is_business       boolean not null default false,
  -- Only searched by the list.
  description       text not null default ''
);
-- The rule's index on company_id, carrying the creation time every list is sorted by.
create index operations_company_id_idx on public.operations (company_id, created_at desc);
create index operations_company_store_created_idx on public.operations (company_id, store_id, created_at);
create index operations_customer_id_idx on public.operations (customer_id);
create index operations_staff_id_idx on public.operations (staff_id);
select public.restrict_to_company_members('public.operations');

create table public.operation_details (
  -- Made by the program when the line is added, so that a line saved twice stays one row.
  id               uuid primary key,
  created_at       timestamptz not null default now(),
  operation_id     uuid not null
                   constraint operation_details_operation_id_fkey references public.operations (id) on delete cascade,
  company_id       uuid not null
                   constraint operation_details_company_id_fkey references public.companies (id) on delete cascade,
  type             text,
  sub_type         text,
  provider_id      uuid constraint operation_details_provider_id_fkey references public.providers (id) on delete set null,
  model_id         uuid constraint operation_details_model_id_fkey references public.models (id) on delete set null,
  description      text,
  -- A contract's expiry is a day on the shop's calendar, not an instant: it is kept as written.
  expiration_date  timestamp,
  last_campaign_id text,
  quantity         integer not null default 1 check (quantity >= 1)
);
create index operation_details_company_id_idx on public.operation_details (company_id);
create index operation_details_operation_id_idx on public.operation_details (operation_id, created_at);
create index operation_details_type_idx on public.operation_details (company_id, type);
create index operation_details_expiration_idx on public.operation_details (company_id, expiration_date)
  where expiration_date is not null;
create index operation_details_provider_id_idx on public.operation_details (provider_id);
create index operation_details_model_id_idx on public.operation_details (model_id);
select public.restrict_to_company_members('public.operation_details');

revoke all on public.operations, public.operation_details from anon;

-- The time stamps are the backend's: a client can neither back-date the creation nor forget the change.
-- The orders' trigger function already does exactly that for any row with both stamps.
create trigger operations_keep_times before insert or update on public.operations
  for each row execute function public.keep_customer_order_times();

-- An operation points only at a store, a staff member and a customer of its own company.
create trigger operations_store_in_company before insert or update of store_id, company_id
  on public.operations for each row
  execute function public.require_reference_in_company('store_id', 'public.stores',
                                                       'operations_store_id_fkey', 'company_id');
create trigger operations_staff_in_company before insert or update of staff_id, company_id
  on public.operations for each row
  execute function public.require_reference_in_company('staff_id', 'public.staff_members',
                                                       'operations_staff_id_fkey', 'company_id');
create trigger operations_customer_in_company before insert or update of customer_id, company_id
  on public.operations for each row
  execute function public.require_reference_in_company('customer_id', 'public.customers',
                                                       'operations_customer_id_fkey', 'company_id');

-- A line belongs to its operation's company and names a provider of that company; another company's
-- operation or provider answers like a missing one.
create trigger operation_details_operation_in_company before insert or update of operation_id, company_id
  on public.operation_details for each row
  execute function public.require_reference_in_company('operation_id', 'public.operations',
                                                       'operation_details_operation_id_fkey', 'company_id');
create trigger operation_details_provider_in_company before insert or update of provider_id, company_id
  on public.operation_details for each row
  execute function public.require_reference_in_company('provider_id', 'public.providers',
                                                       'operation_details_provider_id_fkey', 'company_id');

-- A model has no company column: the caller must see it, and its brand must be the line's company's.
create function public.require_model_in_company() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  if new.model_id is null or current_user <> 'authenticated' then
    return new;
  end if;
  if not exists (select 1 from public.models m join public.brands b on b.id = m.brand_id
                  where m.id = new.model_id and b.company_id = new.company_id) then
    perform public.refuse_missing_reference(tg_table_name, 'operation_details_model_id_fkey', 'model_id',
                                            new.model_id, 'models');
  end if;
  return new;
end
$$;
create trigger operation_details_model_in_company before insert or update of model_id, company_id
  on public.operation_details for each row execute function public.require_model_in_company();

-- The attachments' operation key becomes a real key, so `attachments(*)` embeds resolve; a file outlives
-- the operation it was attached to.
alter table public.attachments
  add constraint attachments_operation_id_fkey foreign key (operation_id)
    references public.operations (id) on delete set null;
create trigger attachments_operation_in_company before insert or update of operation_id, company_id
  on public.attachments for each row
  execute function public.require_reference_in_company('operation_id', 'public.operations',
                                                       'attachments_operation_id_fkey', 'company_id');

-- The customer's phone answers a financing questionnaire without signing in, on a topic named after a
-- random session id: only that exact shape is open, and only to broadcasts (the tables stay closed).
create or replace function realtime.can_broadcast(topic text, is_private boolean) returns boolean
language plpgsql stable
set search_path = pg_catalog
as $$
declare
  uuid_pattern constant text := '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$';
  company text;
begin
  if current_user = 'service_role' then
    return true;
  end if;
  if topic like 'company-%' then
    company := lower(substr(topic, length('company-') + 1));
    if current_user <> 'authenticated' or company !~ uuid_pattern then
      return false;
    end if;
    return coalesce(public.is_company_member(company::uuid), false);
  end if;
  if topic ~ '^financing_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    return true;
  end if;
  if current_user = 'authenticated' and not is_private then
    return true;
  end if;
  return exists (select 1 from realtime.broadcast_topics b where topic like b.pattern);
end
$$;

-- The lists and the dashboard follow other desks' changes live.
select realtime.publish('public.operations');
select realtime.publish('public.operation_details');
