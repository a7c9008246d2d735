-- A change to a company's row reaches every member of the company alike. Where the only rule that lets
-- signed-in callers read a table is the company members' one (`restrict_to_company_members`), the gateway
-- asks once per change which of its signed-in subscribers are members of the row's company, then checks the
-- row once, as one of them, for all of them, instead of once as each subscriber.

-- The company column of a table whose rows signed-in callers may read under the members' rule alone: row
-- level security on, and that rule the one policy that lets them select. None for a table of any other rule
-- (a role-aware one, a second or a restrictive policy), whose rows each subscriber's own check decides.
create function realtime.company_rule_column(target regclass) returns name
language sql stable
set search_path = pg_catalog
as $$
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
                                        a.attname))
$$;

-- Which of the accounts may read the changed row of a table under the members' rule: the row company's owner
-- and those with a staff row in it, which is `my_company_ids` asked the other way round (the two change
-- together). No answer when the table has another rule. Only the gateway's login role calls it: it tells who
-- is a member of which company.
create function realtime.company_readers(schema_name text, table_name text, row_data jsonb, accounts uuid[])
returns table (company_column name, readers uuid[])
language sql stable security definer
set search_path = pg_catalog
as $$
  select rule.company_column,
         array(select c.user_id from public.companies c
                where c.id = (row_data ->> rule.company_column)::uuid and c.user_id = any (accounts)
               union
               select m.user_id from public.staff_members m
                where m.company_id = (row_data ->> rule.company_column)::uuid and m.user_id = any (accounts))
    from realtime.company_rule_column(to_regclass(format('%I.%I', schema_name, table_name))) as rule (company_column)
   where rule.company_column is not null
$$;

grant usage on schema realtime to authenticator;
revoke execute on function realtime.company_rule_column(regclass) from public;
revoke execute on function realtime.company_readers(text, text, jsonb, uuid[]) from public;
grant execute on function realtime.company_readers(text, text, jsonb, uuid[]) to authenticator;
