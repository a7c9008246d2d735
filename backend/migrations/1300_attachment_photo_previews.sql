-- The preview of an uploaded photo. The storage service writes it beside the photo, in the same transaction
-- ("<photo path>.preview.jpg": same folder, so the same access rules), and deletes it with the photo; a row that
-- names a photo as its file takes that photo's preview as its own, whether the row is new or now names a rotated
-- copy. A file that is no photo has no preview, so its row has none either.

-- Reads storage past the access rules on purpose, and only a trigger can call it: a row's path lies in its own
-- company's folder (a check of the table), and so does the preview looked up beside it.
create function public.attachments_take_preview()
returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
begin
  if tg_op = 'UPDATE' and new.storage_path is not distinct from old.storage_path then
    return new;
  end if;
  new.thumbnail_path := (
    select o.name
      from storage.objects o
     where o.bucket_id = case when new.shipping_document_id is null then 'documents' else 'company_documents' end
       and o.name = new.storage_path || '.preview.jpg');
  return new;
end
$$;
revoke all on function public.attachments_take_preview() from public;

create trigger attachments_take_preview
  before insert or update of storage_path on public.attachments
  for each row execute function public.attachments_take_preview();
