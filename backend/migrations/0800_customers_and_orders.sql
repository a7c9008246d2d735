-- A company's customer register and the product orders its stores take at the counter for them.

create table public.customers (
  id                       uuid primary key default gen_random_uuid(),
  created_at               timestamptz not null default now(),
  company_id               uuid not null
                           constraint customers_company_id_fkey references public.companies (id) on delete cascade,
  -- Stored trimmed and in lower case by the program, shown title-cased.
  name                     text not null,
  phone_number             text not null default '',
  alternative_phone_number text not null default '',
  email                    text not null default '',
  note                     text not null default '',
  last_contact_date        timestamptz,
  do_not_disturb           boolean not null default false,
  -- Only active customers are listed; nothing deletes a customer.
  is_active                boolean not null default true,
  is_business              boolean not null default false,
  -- The personal fiscal code or, for a business, the VAT number.
  fiscal_code              text
);
-- The rule's index on company_id, carrying the name the register is ordered by.
create index customers_company_id_idx on public.customers (company_id, name);
select public.restrict_to_company_members('public.customers');

create table public.customer_orders (
  id                       uuid primary key default gen_random_uuid(),
  created_at               timestamptz not null default now(),
  updated_at               timestamptz not null default now(),
  order_date               timestamptz not null default now(),
  company_id               uuid not null
                           constraint customer_orders_company_id_fkey references public.companies (id) on delete cascade,
  store_id                 uuid constraint customer_orders_store_id_fkey references public.stores (id) on delete set null,
  -- The only key to staff_members, so that embedding the creator names one relation.
  created_by_id            uuid constraint customer_orders_created_by_id_fkey
                           references public.staff_members (id) on delete set null,
  customer_id              uuid constraint customer_orders_customer_id_fkey
                           references public.customers (id) on delete set null,
  product_description      text not null default '',
  quantity                 integer not null default 1 check (quantity >= 1),
  notes                    text not null default '',
  price                    double precision not null default 0,
  deposit                  double precision not null default 0,
  -- The cash register's or supplier's article code.
  external_code            text not null default '',
  status                   text not null default 'to_order'
                           check (status in ('to_order', 'ordered', 'arrived', 'delivered', 'cancelled')),
  tags                     text[] not null default '{}',
  contact_preference       text not null default 'whatsapp_primary'
                           check (contact_preference in ('whatsapp_primary', 'whatsapp_alternative', 'call_primary',
                                                         'call_alternative', 'email')),
  alternative_phone_number text,
  customer_notified        boolean not null default false,
  customer_notified_at     timestamptz
);
-- The rule's index on company_id, carrying the order date the lists are sorted by.
create index customer_orders_company_id_idx on public.customer_orders (company_id, order_date desc);
create index customer_orders_customer_id_idx on public.customer_orders (customer_id);
create index customer_orders_store_id_idx on public.customer_orders (store_id);
create index customer_orders_created_by_id_idx on public.customer_orders (created_by_id);
-- Tag filters ask for orders holding any of a set of tags (overlap).
create index customer_orders_tags_idx on public.customer_orders using gin (tags);
select public.restrict_to_company_members('public.customer_orders');

revoke all on public.customers, public.customer_orders from anon;

-- The time stamps are the backend's: a client can neither back-date the creation nor forget the change.
create function public.keep_customer_order_times() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  if tg_op = 'INSERT' then
    new.created_at := now();
  else
    new.created_at := old.created_at;
  end if;
  new.updated_at := now();
  return new;
end
$$;
create trigger customer_orders_keep_times before insert or update on public.customer_orders
  for each row execute function public.keep_customer_order_times();

-- An order points only at a customer, a store and a creator of its own company.
create trigger customer_orders_customer_in_company before insert or update of customer_id, company_id
  on public.customer_orders for each row
  execute function public.require_reference_in_company('customer_id', 'public.customers',
                                                       'customer_orders_customer_id_fkey', 'company_id');
create trigger customer_orders_store_in_company before insert or update of store_id, company_id
  on public.customer_orders for each row
  execute function public.require_reference_in_company('store_id', 'public.stores',
                                                       'customer_orders_store_id_fkey', 'company_id');
create trigger customer_orders_creator_in_company before insert or update of created_by_id, company_id
  on public.customer_orders for each row
  execute function public.require_reference_in_company('created_by_id', 'public.staff_members',
                                                       'customer_orders_created_by_id_fkey', 'company_id');

-- The attachments' parent keys for the two tables become real keys, so `attachments(*)` embeds resolve;
-- a file outlives the record it was attached to.
alter table public.attachments
  add constraint attachments_customer_id_fkey foreign key (customer_id)
    references public.customers (id) on delete set null,
  add constraint attachments_customer_order_id_fkey foreign key (customer_order_id)
    references public.customer_orders (id) on delete set null;
create trigger attachments_customer_in_company before insert or update of customer_id, company_id
  on public.attachments for each row
  execute function public.require_reference_in_company('customer_id', 'public.customers',
                                                       'attachments_customer_id_fkey', 'company_id');
create trigger attachments_customer_order_in_company before insert or update of customer_order_id, company_id
  on public.attachments for each row
  execute function public.require_reference_in_company('customer_order_id', 'public.customer_orders',
                                                       'attachments_customer_order_id_fkey', 'company_id');

-- The lists follow other desks' changes live.
select realtime.publish('public.customers');
select realtime.publish('public.customer_orders');
