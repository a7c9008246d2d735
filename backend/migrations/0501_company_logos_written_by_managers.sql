-- The company's logo is part of its settings: members see it, only the owner, an admin or a manager puts a
-- new one in place. A plain member could otherwise overwrite the stored logo at its own path (uploads may
-- replace), changing the picture on every receipt without touching the company row. The other buckets keep
-- the one rule for members.
drop policy objects_of_company_member on storage.objects;
create policy objects_of_company_member on storage.objects
  for all to authenticated
  using (bucket_id in ('documents', 'company_documents')
         and lower((storage.foldername(name))[1]) = any (array(select public.my_company_ids()::text)))
  with check (bucket_id in ('documents', 'company_documents')
              and lower((storage.foldername(name))[1]) = any (array(select public.my_company_ids()::text)));

create policy company_logos_read on storage.objects
  for select to authenticated
  using (bucket_id = 'company_logos'
         and lower((storage.foldername(name))[1]) = any (array(select public.my_company_ids()::text)));
-- Every write, and the reads a write makes, for those who manage the company.
create policy company_logos_managed on storage.objects
  for all to authenticated
  using (bucket_id = 'company_logos'
         and lower((storage.foldername(name))[1]) = any (array(select public.my_company_ids(managed_only => true)::text)))
  with check (bucket_id = 'company_logos'
              and lower((storage.foldername(name))[1])
                  = any (array(select public.my_company_ids(managed_only => true)::text)));
