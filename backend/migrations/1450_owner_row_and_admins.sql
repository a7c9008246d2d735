-- The company's owner keeps their place: their own staff row is changed or removed by nobody else, so no
-- manager demotes, deactivates or deletes them. Making an admin is for the owner and the admins alone: a
-- manager who could name one would get round "nobody raises their own role" through an account of their
-- choosing. What managers do to the rest of the staff stays as it was.

-- True when the caller owns the company or is an active admin of it.
create function public.is_company_admin(company uuid) returns boolean
language sql stable
set search_path = pg_catalog, public
as $$
  select exists (select 1 from public.companies c where c.id = company and c.user_id = auth.uid())
      or exists (select 1 from public.staff_members m
                  where m.company_id = company and m.user_id = auth.uid() and m.is_active and m.system_role = 'admin')
$$;
revoke execute on function public.is_company_admin(uuid) from public, anon;
grant execute on function public.is_company_admin(uuid) to authenticated, service_role;

-- As before, with two more rules: only the owner or an admin makes an admin, and the owner may give their own
-- row back any role, since owning the company is managing it whatever the row says.
create or replace function public.guard_staff_member_changes() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  rank constant jsonb := '{"user": 0, "manager": 1, "admin": 2}';
  links_other_account boolean;
  makes_admin boolean;
begin
  if current_user <> 'authenticated' then
    return new;
  end if;
  if tg_op = 'INSERT' then
    -- An upsert of a stored member proposes its row with its own account and role first; that is no new link
    -- and no new admin.
    links_other_account := new.user_id is distinct from auth.uid() and new.user_id is not null
      and not exists (select 1 from public.staff_members m where m.id = new.id and m.user_id = new.user_id);
    makes_admin := new.system_role = 'admin'
      and not exists (select 1 from public.staff_members m
                       where m.id = new.id and m.company_id = new.company_id and m.system_role = 'admin');
  else
    if (new.system_role, new.is_active, new.company_id, new.user_id)
         is not distinct from (old.system_role, old.is_active, old.company_id, old.user_id) then
      return new;
    end if;
    if not (public.is_company_manager(old.company_id) and public.is_company_manager(new.company_id)) then
      perform public.refuse('only the owner, an admin or a manager changes role, activation, company or account of a staff member');
    end if;
    if old.user_id = auth.uid() and coalesce((rank ->> new.system_role)::int, 3) > coalesce((rank ->> old.system_role)::int, 0)
       and not exists (select 1 from public.companies c where c.id = old.company_id and c.user_id = auth.uid()) then
      perform public.refuse('nobody raises their own role');
    end if;
    if old.user_id = auth.uid() and old.is_active and not new.is_active then
      perform public.refuse('nobody deactivates themselves');
    end if;
    links_other_account := new.user_id is distinct from old.user_id and new.user_id is distinct from auth.uid()
      and new.user_id is not null;
    makes_admin := new.system_role = 'admin'
      and (old.system_role is distinct from 'admin' or new.company_id is distinct from old.company_id);
  end if;
  if makes_admin and not public.is_company_admin(new.company_id) then
    perform public.refuse('only the owner or an admin makes an admin');
  end if;
  if links_other_account then
    perform public.refuse('a staff member is linked to an account only by that account or by an invitation');
  end if;
  return new;
end
$$;

-- A save that leaves the owner's row as it is (the staff form saving only the stores) changes nothing and
-- passes; the store links themselves stay the managers' to write.
create function public.guard_owner_staff_row() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  if current_user = 'authenticated' and old.user_id is distinct from auth.uid()
     and old.user_id = (select c.user_id from public.companies c where c.id = old.company_id)
     and (tg_op = 'DELETE' or new is distinct from old) then
    perform public.refuse('only the owner changes or removes their own staff row');
  end if;
  if tg_op = 'DELETE' then
    return old;
  end if;
  return new;
end
$$;
revoke execute on function public.guard_owner_staff_row() from public, anon, authenticated, service_role;
create trigger staff_members_guard_owner before update or delete on public.staff_members
  for each row execute function public.guard_owner_staff_row();
