-- The check behind every reference written by a tenant (a ticket's customer, a task's store, a document's
-- tickets), with the same results, planned once per connection instead of on every call.
--
-- The check built its query with format() and ran it with EXECUTE, which PL/pgSQL parses and plans anew
-- each time: about fifty microseconds per reference, under the caller's row rules. A write naming five rows
-- paid for five plans. Now each table of the tenants (one with an `id` and a `company_id`) gets a query of
-- its own in the function's body, which PL/pgSQL plans once and keeps. The body is written out from the
-- catalogue here so that it names every such table; a table made later still gets the old query.

do $migration$
declare
  branches text := '';
  target_table name;
begin
  for target_table in
    select c.relname
      from pg_class c
      join pg_namespace n on n.oid = c.relnamespace
     where n.nspname = 'public' and c.relkind in ('r', 'p')
       and exists (select 1 from pg_attribute a
                    where a.attrelid = c.oid and a.attname = 'id' and not a.attisdropped)
       and exists (select 1 from pg_attribute a
                    where a.attrelid = c.oid and a.attname = 'company_id' and not a.attisdropped)
     order by c.relname
  loop
    branches := branches || format(
      E'    when %L::regclass then\n'
      '      return exists (select 1 from public.%I t\n'
      '                      where t.id = is_reachable_row.id\n'
      '                        and (is_reachable_row.company is null or t.company_id = is_reachable_row.company));\n',
      'public.' || quote_ident(target_table), target_table);
  end loop;

  execute format($function$
create or replace function public.is_reachable_row(target regclass, id uuid, company uuid) returns boolean
language plpgsql stable
set search_path = pg_catalog, public
as $body$
declare
  found boolean;
begin
  case target
%s    else
      execute format('select exists (select 1 from %%s t where t.id = $1 and ($2 is null or t.company_id = $2))',
                     target)
        into found using id, company;
      return found;
  end case;
end
$body$
$function$, branches);
end
$migration$;
