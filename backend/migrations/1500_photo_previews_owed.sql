-- A photo's preview is made by a queue of bounded size that forgets what it holds when the gateway stops. What a
-- photo is owed is kept here instead, written in the photo's own transaction whenever it is stored anew, and
-- settled once its preview is stored or the content turns out to be no picture: a photo that met a full queue,
-- or a gateway that stopped, gets its preview once the queue has room.
create table storage.previews_owed (
  object_id  uuid primary key references storage.objects (id) on delete cascade,
  owed_since timestamptz not null default now()
);
create index previews_owed_owed_since_idx on storage.previews_owed (owed_since);
revoke all on storage.previews_owed from public, anon, authenticated;
grant select, insert, update, delete on storage.previews_owed to service_role;

-- Writes the debt past the access rules on purpose, and only a trigger can call it: every writer of a photo owes
-- it a preview, whatever its rights.
create function public.photos_owe_previews()
returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
begin
  insert into storage.previews_owed (object_id) values (new.id) on conflict (object_id) do nothing;
  return null;
end
$$;
revoke all on function public.photos_owe_previews() from public, anon, authenticated;

-- The buckets of records' files, whose photos the file grids show small; a preview owes none itself.
create trigger photos_owe_previews
  after insert or update of version on storage.objects
  for each row when (new.bucket_id in ('documents', 'company_documents') and new.name not like '%.preview.jpg')
  execute function public.photos_owe_previews();

-- The photos stored before, which got no preview: those that met a full queue or a stopped gateway.
insert into storage.previews_owed (object_id)
select o.id
  from storage.objects o
 where o.bucket_id in ('documents', 'company_documents')
   and o.name not like '%.preview.jpg'
   and not exists (select 1 from storage.objects p where p.bucket_id = o.bucket_id and p.name = o.name || '.preview.jpg');
