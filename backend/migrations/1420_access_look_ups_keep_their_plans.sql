-- The look-ups behind every access rule, in PL/pgSQL instead of SQL, with the same results.
--
-- A SQL function that is not inlined (these never are: they run as their owner, with a search path of
-- their own) parses and plans its body again in every statement that calls it. That took about a hundred
-- microseconds of every read, three quarters of the database's time for one row by its id. PL/pgSQL
-- plans its statements once per connection and keeps them. Owner, rights, volatility and the planner's
-- row estimate stay as they were.

create or replace function public.my_company_ids(managed_only boolean default false) returns setof uuid
language plpgsql stable security definer rows 2
set search_path = pg_catalog, public
as $$
begin
  return query
    select c.id from public.companies c where c.user_id = auth.uid()
    union
    select m.company_id from public.staff_members m
     where m.user_id = auth.uid()
       and (not managed_only or (m.is_active and m.system_role in ('admin', 'manager')));
end
$$;

create or replace function public.my_staff_ids() returns setof uuid
language plpgsql stable security definer rows 2
set search_path = pg_catalog, public
as $$
begin
  return query select m.id from public.staff_members m where m.user_id = auth.uid();
end
$$;

create or replace function public.my_staff_id(p_company uuid) returns uuid
language plpgsql stable security definer
set search_path = pg_catalog, public
as $$
begin
  return (select m.id from public.staff_members m where m.user_id = auth.uid() and m.company_id = p_company);
end
$$;
