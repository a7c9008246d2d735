-- Fixtures of the realtime checks: a published table whose rows belong to the user who wrote them, kept in
-- a schema of its own so that no product API exposes it, and one broadcast topic open to anonymous callers.

create schema korvan_test;
grant usage on schema korvan_test to anon, authenticated, service_role;

create table korvan_test.realtime_items (
  id       bigint generated always as identity primary key,
  owner_id uuid not null default auth.uid(),
  label    text not null default '',
  amount   integer,
  tag      text
);
alter table korvan_test.realtime_items enable row level security;
create policy realtime_items_of_owner on korvan_test.realtime_items
  for all to authenticated
  using (owner_id = auth.uid())
  with check (owner_id = auth.uid());
grant select, insert, update, delete on korvan_test.realtime_items to authenticated, service_role;

select realtime.publish('korvan_test.realtime_items');

insert into realtime.broadcast_topics (pattern) values ('korvan-test-open-%');
