-- Each staff member's default reminders for the tasks assigned to them: how many minutes before a task,
-- and whether by a notification in the program ("push") or by e-mail. The task form copies them into a
-- new task's reminders; the backend sends the reminders themselves.

create table public.staff_task_reminder_defaults (
  id             uuid primary key default gen_random_uuid(),
  created_at     timestamptz not null default now(),
  company_id     uuid not null
                 constraint staff_task_reminder_defaults_company_id_fkey
                 references public.companies (id) on delete cascade,
  staff_id       uuid not null
                 constraint staff_task_reminder_defaults_staff_id_fkey
                 references public.staff_members (id) on delete cascade,
  minutes_before integer not null
                 constraint staff_task_reminder_defaults_minutes_before_check check (minutes_before > 0),
  channel        text not null
                 constraint staff_task_reminder_defaults_channel_check check (channel in ('push', 'email')),
  -- A second identical rule is refused with 23505, which the program reads as "already set".
  constraint staff_task_reminder_defaults_rule_key unique (staff_id, minutes_before, channel)
);
create index staff_task_reminder_defaults_company_id_idx on public.staff_task_reminder_defaults (company_id);

-- The caller's own staff rows, one per company they work in; read as their owner, like my_company_ids.
create function public.my_staff_ids() returns setof uuid
language sql stable security definer rows 2
set search_path = pg_catalog, public
as $$
  select m.id from public.staff_members m where m.user_id = auth.uid()
$$;
revoke execute on function public.my_staff_ids() from public, anon;
grant execute on function public.my_staff_ids() to authenticated, service_role;

-- A member reads and writes only their own rules, in a company they belong to: a colleague's reminders
-- are nobody else's business, and a rule naming another company's staff member is never stored.
alter table public.staff_task_reminder_defaults enable row level security;
create policy staff_task_reminder_defaults_own on public.staff_task_reminder_defaults
  for all to authenticated
  using (company_id = any (array(select public.my_company_ids()))
         and staff_id = any (array(select public.my_staff_ids())))
  with check (company_id = any (array(select public.my_company_ids()))
              and staff_id = any (array(select public.my_staff_ids()))
              and exists (select 1 from public.staff_members m
                           where m.id = staff_id and m.company_id = staff_task_reminder_defaults.company_id));
revoke all on public.staff_task_reminder_defaults from anon;
