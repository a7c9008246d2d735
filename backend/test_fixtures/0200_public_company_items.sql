-- A published table of company rows in the exposed schema, under the same rule as every company
-- table: the program's table repository reads, writes and follows it like any feature table.

create table public.test_company_items (
  id         uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  label      text not null default ''
);
select public.restrict_to_company_members('public.test_company_items');
grant select, insert, update, delete on public.test_company_items to authenticated, service_role;

select realtime.publish('public.test_company_items');
