-- A photo's preview is made once its upload is answered, off the threads that serve requests, so it may be stored
-- after the attachments row that names the photo: that row then takes the preview as it arrives.
--
-- The storage service holds the photo's row locked while it writes the preview; a row that names the photo takes
-- a lock on the same row before it looks for the preview. Whichever comes second sees what the first committed:
-- the row finds the preview, or the preview finds the row.

create or replace function public.attachments_take_preview()
returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
declare
  photo_bucket text := case when new.shipping_document_id is null then 'documents' else 'company_documents' end;
begin
  if tg_op = 'UPDATE' and new.storage_path is not distinct from old.storage_path then
    return new;
  end if;
  perform 1 from storage.objects o where o.bucket_id = photo_bucket and o.name = new.storage_path for share;
  new.thumbnail_path := (
    select o.name
      from storage.objects o
     where o.bucket_id = photo_bucket
       and o.name = new.storage_path || '.preview.jpg');
  return new;
end
$$;

-- Reads and writes the attachments past the access rules on purpose, and only a trigger can call it: a preview
-- lies in its photo's folder, so a row that names the photo is of the company whose folder it is.
create function public.attachments_name_preview()
returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
begin
  update public.attachments a
     set thumbnail_path = new.name
   where a.storage_path = left(new.name, -length('.preview.jpg'))
     and new.bucket_id = case when a.shipping_document_id is null then 'documents' else 'company_documents' end
     and a.thumbnail_path is distinct from new.name;
  return null;
end
$$;
revoke all on function public.attachments_name_preview() from public, anon, authenticated;

create trigger attachments_name_preview
  after insert on storage.objects
  for each row when (new.name like '%.preview.jpg')
  execute function public.attachments_name_preview();

-- Each preview stored looks up the rows that name its photo.
create index attachments_storage_path_idx on public.attachments (storage_path);
