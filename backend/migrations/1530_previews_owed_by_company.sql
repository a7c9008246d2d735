-- The previews owed are taken fairly across companies, each company's oldest in turn, so that one company's
-- backlog of photos never holds another's. A debt carries its photo's company, the first folder of its path (a path
-- outside any folder counts as ''), so that the gateway finds the companies owed a preview down one index.
alter table storage.previews_owed add column company text;
update storage.previews_owed w
   set company = coalesce(lower((storage.foldername(o.name))[1]), '')
  from storage.objects o
 where o.id = w.object_id;
alter table storage.previews_owed alter column company set not null;
create index previews_owed_company_idx on storage.previews_owed (company, owed_since, object_id);

create or replace function public.photos_owe_previews()
returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
begin
  insert into storage.previews_owed (object_id, company)
  values (new.id, coalesce(lower((storage.foldername(new.name))[1]), ''))
  on conflict (object_id) do nothing;
  return null;
end
$$;
