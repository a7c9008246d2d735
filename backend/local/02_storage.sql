-- The file storage service's schema. The gateway's storage module reads buckets and writes objects
-- under the caller's role, so that the policies on storage.objects decide; service_role bypasses them.

create schema if not exists storage authorization supabase_storage_admin;
grant usage on schema storage to anon, authenticated, service_role;

set role supabase_storage_admin;

create table storage.buckets (
  id                 text primary key,
  name               text not null unique,
  owner              uuid,
  owner_id           text,
  public             boolean not null default false,
  file_size_limit    bigint,
  allowed_mime_types text[],
  avif_autodetection boolean not null default false,
  created_at         timestamptz not null default now(),
  updated_at         timestamptz not null default now(),
  type               text not null default 'STANDARD' check (type in ('STANDARD', 'ANALYTICS'))
);

create table storage.objects (
  id               uuid primary key default gen_random_uuid(),
  bucket_id        text not null references storage.buckets (id),
  -- Byte order, so that listings sort the same whatever the database's locale.
  name             text collate "C" not null,
  owner            uuid,
  owner_id         text,
  created_at       timestamptz not null default now(),
  updated_at       timestamptz not null default now(),
  last_accessed_at timestamptz not null default now(),
  metadata         jsonb,
  user_metadata    jsonb,
  version          text,
  path_tokens      text[] generated always as (string_to_array(name, '/')) stored,
  level            integer generated always as (cardinality(string_to_array(name, '/'))) stored,
  constraint objects_bucket_id_name_key unique (bucket_id, name)
);
create index objects_bucket_id_level_idx on storage.objects (bucket_id, level, name collate "C");

alter table storage.objects enable row level security;

-- Helpers for policies: 'a/b/c.pdf' has the folders {a,b}, the file name 'c.pdf' and the
-- extension 'pdf' (empty when the file name has no dot).
create function storage.foldername(name text) returns text[]
language sql immutable strict
as $$
  select (string_to_array(name, '/'))[1:cardinality(string_to_array(name, '/')) - 1]
$$;

create function storage.filename(name text) returns text
language sql immutable strict
as $$
  select (string_to_array(name, '/'))[cardinality(string_to_array(name, '/'))]
$$;

create function storage.extension(name text) returns text
language sql immutable strict
as $$
  select case when storage.filename(name) like '%.%'
              then regexp_replace(storage.filename(name), '^.*\.', '')
              else '' end
$$;

grant select on storage.buckets to anon, authenticated;
grant all on storage.buckets to service_role;
grant select, insert, update, delete on storage.objects to anon, authenticated;
grant all on storage.objects to service_role;
grant execute on function storage.foldername(text), storage.filename(text), storage.extension(text)
  to anon, authenticated, service_role;

reset role;
