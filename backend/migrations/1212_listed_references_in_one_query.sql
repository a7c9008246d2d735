-- A list of ids (a task's assignees, a member's stores) is checked in one query instead of one per id, and
-- the answer is the same for another company's row as for a missing one.

-- Arguments as for require_reference_in_company, for a column holding a list of ids: every id listed must
-- be a row of the referenced table that the caller reaches in the row's company; the first one that is
-- not (a null entry included) answers like a missing row. One query for the whole list, under the caller's
-- own row rules.
create or replace function public.require_listed_references_in_company() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  row_data constant jsonb := to_jsonb(new);
  target constant regclass := tg_argv[1]::regclass;
  listed constant uuid[] := array(select entry.id::uuid from jsonb_array_elements_text(
                                    coalesce(nullif(row_data -> tg_argv[0], 'null'), '[]')) as entry(id));
  refused boolean;
  stranger uuid;
begin
  if current_user <> 'authenticated' then
    return new;
  end if;
  execute format('select true, l.id from unnest($1) with ordinality as l(id, position)'
                 ' where l.id is null or not exists (select 1 from %s t where t.id = l.id and t.company_id = $2)'
                 ' order by l.position limit 1', target)
    into refused, stranger using listed, (row_data ->> tg_argv[3])::uuid;
  if refused then
    perform public.refuse_missing_reference(tg_table_name, tg_argv[2], tg_argv[0], stranger,
                                            (select c.relname from pg_class c where c.oid = target));
  end if;
  return new;
end
$$;
