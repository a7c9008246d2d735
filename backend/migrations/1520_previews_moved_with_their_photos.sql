-- A photo moved to another key takes its preview along (the storage service moves both rows in one transaction): the
-- rows of the photo's old key stop naming the preview that left, and those of its new key take it, as they do when a
-- preview is deleted or stored.
create or replace function public.attachments_name_preview()
returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
begin
  if tg_op in ('DELETE', 'UPDATE') and old.name like '%.preview.jpg' then
    update public.attachments a
       set thumbnail_path = null
     where a.storage_path = left(old.name, -length('.preview.jpg'))
       and old.bucket_id = case when a.shipping_document_id is null then 'documents' else 'company_documents' end
       and a.thumbnail_path = old.name;
  end if;
  if tg_op in ('INSERT', 'UPDATE') and new.name like '%.preview.jpg' then
    update public.attachments a
       set thumbnail_path = new.name
     where a.storage_path = left(new.name, -length('.preview.jpg'))
       and new.bucket_id = case when a.shipping_document_id is null then 'documents' else 'company_documents' end
       and a.thumbnail_path is distinct from new.name;
  end if;
  return null;
end
$$;

create trigger attachments_move_preview
  after update of bucket_id, name on storage.objects
  for each row when ((old.name like '%.preview.jpg' or new.name like '%.preview.jpg')
                     and (old.bucket_id, old.name) is distinct from (new.bucket_id, new.name))
  execute function public.attachments_name_preview();
