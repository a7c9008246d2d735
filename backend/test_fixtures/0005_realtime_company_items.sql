-- A published table whose rows belong to a company, under the same rule as every company table: each
-- subscriber must hear of its own company's rows only, however many companies follow the table at once.

create table korvan_test.realtime_company_items (
  id         bigint generated always as identity primary key,
  company_id uuid not null references public.companies (id) on delete cascade,
  label      text not null default ''
);
select public.restrict_to_company_members('korvan_test.realtime_company_items');
grant select, insert, update, delete on korvan_test.realtime_company_items to authenticated, service_role;

select realtime.publish('korvan_test.realtime_company_items');
