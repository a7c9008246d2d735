-- Staff tasks: a to-do that a staff member sets for colleagues, for one store or the whole company, with
-- the people it is assigned to and the reminder rows the backend delivers before its due time.
--
-- A task, its assignments and its reminders are written together by `create_task` and `update_task`, one
-- transaction each, so a failure half-way leaves everything as it was. Who wrote what is always the
-- caller's own staff row: the triggers below overwrite whatever a client sends as author.

-- The caller's staff row in a company, or null when they have none there.
create or replace function public.my_staff_id(p_company uuid) returns uuid
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select m.id from public.staff_members m where m.user_id = auth.uid() and m.company_id = p_company
$$;
revoke execute on function public.my_staff_id(uuid) from public, anon;
grant execute on function public.my_staff_id(uuid) to authenticated, service_role;

create table public.tasks (
  id              uuid primary key default gen_random_uuid(),
  created_at      timestamptz not null default now(),
  updated_at      timestamptz not null default now(),
  company_id      uuid not null
                  constraint tasks_company_id_fkey references public.companies (id) on delete cascade,
  title           text not null default '',
  description     text,
  assigned_to_ids uuid[],
  created_by_id   uuid constraint tasks_created_by_id_fkey
                  references public.staff_members (id) on delete set null,
  updated_by_id   uuid constraint tasks_updated_by_id_fkey
                  references public.staff_members (id) on delete set null,
  due_date        timestamptz,
  status          text not null default 'open'
                  constraint tasks_status_check check (status in ('open', 'in_progress', 'completed')),
  -- Null: a task of the whole company.
  store_id        uuid constraint tasks_store_id_fkey references public.stores (id) on delete cascade
);
select public.restrict_to_company_members('public.tasks');
-- The list reads a company's tasks by due date; the my-tasks card by assignee.
create index tasks_company_due_idx on public.tasks (company_id, due_date, created_at desc);
create index tasks_assigned_to_ids_idx on public.tasks using gin (assigned_to_ids);
create index tasks_store_id_idx on public.tasks (store_id);
create index tasks_created_by_id_idx on public.tasks (created_by_id);
create index tasks_updated_by_id_idx on public.tasks (updated_by_id);

create table public.task_assignments (
  id             uuid primary key default gen_random_uuid(),
  created_at     timestamptz not null default now(),
  task_id        uuid not null constraint task_assignments_task_id_fkey
                 references public.tasks (id) on delete cascade,
  staff_id       uuid not null constraint task_assignments_staff_id_fkey
                 references public.staff_members (id) on delete cascade,
  company_id     uuid not null constraint task_assignments_company_id_fkey
                 references public.companies (id) on delete cascade,
  assigned_by_id uuid constraint task_assignments_assigned_by_id_fkey
                 references public.staff_members (id) on delete set null,
  constraint task_assignments_task_id_staff_id_key unique (task_id, staff_id)
);
select public.restrict_to_company_members('public.task_assignments');
create index task_assignments_staff_id_idx on public.task_assignments (staff_id);
create index task_assignments_assigned_by_id_idx on public.task_assignments (assigned_by_id);

create table public.task_reminders (
  id             uuid primary key default gen_random_uuid(),
  created_at     timestamptz not null default now(),
  company_id     uuid not null constraint task_reminders_company_id_fkey
                 references public.companies (id) on delete cascade,
  task_id        uuid not null constraint task_reminders_task_id_fkey
                 references public.tasks (id) on delete cascade,
  staff_id       uuid not null constraint task_reminders_staff_id_fkey
                 references public.staff_members (id) on delete cascade,
  minutes_before integer not null
                 constraint task_reminders_minutes_before_check check (minutes_before >= 0),
  channel        text not null constraint task_reminders_channel_check check (channel in ('push', 'email')),
  trigger_at     timestamptz not null,
  -- Forced reminders are set from outside the program; the program neither shows nor removes them.
  is_forced      boolean not null default false,
  is_sent        boolean not null default false
);
create index task_reminders_company_id_idx on public.task_reminders (company_id);
create index task_reminders_task_staff_idx on public.task_reminders (task_id, staff_id);
create index task_reminders_staff_id_idx on public.task_reminders (staff_id);
-- The delivery looks for what is due and not yet sent.
create index task_reminders_due_idx on public.task_reminders (trigger_at) where not is_sent;

-- Members of the company see its reminders; a member writes only their own, never a forced one. A
-- colleague's reminders are made by the backend inside the task calls, from the colleague's own rules.
alter table public.task_reminders enable row level security;
create policy task_reminders_read on public.task_reminders
  for select to authenticated
  using (company_id = any (array(select public.my_company_ids())));
create policy task_reminders_own on public.task_reminders
  for all to authenticated
  using (company_id = any (array(select public.my_company_ids()))
         and staff_id = any (array(select public.my_staff_ids())) and not is_forced)
  with check (company_id = any (array(select public.my_company_ids()))
              and staff_id = public.my_staff_id(company_id) and not is_forced
              and exists (select 1 from public.tasks t where t.id = task_id and t.company_id = task_reminders.company_id));
revoke all on public.tasks, public.task_assignments, public.task_reminders from anon;
-- Whether a reminder went out is the delivery's to say.
revoke update on public.task_reminders from authenticated;
grant update (minutes_before, channel, trigger_at) on public.task_reminders to authenticated;

-- Authors come from the caller. A signed-in caller's new task is theirs, a status change is signed by
-- them, and a task never moves to another company nor changes its author. The platform itself (no
-- caller) writes as it says.
create function public.stamp_task_authors() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  if auth.uid() is null then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.created_by_id := public.my_staff_id(new.company_id);
    new.updated_by_id := null;
  else
    new.company_id := old.company_id;
    new.created_by_id := old.created_by_id;
    new.created_at := old.created_at;
    if new.updated_by_id is distinct from old.updated_by_id or new.status is distinct from old.status then
      new.updated_by_id := public.my_staff_id(new.company_id);
    end if;
  end if;
  return new;
end
$$;
create trigger tasks_stamp_authors before insert or update on public.tasks
  for each row execute function public.stamp_task_authors();

-- An assignment belongs to its task's company, names a staff member of that company and is made by the
-- caller.
create function public.check_task_assignment() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  new.company_id := (select t.company_id from public.tasks t where t.id = new.task_id);
  if not exists (select 1 from public.staff_members m where m.id = new.staff_id and m.company_id = new.company_id) then
    raise sqlstate '23503' using message = 'Membro dello staff non trovato in questa azienda.';
  end if;
  if auth.uid() is not null then
    new.assigned_by_id := public.my_staff_id(new.company_id);
  end if;
  return new;
end
$$;
create trigger task_assignments_check before insert or update on public.task_assignments
  for each row execute function public.check_task_assignment();

-- The reminder rows of a task's assignees: for the acting member their own rules (only when they are
-- assigned), for the others their default rules; each only when its trigger is still ahead.
create function public.make_task_reminders(task public.tasks, assignee_ids uuid[], acting uuid, my_rules jsonb,
                                           colleagues uuid[])
returns void
language sql
set search_path = pg_catalog, public
as $$
  insert into public.task_reminders (company_id, task_id, staff_id, minutes_before, channel, trigger_at)
  select task.company_id, task.id, rule.staff_id, rule.minutes_before, rule.channel,
         task.due_date - make_interval(mins => rule.minutes_before)
    from (select a.staff_id, a.position, r.position as rule_position, r.minutes_before, r.channel
            from unnest(assignee_ids) with ordinality as a(staff_id, position)
            cross join lateral (
              select (e ->> 'minutes_before')::integer as minutes_before, e ->> 'channel' as channel, p as position
                from jsonb_array_elements(coalesce(my_rules, '[]')) with ordinality as x(e, p)
               where a.staff_id = acting
              union all
              select d.minutes_before, d.channel, row_number() over (order by d.minutes_before, d.created_at)
                from public.staff_task_reminder_defaults d
               where a.staff_id <> acting and a.staff_id = any (colleagues) and d.staff_id = a.staff_id
                 and d.company_id = task.company_id) r) rule
   where task.due_date is not null
     and task.due_date - make_interval(mins => rule.minutes_before) > now()
   order by rule.position, rule.rule_position
$$;

-- The caller's staff row and company for a task call; refused in Italian when the caller has none.
create function public.task_caller() returns public.staff_members
language plpgsql stable
set search_path = pg_catalog, public
as $$
declare
  me public.staff_members;
begin
  select m.* into me from public.staff_members m where m.user_id = auth.uid();
  if me.id is null then
    raise sqlstate '42501' using message = 'Nessun membro dello staff associato a questo utente.';
  end if;
  return me;
end
$$;

-- The given assignees, refused in Italian unless each is a staff member of the company; duplicates kept
-- once, in their first place.
create function public.task_assignees(company uuid, assignee_ids uuid[]) returns uuid[]
language plpgsql stable
set search_path = pg_catalog, public
as $$
declare
  ids constant uuid[] := array(select a.id from unnest(coalesce(assignee_ids, '{}')) with ordinality as a(id, position)
                                group by a.id order by min(a.position));
begin
  if exists (select 1 from unnest(ids) as a(id)
              where not exists (select 1 from public.staff_members m where m.id = a.id and m.company_id = company)) then
    raise sqlstate '23503' using message = 'Uno dei membri assegnati non appartiene a questa azienda.';
  end if;
  if exists (select 1 from unnest(ids) as a(id) where a.id is null) then
    raise sqlstate '22004' using message = 'Membro assegnato non valido.';
  end if;
  return ids;
end
$$;

-- A task's store must be one of its company's stores.
create function public.check_task_store(company uuid, store uuid) returns void
language plpgsql stable
set search_path = pg_catalog, public
as $$
begin
  if store is not null and not exists (select 1 from public.stores s where s.id = store and s.company_id = company) then
    raise sqlstate '23503' using message = 'Negozio non trovato in questa azienda.';
  end if;
end
$$;

-- Stores a new task of the caller's company with its assignments and reminders, all or nothing. `task`
-- is a tasks row as JSON (title, description, due_date, store_id); the company, the author and the
-- status "open" come from the call. `my_reminders` are the caller's own rules, [{minutes_before, channel}].
-- Runs as its owner: the colleagues' default rules and reminders are theirs, not the caller's to read
-- or write, and are touched only here. Answers the stored task.
create function public.create_task(task jsonb, assignee_ids uuid[] default '{}', my_reminders jsonb default '[]')
returns jsonb
language plpgsql security definer
set search_path = pg_catalog, public
as $$
declare
  me constant public.staff_members := public.task_caller();
  given constant public.tasks := jsonb_populate_record(null::public.tasks, task);
  assignees constant uuid[] := public.task_assignees(me.company_id, assignee_ids);
  saved public.tasks;
begin
  if given.company_id is not null and given.company_id <> me.company_id then
    raise sqlstate '42501' using message = 'Il task appartiene a un''altra azienda.';
  end if;
  perform public.check_task_store(me.company_id, given.store_id);
  insert into public.tasks (company_id, title, description, assigned_to_ids, created_by_id, due_date, status, store_id)
  values (me.company_id, coalesce(given.title, ''), given.description, nullif(assignees, '{}'), me.id,
          given.due_date, 'open', given.store_id)
  returning * into saved;

  insert into public.task_assignments (task_id, staff_id, company_id, assigned_by_id)
  select saved.id, a.id, me.company_id, me.id from unnest(assignees) with ordinality as a(id, position)
   order by a.position;

  perform public.make_task_reminders(saved, assignees, me.id, my_reminders,
                                     array(select a from unnest(assignees) a where a <> me.id));
  return to_jsonb(saved);
end
$$;

-- Stores the changes of a task of the caller's company, all or nothing: title, description, due date,
-- store and assignees. Removed assignees lose their assignment and their unsent reminders of the
-- program's own; added ones get no reminders; the caller's own rules are replaced by `my_reminders`
-- (kept only while they are assigned). A task left without a due date keeps no unsent reminder of the
-- program's own. Status, author and last updater stay as they are. Answers the stored task.
create function public.update_task(task jsonb, assignee_ids uuid[] default '{}', my_reminders jsonb default '[]')
returns jsonb
language plpgsql security definer
set search_path = pg_catalog, public
as $$
declare
  me constant public.staff_members := public.task_caller();
  given constant public.tasks := jsonb_populate_record(null::public.tasks, task);
  assignees constant uuid[] := public.task_assignees(me.company_id, assignee_ids);
  before uuid[];
  saved public.tasks;
begin
  perform public.check_task_store(me.company_id, given.store_id);
  update public.tasks t
     set title = coalesce(given.title, ''), description = given.description, due_date = given.due_date,
         store_id = given.store_id, assigned_to_ids = nullif(assignees, '{}'), updated_at = now()
   where t.id = given.id and t.company_id = me.company_id
  returning * into saved;
  if saved.id is null then
    raise sqlstate 'PT404' using message = 'Task non trovato.';
  end if;

  before := array(select a.staff_id from public.task_assignments a where a.task_id = saved.id);
  delete from public.task_assignments a where a.task_id = saved.id and a.staff_id <> all (assignees);
  delete from public.task_reminders r
   where r.task_id = saved.id and r.staff_id <> all (assignees) and not r.is_forced and not r.is_sent;
  insert into public.task_assignments (task_id, staff_id, company_id, assigned_by_id)
  select saved.id, a.id, me.company_id, me.id from unnest(assignees) with ordinality as a(id, position)
   where a.id <> all (before) order by a.position;

  delete from public.task_reminders r where r.task_id = saved.id and r.staff_id = me.id and not r.is_forced;
  if saved.due_date is null then
    delete from public.task_reminders r where r.task_id = saved.id and not r.is_forced and not r.is_sent;
    return to_jsonb(saved);
  end if;
  perform public.make_task_reminders(saved, assignees, me.id, my_reminders, '{}');
  return to_jsonb(saved);
end
$$;

revoke execute on function public.create_task(jsonb, uuid[], jsonb), public.update_task(jsonb, uuid[], jsonb),
  public.make_task_reminders(public.tasks, uuid[], uuid, jsonb, uuid[]), public.task_caller(),
  public.task_assignees(uuid, uuid[]), public.check_task_store(uuid, uuid)
  from public, anon;
grant execute on function public.create_task(jsonb, uuid[], jsonb), public.update_task(jsonb, uuid[], jsonb)
  to authenticated, service_role;

-- The task list and the my-tasks card follow the company's tasks as they change.
select realtime.publish('public.tasks');
