-- Names sort as a shop reads them, whatever their case and accents: "ancona", "Milano", "roma", "Zcliente 0001".
-- The database's own order is byte by byte (C.UTF-8, here as on a hosted project), which puts every capital
-- before every small letter, so that a name the program stores in lower case sorts after every capitalised one.
-- The name columns the lists are ordered by take the root ICU collation instead. It stays deterministic (two
-- names are equal only when their texts are), so lookups and comparisons by name keep their meaning; the indexes
-- that carry a name are built again in the new order, so that a company's list read by name still walks its
-- index. An upgrade of the ICU library that changes this order wants those indexes rebuilt (PostgreSQL warns of
-- the collation's new version).
--
-- A column named in a trigger's UPDATE OF list cannot change under the trigger: the two triggers of the brands
-- are made again around the change, as they were.

drop trigger brands_normalize_name on public.brands;
drop trigger brands_rename_models on public.brands;

alter table public.brands alter column name type text collate "und-x-icu";
alter table public.models alter column name type text collate "und-x-icu";
alter table public.customers alter column name type text collate "und-x-icu";
alter table public.stores alter column name type text collate "und-x-icu";
alter table public.staff_members alter column name type text collate "und-x-icu";
alter table public.providers alter column name type text collate "und-x-icu";

create trigger brands_normalize_name before insert or update of name on public.brands
  for each row execute function public.normalize_brand_name();
create trigger brands_rename_models after update of name on public.brands
  for each row when (new.name is distinct from old.name)
  execute function public.rename_brand_models();
