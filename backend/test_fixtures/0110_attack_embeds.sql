-- Fixtures of the cross-embed replay: a few parents with many children each. Embedding the children, their
-- parent and its children again, level after level, multiplies the rows of one small request until it
-- outlasts any time-out, while the tables themselves load in a moment.

create table public.attack_test_parents (
  id integer primary key
);
create table public.attack_test_children (
  id        integer primary key,
  parent_id integer not null references public.attack_test_parents (id)
);
create index attack_test_children_parent_id on public.attack_test_children (parent_id);

insert into public.attack_test_parents (id) select generate_series(1, 20);
insert into public.attack_test_children (id, parent_id) select n, 1 + n % 20 from generate_series(1, 4000) n;

alter table public.attack_test_parents enable row level security;
alter table public.attack_test_children enable row level security;
create policy attack_test_parents_read on public.attack_test_parents for select to anon, authenticated using (true);
create policy attack_test_children_read on public.attack_test_children for select to anon, authenticated using (true);
grant select on public.attack_test_parents, public.attack_test_children to anon, authenticated, service_role;
