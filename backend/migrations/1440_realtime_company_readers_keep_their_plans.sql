-- The gateway's question for every change it sends to a company's members, in PL/pgSQL instead of SQL, with
-- the same results, owner and rights.
--
-- As SQL functions that are never inlined (they carry a search path of their own), both parsed and planned
-- their bodies again on every change: about half a millisecond of the database's time on a quiet machine
-- and twice that under load, the largest part of what a change sent to a shop costs the database.
-- PL/pgSQL plans its statements once per connection and keeps them, and the gateway asks on connections it
-- keeps: about a tenth of a millisecond a change.

create or replace function realtime.company_rule_column(target regclass) returns name
language plpgsql stable
set search_path = pg_catalog
as $$
begin
  return (
    with readable as (
      select p.polpermissive, pg_get_expr(p.polqual, p.polrelid) as rule
        from pg_policy p
       where p.polrelid = target
         and p.polcmd in ('r', '*')
         and (p.polroles = '{0}' or 'authenticated'::regrole::oid = any (p.polroles))
    )
    select a.attname
      from pg_class c
      join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
     where c.oid = target
       and c.relrowsecurity
       and (select count(*) from readable) = 1
       and exists (select 1 from readable r
                    where r.polpermissive
                      and r.rule = format('(%I = ANY (ARRAY( SELECT public.my_company_ids() AS my_company_ids)))',
                                          a.attname)));
end
$$;

create or replace function realtime.company_readers(schema_name text, table_name text, row_data jsonb, accounts uuid[])
returns table (company_column name, readers uuid[])
language plpgsql stable security definer
set search_path = pg_catalog
as $$
declare
  rule_column name := realtime.company_rule_column(to_regclass(format('%I.%I', schema_name, table_name)));
  company uuid;
begin
  if rule_column is null then
    return;
  end if;
  company := (row_data ->> rule_column)::uuid;
  company_column := rule_column;
  readers := array(select c.user_id from public.companies c
                    where c.id = company and c.user_id = any (accounts)
                   union
                   select m.user_id from public.staff_members m
                    where m.company_id = company and m.user_id = any (accounts));
  return next;
end
$$;
