-- Staff rows and their store links are written by the people who manage the company: its owner and its
-- active admins and managers. A colleague reads them and writes one thing only: their own row is marked as
-- joined when their first session loads. The owner's own admin row and its first store link, written at the
-- end of onboarding before the owner has any staff row, need nothing more: owning the company is managing it.
-- An invitation reaches only a member who has not joined, and never moves a member to another account.

-- Every member may try to update a row they see, so that a refused change is an error, not a silent skip;
-- what is stored must be a managed company's row or the caller's own, whose columns the trigger below limits.
drop policy staff_members_update on public.staff_members;
create policy staff_members_update on public.staff_members
  for update to authenticated
  using (company_id in (select public.my_company_ids()))
  with check (company_id in (select public.my_company_ids(managed_only => true)) or user_id = (select auth.uid()));

-- Beside the guard on role, activation, company and account: whoever does not manage the company changes
-- no column of anyone's row but the joined flag of their own, and that only to say they have joined.
create function public.guard_staff_changes_by_colleagues() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
begin
  if current_user = 'authenticated' and not public.is_company_manager(old.company_id)
     and (old.user_id is distinct from auth.uid() or (old.has_joined and not new.has_joined)
          or (to_jsonb(new) - 'has_joined') is distinct from (to_jsonb(old) - 'has_joined')) then
    perform public.refuse('only the owner, an admin or a manager changes a staff member; a member only marks themselves as joined');
  end if;
  return new;
end
$$;
create trigger staff_members_guard_colleagues before update on public.staff_members
  for each row execute function public.guard_staff_changes_by_colleagues();

-- Links: everyone reads those of the stores they see; only a manager of the store's company writes them.
-- The trigger on the table still answers a member or store of another company like a missing one.
drop policy staff_in_stores_of_member on public.staff_in_stores;
create policy staff_in_stores_read on public.staff_in_stores
  for select to authenticated
  using (exists (select 1 from public.stores s where s.id = store_id));
create policy staff_in_stores_create on public.staff_in_stores
  for insert to authenticated
  with check (exists (select 1 from public.stores s
                       where s.id = store_id and s.company_id in (select public.my_company_ids(managed_only => true))));
create policy staff_in_stores_update on public.staff_in_stores
  for update to authenticated
  using (exists (select 1 from public.stores s
                  where s.id = store_id and s.company_id in (select public.my_company_ids(managed_only => true))))
  with check (exists (select 1 from public.stores s
                       where s.id = store_id and s.company_id in (select public.my_company_ids(managed_only => true))));
create policy staff_in_stores_delete on public.staff_in_stores
  for delete to authenticated
  using (exists (select 1 from public.stores s
                  where s.id = store_id and s.company_id in (select public.my_company_ids(managed_only => true))));

-- The store card saves a store's staff together with its providers. A colleague who does not manage the
-- company saves the providers with the staff exactly as they are; any change to the staff is refused
-- aloud, where the link rules alone would skip a removal without a word.
create or replace function public.sync_store_staff(store_id uuid, staff_member_ids uuid[]) returns void
language plpgsql
set search_path = pg_catalog, public
as $$
#variable_conflict use_variable
declare
  company constant uuid := (select s.company_id from public.stores s where s.id = store_id);
begin
  if current_user = 'authenticated' and company is not null and not public.is_company_manager(company) then
    if array(select distinct m.id from unnest(coalesce(staff_member_ids, '{}')) as m(id) order by m.id)
         is distinct from array(select l.staff_member_id from public.staff_in_stores l
                                 where l.store_id = store_id order by l.staff_member_id) then
      perform public.refuse('only the owner, an admin or a manager changes who works in a store');
    end if;
    return;
  end if;
  perform public.replace_store_links('staff_in_stores', 'staff_member_id', store_id, staff_member_ids);
end
$$;

-- The invitation's link of an account to its member: only a member who has not joined yet, and only one
-- with no account or this very account, so that re-inviting never hands someone's row to another address.
create or replace function public.link_invited_account(member uuid, account uuid) returns void
language plpgsql security definer
set search_path = pg_catalog, public
as $$
begin
  update public.staff_members m set user_id = account
   where m.id = member and not m.has_joined and (m.user_id is null or m.user_id = account);
  if not found then
    raise insufficient_privilege using
      message = 'an invitation links an account only to a member who has not joined and has no other account';
  end if;
end
$$;
