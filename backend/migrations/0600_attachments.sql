-- The files attached to a company's records: one row per stored object, naming the record (or records)
-- it belongs to by one key column per kind of parent. A file copied into a customer's documents keeps its
-- first parent and gains `customer_id`, so one row and one object serve both.
--
-- The parent tables come later; their keys here are plain uuids until each table's own migration adds its
-- foreign key.

create table public.attachments (
  id                   uuid primary key default gen_random_uuid(),
  created_at           timestamptz not null default now(),
  company_id           uuid not null constraint attachments_company_id_fkey
                         references public.companies (id) on delete cascade,
  customer_id          uuid,
  operation_id         uuid,
  ticket_id            uuid,
  shipping_document_id uuid,
  note_id              uuid,
  customer_order_id    uuid,
  name                 text not null,
  extension            text not null default '',
  file_size            bigint not null default 0 check (file_size >= 0),
  storage_path         text,
  -- Filled by the backend's own processing of an uploaded photo, never by the application.
  thumbnail_path       text,
  cropped_storage_path text,
  view_mode            text check (view_mode in ('cropped', 'original')),
  -- Every object of a row lies in its company's folder, so a row never points a member (or the processing
  -- that renews previews) at another company's file.
  constraint attachments_paths_in_company_folder check (
    (storage_path is null or lower(split_part(storage_path, '/', 1)) = company_id::text)
    and (thumbnail_path is null or lower(split_part(thumbnail_path, '/', 1)) = company_id::text)
    and (cropped_storage_path is null or lower(split_part(cropped_storage_path, '/', 1)) = company_id::text))
);

select public.restrict_to_company_members('public.attachments');

-- A parent lists its files by its key, oldest first.
create index attachments_customer_id_idx on public.attachments (customer_id, created_at) where customer_id is not null;
create index attachments_operation_id_idx on public.attachments (operation_id, created_at) where operation_id is not null;
create index attachments_ticket_id_idx on public.attachments (ticket_id, created_at) where ticket_id is not null;
create index attachments_shipping_document_id_idx on public.attachments (shipping_document_id, created_at)
  where shipping_document_id is not null;
create index attachments_note_id_idx on public.attachments (note_id, created_at) where note_id is not null;
create index attachments_customer_order_id_idx on public.attachments (customer_order_id, created_at)
  where customer_order_id is not null;

-- Nobody signed out reads, lists or writes attachments: the phone upload goes through a function that
-- checks its own token and writes as the platform.
revoke all on public.attachments from anon;

-- The preview and the automatic crop are the backend's to write; members write every other column.
revoke insert, update on public.attachments from authenticated;
grant insert (id, company_id, customer_id, operation_id, ticket_id, shipping_document_id, note_id,
              customer_order_id, name, extension, file_size, storage_path, view_mode)
  on public.attachments to authenticated;
grant update (customer_id, operation_id, ticket_id, shipping_document_id, note_id, customer_order_id,
              name, file_size, storage_path, view_mode)
  on public.attachments to authenticated;

-- The desktop sees files sent from a phone as they arrive.
select realtime.publish('public.attachments');

-- The objects of the two private buckets keep the one rule for members of the company named by their
-- first folder ("<company>/<parent kind>/<parent id>/<file>"), which already leaves signed-out callers no
-- read, list or write there.
