-- The project's storage buckets and who reaches their objects. Every object path starts with the id of
-- the company it belongs to ("<company id>/..."), so one rule serves all three buckets: a signed-in user
-- reads and writes the objects under the folders of the companies they own or work for. Company logos
-- are public: anyone may read them (the app shows them by their public link).

insert into storage.buckets (id, name, public) values
  ('documents', 'documents', false),
  ('company_documents', 'company_documents', false),
  ('company_logos', 'company_logos', true)
on conflict (id) do nothing;

-- The first folder is checked to be a uuid before the cast, so that a stray path is refused rather than
-- failing the whole statement; CASE keeps that order of evaluation.
create policy objects_of_company_member on storage.objects
  for all to authenticated
  using (bucket_id in ('documents', 'company_documents', 'company_logos')
         and case when (storage.foldername(name))[1] ~* '^[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$'
                  then public.is_company_member(((storage.foldername(name))[1])::uuid)
                  else false end)
  with check (bucket_id in ('documents', 'company_documents', 'company_logos')
              and case when (storage.foldername(name))[1] ~* '^[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$'
                       then public.is_company_member(((storage.foldername(name))[1])::uuid)
                       else false end);

create policy objects_company_logos_public_read on storage.objects
  for select to anon, authenticated
  using (bucket_id = 'company_logos');
