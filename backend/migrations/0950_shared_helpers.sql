-- One body each for work that two procedures did alike: the link lists of a store (its providers, its
-- staff) are replaced by one helper, and a task is saved by one helper, whether it is new or changed,
-- which brings its assignments and reminders in line with its assignees. The procedures keep their
-- signatures, answers and errors.

-- Replaces the links of a store in `link_table` (`<link_table>.store_id` plus `linked_column`) with the
-- given ids, in the given order. Links already there stay as they are (their dates too); a store the
-- caller cannot see is refused like a missing one, and a linked row the caller cannot see by the link
-- table's own rules. Only the two link tables are accepted, since signed-in callers reach it; their
-- names are quoted as identifiers and the ids are bound values.
create function public.replace_store_links(link_table name, linked_column name, store_id uuid, linked_ids uuid[])
returns void
language plpgsql
set search_path = pg_catalog, public
as $$
#variable_conflict use_variable
begin
  if (link_table, linked_column) not in (('providers_in_stores', 'provider_id'),
                                         ('staff_in_stores', 'staff_member_id')) then
    raise sqlstate '22023' using message = format('%s is not a link table of stores', link_table);
  end if;
  if not exists (select 1 from public.stores s where s.id = store_id) then
    perform public.refuse_missing_reference(link_table, format('%s_store_id_fkey', link_table), 'store_id',
                                            store_id, 'stores');
  end if;
  execute format('delete from public.%I l where l.store_id = $1 and l.%I <> all ($2)', link_table, linked_column)
    using store_id, coalesce(linked_ids, '{}');
  execute format('insert into public.%I (%I, store_id) select l.id, $1'
                 ' from unnest($2) with ordinality as l(id, position) order by l.position'
                 ' on conflict on constraint %I do nothing',
                 link_table, linked_column, format('%s_%s_store_id_key', link_table, linked_column))
    using store_id, coalesce(linked_ids, '{}'::uuid[]);
end
$$;

create or replace function public.sync_store_providers(store_id uuid, provider_ids uuid[]) returns void
language sql
set search_path = pg_catalog, public
as $$
  select public.replace_store_links('providers_in_stores', 'provider_id', store_id, provider_ids)
$$;

create or replace function public.sync_store_staff(store_id uuid, staff_member_ids uuid[]) returns void
language sql
set search_path = pg_catalog, public
as $$
  select public.replace_store_links('staff_in_stores', 'staff_member_id', store_id, staff_member_ids)
$$;

-- Brings a stored task's assignments and reminders in line with `assignees`, acting as the staff row
-- `acting`: removed assignees lose their assignment and their unsent reminders of the program's own,
-- added ones are assigned by `acting` in the given order, the acting member's own rules are replaced by
-- `my_rules`, and `colleagues` (assignees other than `acting`) get reminders from their default rules.
-- A task without a due date keeps no unsent reminder of the program's own.
create function public.align_task_assignees(saved public.tasks, acting uuid, assignees uuid[], my_rules jsonb,
                                            colleagues uuid[])
returns void
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  before constant uuid[] := array(select a.staff_id from public.task_assignments a where a.task_id = saved.id);
begin
  delete from public.task_assignments a where a.task_id = saved.id and a.staff_id <> all (assignees);
  delete from public.task_reminders r
   where r.task_id = saved.id and r.staff_id <> all (assignees) and not r.is_forced and not r.is_sent;
  insert into public.task_assignments (task_id, staff_id, company_id, assigned_by_id)
  select saved.id, a.id, saved.company_id, acting from unnest(assignees) with ordinality as a(id, position)
   where a.id <> all (before) order by a.position;

  delete from public.task_reminders r where r.task_id = saved.id and r.staff_id = acting and not r.is_forced;
  if saved.due_date is null then
    delete from public.task_reminders r where r.task_id = saved.id and not r.is_forced and not r.is_sent;
    return;
  end if;
  perform public.make_task_reminders(saved, assignees, acting, my_rules, colleagues);
end
$$;

-- Stores a task of the caller's company with its assignments and reminders, all or nothing: a new one
-- (`creating`) opens in the caller's company and reminds its colleagues from their own defaults; a stored
-- one keeps its status, author and company, and colleagues added by the change get no reminders. Runs
-- inside the task procedures, as their owner. Answers the stored task.
create function public.save_task(task jsonb, assignee_ids uuid[], my_reminders jsonb, creating boolean)
returns jsonb
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  me constant public.staff_members := public.task_caller();
  given constant public.tasks := jsonb_populate_record(null::public.tasks, task);
  assignees constant uuid[] := public.task_assignees(me.company_id, assignee_ids);
  saved public.tasks;
begin
  if creating and given.company_id is not null and given.company_id <> me.company_id then
    raise sqlstate '42501' using message = 'Il task appartiene a un''altra azienda.';
  end if;
  perform public.check_task_store(me.company_id, given.store_id);
  if creating then
    insert into public.tasks (company_id, title, description, assigned_to_ids, created_by_id, due_date, status,
                              store_id)
    values (me.company_id, coalesce(given.title, ''), given.description, nullif(assignees, '{}'), me.id,
            given.due_date, 'open', given.store_id)
    returning * into saved;
  else
    update public.tasks t
       set title = coalesce(given.title, ''), description = given.description, due_date = given.due_date,
           store_id = given.store_id, assigned_to_ids = nullif(assignees, '{}'), updated_at = now()
     where t.id = given.id and t.company_id = me.company_id
    returning * into saved;
    if saved.id is null then
      raise sqlstate 'PT404' using message = 'Task non trovato.';
    end if;
  end if;

  perform public.align_task_assignees(saved, me.id, assignees, my_reminders,
                                      case when creating then array(select a from unnest(assignees) a
                                                                     where a <> me.id)
                                           else '{}' end);
  return to_jsonb(saved);
end
$$;

-- Both run as their owner: the colleagues' default rules and reminders are theirs, not the caller's to
-- read or write, and are touched only here.
create or replace function public.create_task(task jsonb, assignee_ids uuid[] default '{}',
                                              my_reminders jsonb default '[]')
returns jsonb
language sql security definer
set search_path = pg_catalog, public
as $$
  select public.save_task(task, assignee_ids, my_reminders, true)
$$;

create or replace function public.update_task(task jsonb, assignee_ids uuid[] default '{}',
                                              my_reminders jsonb default '[]')
returns jsonb
language sql security definer
set search_path = pg_catalog, public
as $$
  select public.save_task(task, assignee_ids, my_reminders, false)
$$;

-- The store links' helper runs as the caller of the store procedures; the task helper only inside the
-- task procedures, as their owner.
revoke execute on function public.replace_store_links(name, name, uuid, uuid[]) from public, anon;
revoke execute on function public.align_task_assignees(public.tasks, uuid, uuid[], jsonb, uuid[]),
  public.save_task(jsonb, uuid[], jsonb, boolean)
  from public, anon, authenticated;
