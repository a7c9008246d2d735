-- Fixtures of the conformance run with the official JavaScript client: each user owns their projects and
-- tasks, tasks are published to realtime, and the "conformance" bucket keeps each user's files under a
-- folder named by their id.

create table public.conformance_projects (
  id         bigint generated always as identity primary key,
  owner      uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name       text not null,
  code       text not null unique,
  created_at timestamptz not null default now()
);

create table public.conformance_tasks (
  id         bigint generated always as identity primary key,
  project_id bigint not null references public.conformance_projects (id) on delete cascade,
  owner      uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title      text not null,
  done       boolean not null default false,
  due        date
);

alter table public.conformance_projects enable row level security;
alter table public.conformance_tasks enable row level security;
create policy conformance_projects_own on public.conformance_projects
  for all to authenticated using (owner = auth.uid()) with check (owner = auth.uid());
create policy conformance_tasks_own on public.conformance_tasks
  for all to authenticated using (owner = auth.uid()) with check (owner = auth.uid());
grant select, insert, update, delete on public.conformance_projects, public.conformance_tasks to authenticated;

create function public.conformance_sum(a integer, b integer) returns integer
language sql immutable
as $$ select a + b $$;
grant execute on function public.conformance_sum(integer, integer) to authenticated;

select realtime.publish('public.conformance_tasks');

insert into storage.buckets (id, name, public) values ('conformance', 'conformance', false)
on conflict (id) do nothing;
create policy conformance_objects_own_folder on storage.objects
  for all to authenticated
  using (bucket_id = 'conformance' and (storage.foldername(name))[1] = auth.uid()::text)
  with check (bucket_id = 'conformance' and (storage.foldername(name))[1] = auth.uid()::text);
