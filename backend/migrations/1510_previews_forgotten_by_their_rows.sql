-- A preview deleted (its photo deleted, or overwritten by a file that is no picture) is no longer named by the rows
-- of its photo: the function that names a preview stored in those rows takes it out of them when it goes.
create or replace function public.attachments_name_preview()
returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
declare
  preview storage.objects := case when tg_op = 'DELETE' then old else new end;
  named text := case when tg_op = 'DELETE' then null else preview.name end;
begin
  update public.attachments a
     set thumbnail_path = named
   where a.storage_path = left(preview.name, -length('.preview.jpg'))
     and preview.bucket_id = case when a.shipping_document_id is null then 'documents' else 'company_documents' end
     and a.thumbnail_path is distinct from named
     and (tg_op = 'INSERT' or a.thumbnail_path = preview.name);
  return null;
end
$$;

create trigger attachments_forget_preview
  after delete on storage.objects
  for each row when (old.name like '%.preview.jpg')
  execute function public.attachments_name_preview();
