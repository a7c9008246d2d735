-- Post-it notes of a company's staff: each note is its creator's, shared with named colleagues
-- (note_collaborators) or with the whole company. Who may read a note is decided here, by row level
-- security, so a private note stays private also to a program that asks the tables directly and on the
-- realtime feed, which checks every delivery against the subscriber's policies.

-- The caller's own staff row in one company (none when they have none there).
create function public.note_author_id(company uuid) returns uuid
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select m.id from public.staff_members m where m.company_id = company and m.user_id = auth.uid() limit 1
$$;
revoke execute on function public.note_author_id(uuid) from public, anon;
grant execute on function public.note_author_id(uuid) to authenticated, service_role;

create table public.notes (
  id               uuid primary key default gen_random_uuid(),
  created_at       timestamptz not null default now(),
  -- The writer's local wall-clock time, as the program shows it back.
  updated_at       timestamp without time zone,
  company_id       uuid not null constraint notes_company_id_fkey
                     references public.companies (id) on delete cascade,
  created_by       uuid not null constraint notes_created_by_fkey
                     references public.staff_members (id) on delete cascade,
  title            text,
  content          text,
  color            text not null default '#FFF59D'
                     constraint notes_color_check check (color ~ '^#[0-9A-Fa-f]{6}$'),
  is_pinned        boolean not null default false,
  is_shared_all    boolean not null default false,
  -- The staff ids of the note's note_collaborators rows, kept by their trigger; never written by callers.
  collaborator_ids uuid[] not null default '{}'
);
create index notes_company_id_idx on public.notes (company_id, is_pinned desc, updated_at desc);
create index notes_collaborator_ids_idx on public.notes using gin (collaborator_ids);

create trigger notes_creator_in_company before insert or update of created_by, company_id
  on public.notes for each row
  execute function public.require_reference_in_company('created_by', 'public.staff_members',
                                                       'notes_created_by_fkey', 'company_id');

create table public.note_collaborators (
  id         uuid primary key default gen_random_uuid(),
  created_at timestamptz not null default now(),
  -- The order the collaborators were chosen in, which collaborator_ids keeps.
  position   bigint generated always as identity,
  note_id    uuid not null constraint note_collaborators_note_id_fkey
               references public.notes (id) on delete cascade,
  staff_id   uuid not null constraint note_collaborators_staff_id_fkey
               references public.staff_members (id) on delete cascade,
  company_id uuid not null constraint note_collaborators_company_id_fkey
               references public.companies (id) on delete cascade,
  constraint note_collaborators_note_id_staff_id_key unique (note_id, staff_id)
);
create index note_collaborators_staff_id_idx on public.note_collaborators (staff_id);
create index note_collaborators_company_id_idx on public.note_collaborators (company_id);

create trigger note_collaborators_staff_in_company before insert or update
  on public.note_collaborators for each row
  execute function public.require_reference_in_company('staff_id', 'public.staff_members',
                                                       'note_collaborators_staff_id_fkey', 'company_id');

-- A collaborator row names its note's company: a row pointing another company's staff at a note is
-- refused like a missing note.
create function public.note_collaborator_in_note_company() returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
begin
  if not exists (select 1 from public.notes n where n.id = new.note_id and n.company_id = new.company_id) then
    raise foreign_key_violation using message = 'note_collaborators_note_id_fkey',
      detail = format('Key (note_id)=(%s) is not present in table "notes".', new.note_id);
  end if;
  return new;
end
$$;
create trigger note_collaborators_note_in_company before insert or update
  on public.note_collaborators for each row execute function public.note_collaborator_in_note_company();

-- collaborator_ids follows the rows, whoever wrote them; as the owner, since callers may not write it.
create function public.note_collaborator_ids_follow() returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
declare
  touched uuid;
begin
  for touched in select distinct t.note_id from changed t loop
    update public.notes n
       set collaborator_ids = array(select c.staff_id from public.note_collaborators c
                                     where c.note_id = touched order by c.position)
     where n.id = touched;
  end loop;
  return null;
end
$$;
create trigger note_collaborators_ids_after_insert after insert on public.note_collaborators
  referencing new table as changed for each statement execute function public.note_collaborator_ids_follow();
create trigger note_collaborators_ids_after_delete after delete on public.note_collaborators
  referencing old table as changed for each statement execute function public.note_collaborator_ids_follow();

-- The visibility rule: the creator, the collaborators, or everybody in the company when shared with all.
alter table public.notes enable row level security;
create policy notes_visible on public.notes
  for select to authenticated
  using (company_id = any (array(select public.my_company_ids()))
         and (is_shared_all
              or created_by = any (array(select public.my_staff_ids()))
              or collaborator_ids && array(select public.my_staff_ids())));
-- A new note is written by its own creator.
create policy notes_created_by_author on public.notes
  for insert to authenticated
  with check (company_id = any (array(select public.my_company_ids()))
              and created_by = any (array(select public.my_staff_ids())));
-- Whoever sees a note may change or remove it; its creator and company stay (no column grant).
create policy notes_changed_by_reader on public.notes
  for update to authenticated
  using (company_id = any (array(select public.my_company_ids()))
         and (is_shared_all
              or created_by = any (array(select public.my_staff_ids()))
              or collaborator_ids && array(select public.my_staff_ids())))
  with check (company_id = any (array(select public.my_company_ids())));
create policy notes_removed_by_reader on public.notes
  for delete to authenticated
  using (company_id = any (array(select public.my_company_ids()))
         and (is_shared_all
              or created_by = any (array(select public.my_staff_ids()))
              or collaborator_ids && array(select public.my_staff_ids())));
revoke all on public.notes from anon;
revoke insert, update on public.notes from authenticated;
grant insert (id, company_id, created_by, title, content, color, is_pinned, is_shared_all, updated_at)
  on public.notes to authenticated;
grant update (title, content, color, is_pinned, is_shared_all, updated_at) on public.notes to authenticated;

-- Collaborator rows go with their note: seen and written by whoever sees the note.
alter table public.note_collaborators enable row level security;
create policy note_collaborators_of_visible_note on public.note_collaborators
  for all to authenticated
  using (company_id = any (array(select public.my_company_ids()))
         and exists (select 1 from public.notes n where n.id = note_id))
  with check (company_id = any (array(select public.my_company_ids()))
              and exists (select 1 from public.notes n where n.id = note_id));
revoke all on public.note_collaborators from anon;
revoke update on public.note_collaborators from authenticated;

-- A note and its collaborators in one call: a new note (no id) gets the caller as its creator; a stored
-- one keeps creator and company. A shared-with-all note keeps no collaborator rows. When a collaborator
-- cannot be linked nothing of the call is kept. Collaborators already linked keep their place in the list.
create function public.save_note(note jsonb, collaborator_ids uuid[] default '{}')
returns setof public.notes
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  company   uuid := (note ->> 'company_id')::uuid;
  saved_id  uuid := (note ->> 'id')::uuid;
  shared    boolean := coalesce((note ->> 'is_shared_all')::boolean, false);
  author    uuid;
  written   public.notes;
  stored    public.notes;
begin
  if saved_id is null then
    author := public.note_author_id(company);
    if author is null then
      raise sqlstate '42501' using message = 'new row violates row-level security policy for table "notes"';
    end if;
    insert into public.notes (company_id, created_by, title, content, color, is_pinned, is_shared_all, updated_at)
    values (company, author, note ->> 'title', note ->> 'content', coalesce(note ->> 'color', '#FFF59D'),
            coalesce((note ->> 'is_pinned')::boolean, false), shared, (note ->> 'updated_at')::timestamp)
    returning * into written;
    saved_id := written.id;
  else
    update public.notes n
       set title = note ->> 'title', content = note ->> 'content',
           color = coalesce(note ->> 'color', '#FFF59D'),
           is_pinned = coalesce((note ->> 'is_pinned')::boolean, false), is_shared_all = shared,
           updated_at = (note ->> 'updated_at')::timestamp
     where n.id = saved_id
    returning * into written;
    if not found then
      raise sqlstate 'PT404' using message = format('note %s not found', saved_id);
    end if;
    company := written.company_id;
  end if;

  -- New links first, then the dropped ones: a collaborator saving a note stays able to reach it until
  -- the end of the call, even when the call removes them.
  if not shared and coalesce(cardinality(collaborator_ids), 0) > 0 then
    begin
      insert into public.note_collaborators (note_id, staff_id, company_id)
      select saved_id, wanted.staff_id, company
        from unnest(collaborator_ids) with ordinality as wanted (staff_id, place)
       order by wanted.place
      on conflict (note_id, staff_id) do nothing;
    exception when others then
      raise exception using message = 'Impossibile aggiungere i collaboratori alla nota.', detail = sqlerrm;
    end;
  end if;
  delete from public.note_collaborators c
   where c.note_id = saved_id and (shared or not (c.staff_id = any (coalesce(collaborator_ids, '{}'))));

  select * into stored from public.notes n where n.id = saved_id;
  if not found then
    -- The caller just took themselves off a private note: answer what they wrote, they see no more.
    stored := written;
    stored.collaborator_ids := case when shared then '{}' else coalesce(collaborator_ids, '{}') end;
  end if;
  return next stored;
end
$$;
revoke execute on function public.save_note(jsonb, uuid[]) from public, anon;
grant execute on function public.save_note(jsonb, uuid[]) to authenticated, service_role;

select realtime.publish('public.notes');

-- The realtime feed never tells a member about a note they cannot see, so a note that turns private or
-- is deleted sends them nothing. Every change of a company's notes therefore also touches the company's
-- one row here, readable by all its members and carrying no note content: a board that follows it
-- reloads and drops what it may no longer show.
create table public.note_board_changes (
  company_id uuid primary key constraint note_board_changes_company_id_fkey
               references public.companies (id) on delete cascade,
  changed_at timestamptz not null default clock_timestamp()
);
alter table public.note_board_changes enable row level security;
create policy note_board_changes_of_member on public.note_board_changes
  for select to authenticated
  using (company_id = any (array(select public.my_company_ids())));
revoke all on public.note_board_changes from anon;
revoke insert, update, delete on public.note_board_changes from authenticated;

create function public.note_board_touch() returns trigger
language plpgsql security definer
set search_path = pg_catalog, public
as $$
begin
  insert into public.note_board_changes as b (company_id)
  select distinct t.company_id from changed t
  on conflict (company_id) do update set changed_at = clock_timestamp();
  return null;
end
$$;
create trigger notes_board_after_insert after insert on public.notes
  referencing new table as changed for each statement execute function public.note_board_touch();
create trigger notes_board_after_update after update on public.notes
  referencing new table as changed for each statement execute function public.note_board_touch();
create trigger notes_board_after_delete after delete on public.notes
  referencing old table as changed for each statement execute function public.note_board_touch();

select realtime.publish('public.note_board_changes');
