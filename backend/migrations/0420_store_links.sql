-- The links of one store, saved from the store card as one call: its providers and the staff who work in
-- it. A refused link (a provider or member the caller cannot see, another company's) leaves every link of
-- the store as it was.

-- Replaces the staff of a store with the given members, in one transaction. Links already there stay as
-- they are (their dates too); a store the caller cannot see is refused like a missing one.
create function public.sync_store_staff(store_id uuid, staff_member_ids uuid[]) returns void
language plpgsql
set search_path = pg_catalog, public
as $$
#variable_conflict use_variable
begin
  if not exists (select 1 from public.stores s where s.id = store_id) then
    perform public.refuse_missing_reference('staff_in_stores', 'staff_in_stores_store_id_fkey', 'store_id',
                                            store_id, 'stores');
  end if;
  delete from public.staff_in_stores l
   where l.store_id = store_id and l.staff_member_id <> all (coalesce(staff_member_ids, '{}'));
  insert into public.staff_in_stores (staff_member_id, store_id)
  select m.id, store_id
    from unnest(coalesce(staff_member_ids, '{}')) with ordinality as m(id, position)
   order by m.position
  on conflict on constraint staff_in_stores_staff_member_id_store_id_key do nothing;
end
$$;

-- Both link lists of a store at once. A null list leaves that kind of link untouched.
create function public.sync_store_links(store_id uuid, provider_ids uuid[] default null,
                                        staff_member_ids uuid[] default null) returns void
language plpgsql
set search_path = pg_catalog, public
as $$
#variable_conflict use_variable
begin
  if provider_ids is not null then
    perform public.sync_store_providers(store_id, provider_ids);
  end if;
  if staff_member_ids is not null then
    perform public.sync_store_staff(store_id, staff_member_ids);
  end if;
end
$$;

revoke execute on function public.sync_store_staff(uuid, uuid[]), public.sync_store_links(uuid, uuid[], uuid[])
  from public, anon;
