-- A store's repair tickets, the transport documents they travel to outside labs under, and their timelines.

-- Created first: a ticket points at the document it was shipped under.
create table public.shipping_documents (
  id                      uuid primary key default gen_random_uuid(),
  created_at              timestamptz not null default now(),
  company_id              uuid not null
                          constraint shipping_documents_company_id_fkey references public.companies (id) on delete cascade,
  -- A list, not a key: the document is printed as it left, whatever happens to the tickets later.
  ticket_ids              uuid[] not null default '{}',
  provider_id             uuid not null
                          constraint shipping_documents_provider_id_fkey references public.providers (id),
  destination_location_id uuid not null
                          constraint shipping_documents_destination_location_id_fkey
                          references public.provider_locations (id),
  doc_number              text not null,
  -- The date printed on the paper, as the desk's clock read it: a wall-clock time without a zone.
  doc_date                timestamp not null,
  package_count           integer not null default 1 check (package_count >= 1),
  weight                  double precision,
  shipping_reason         text not null default 'Riparazione esterna',
  notes                   text,
  constraint shipping_documents_company_id_doc_number_key unique (company_id, doc_number)
);
select public.restrict_to_company_members('public.shipping_documents');
create trigger shipping_documents_provider_in_company before insert or update of provider_id, company_id
  on public.shipping_documents for each row
  execute function public.require_reference_in_company('provider_id', 'public.providers',
                                                       'shipping_documents_provider_id_fkey', 'company_id');
create trigger shipping_documents_location_in_company before insert or update of destination_location_id, company_id
  on public.shipping_documents for each row
  execute function public.require_reference_in_company('destination_location_id', 'public.provider_locations',
                                                       'shipping_documents_destination_location_id_fkey',
                                                       'company_id');

-- The constraint names are the ones the program's selects name to pick each embedded relation
-- (two keys to staff_members and two to models would otherwise be ambiguous).
create table public.tickets (
  id                       uuid primary key default gen_random_uuid(),
  created_at               timestamptz not null default now(),
  company_id               uuid not null
                           constraint tickets_company_id_fkey references public.companies (id) on delete cascade,
  store_id                 uuid constraint tickets_store_id_fkey references public.stores (id) on delete set null,
  customer_id              uuid constraint ticket_customer_id_fkey
                           references public.customers (id) on delete set null,
  -- The device to repair, or the one receiving the data of a transfer.
  target_model_id          uuid constraint ticket_model_id_1_fkey references public.models (id) on delete set null,
  target_sn                text,
  target_password          text,
  -- The device the data of a transfer is copied from.
  source_model_id          uuid constraint ticket_model_id_2_fkey references public.models (id) on delete set null,
  source_sn                text,
  source_password          text,
  customer_price           double precision not null default 0,
  internal_cost            double precision not null default 0,
  closed_at                timestamptz,
  returned_at              timestamptz,
  request                  text not null default '',
  created_by_id            uuid constraint ticket_staff_id_fkey
                           references public.staff_members (id) on delete set null,
  assigned_to_id           uuid constraint ticket_assigned_to_id_fkey
                           references public.staff_members (id) on delete set null,
  warranty_type            text not null default 'no_warranty',
  public_notes             text,
  internal_notes           text,
  reference_id             text,
  alternative_phone_number text,
  contact_preference       text not null default 'whatsapp_primary',
  has_courtesy_device      boolean not null default false,
  ticket_type              text not null default 'repair',
  ticket_status            text not null default 'open',
  estimated_delivery_at    timestamptz,
  ticket_result            text,
  resolution_notes         text,
  included_accessories     text,
  shipping_document_id     uuid constraint tickets_shipping_document_id_fkey
                           references public.shipping_documents (id) on delete set null
);
-- The rule's index on company_id, carrying the order of the dashboard's newest tickets.
create index tickets_company_id_idx on public.tickets (company_id, created_at desc);
create index tickets_store_id_created_at_idx on public.tickets (store_id, created_at desc);
create index tickets_customer_id_idx on public.tickets (customer_id);
create index tickets_shipping_document_id_idx on public.tickets (shipping_document_id)
  where shipping_document_id is not null;
select public.restrict_to_company_members('public.tickets');

create trigger tickets_store_in_company before insert or update of store_id, company_id
  on public.tickets for each row
  execute function public.require_reference_in_company('store_id', 'public.stores',
                                                       'tickets_store_id_fkey', 'company_id');
create trigger tickets_customer_in_company before insert or update of customer_id, company_id
  on public.tickets for each row
  execute function public.require_reference_in_company('customer_id', 'public.customers',
                                                       'ticket_customer_id_fkey', 'company_id');
create trigger tickets_creator_in_company before insert or update of created_by_id, company_id
  on public.tickets for each row
  execute function public.require_reference_in_company('created_by_id', 'public.staff_members',
                                                       'ticket_staff_id_fkey', 'company_id');
create trigger tickets_assignee_in_company before insert or update of assigned_to_id, company_id
  on public.tickets for each row
  execute function public.require_reference_in_company('assigned_to_id', 'public.staff_members',
                                                       'ticket_assigned_to_id_fkey', 'company_id');
create trigger tickets_shipping_document_in_company before insert or update of shipping_document_id, company_id
  on public.tickets for each row
  execute function public.require_reference_in_company('shipping_document_id', 'public.shipping_documents',
                                                       'tickets_shipping_document_id_fkey', 'company_id');

-- The timeline of a ticket (or, later, of an operation): the parent is named by id and kind, not by a key.
create table public.trackings (
  id          uuid primary key default gen_random_uuid(),
  created_at  timestamptz not null default now(),
  company_id  uuid not null
              constraint trackings_company_id_fkey references public.companies (id) on delete cascade,
  -- No staff member means the entry was written by the system.
  staff_id    uuid constraint trackings_staff_id_fkey references public.staff_members (id) on delete set null,
  parent_id   uuid not null,
  parent_type text not null default 'ticket',
  event_type  text not null,
  is_internal boolean not null default true,
  message     text not null
);
create index trackings_parent_id_idx on public.trackings (parent_id, created_at desc);
select public.restrict_to_company_members('public.trackings');
create trigger trackings_staff_in_company before insert or update of staff_id, company_id
  on public.trackings for each row
  execute function public.require_reference_in_company('staff_id', 'public.staff_members',
                                                       'trackings_staff_id_fkey', 'company_id');

revoke all on public.tickets, public.shipping_documents, public.trackings from anon;

-- The attachments' parent keys for tickets and transport documents become real keys, so `attachments(*)`
-- embeds resolve; a file outlives the record it was attached to.
alter table public.attachments
  add constraint attachments_ticket_id_fkey foreign key (ticket_id)
    references public.tickets (id) on delete set null,
  add constraint attachments_shipping_document_id_fkey foreign key (shipping_document_id)
    references public.shipping_documents (id) on delete set null;
create trigger attachments_ticket_in_company before insert or update of ticket_id, company_id
  on public.attachments for each row
  execute function public.require_reference_in_company('ticket_id', 'public.tickets',
                                                       'attachments_ticket_id_fkey', 'company_id');
create trigger attachments_shipping_document_in_company before insert or update of shipping_document_id, company_id
  on public.attachments for each row
  execute function public.require_reference_in_company('shipping_document_id', 'public.shipping_documents',
                                                       'attachments_shipping_document_id_fkey', 'company_id');

-- The ticket list and the dashboard follow other desks' changes live.
select realtime.publish('public.tickets');
