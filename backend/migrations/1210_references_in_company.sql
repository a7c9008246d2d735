-- The references that still reached into other companies: a ticket's devices, a task's store and
-- assignees, a member's store list, a timeline's parent and a file's note. Each now answers for another
-- company's row exactly as for a row that does not exist (23503, the foreign key's own wording), so a
-- refusal tells the caller nothing about other tenants.

-- A model has no company of its own: it must be one the caller reaches, of a brand of the row's company.
-- Arguments: the referencing column and the foreign key's name.
create or replace function public.require_model_in_company() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  model constant uuid := (to_jsonb(new) ->> tg_argv[0])::uuid;
begin
  if model is null or current_user <> 'authenticated' then
    return new;
  end if;
  if not exists (select 1 from public.models m join public.brands b on b.id = m.brand_id
                  where m.id = model and b.company_id = new.company_id) then
    perform public.refuse_missing_reference(tg_table_name, tg_argv[1], tg_argv[0], model, 'models');
  end if;
  return new;
end
$$;

drop trigger operation_details_model_in_company on public.operation_details;
create trigger operation_details_model_in_company before insert or update of model_id, company_id
  on public.operation_details for each row
  execute function public.require_model_in_company('model_id', 'operation_details_model_id_fkey');
create trigger tickets_target_model_in_company before insert or update of target_model_id, company_id
  on public.tickets for each row
  execute function public.require_model_in_company('target_model_id', 'ticket_model_id_1_fkey');
create trigger tickets_source_model_in_company before insert or update of source_model_id, company_id
  on public.tickets for each row
  execute function public.require_model_in_company('source_model_id', 'ticket_model_id_2_fkey');

-- Arguments as for require_reference_in_company, for a column holding a list of ids: every id listed must
-- be a row of the referenced table that the caller reaches in the row's company; the first one that is
-- not (a null entry included) answers like a missing row.
create function public.require_listed_references_in_company() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  row_data constant jsonb := to_jsonb(new);
  target constant regclass := tg_argv[1]::regclass;
  company constant uuid := (row_data ->> tg_argv[3])::uuid;
  stranger uuid;
begin
  if current_user <> 'authenticated' then
    return new;
  end if;
  for stranger in select listed.id::uuid
                    from jsonb_array_elements_text(coalesce(nullif(row_data -> tg_argv[0], 'null'), '[]')) as listed(id)
  loop
    if stranger is null or not public.is_reachable_row(target, stranger, company) then
      perform public.refuse_missing_reference(tg_table_name, tg_argv[2], tg_argv[0], stranger,
                                              (select c.relname from pg_class c where c.oid = target));
    end if;
  end loop;
  return new;
end
$$;

-- The transport documents' own check of their list becomes the shared one.
drop trigger shipping_documents_tickets_in_company on public.shipping_documents;
drop function public.require_shipped_tickets_in_company();
create trigger shipping_documents_tickets_in_company before insert or update of ticket_ids, company_id
  on public.shipping_documents for each row
  execute function public.require_listed_references_in_company('ticket_ids', 'public.tickets',
                                                               'shipping_documents_ticket_ids_fkey', 'company_id');

-- A task written directly, not through the task procedures (which check both as their owner): its store
-- and its assignees are its company's. Without the store's check, another company deleting its store
-- took the task with it.
create trigger tasks_store_in_company before insert or update of store_id, company_id
  on public.tasks for each row
  execute function public.require_reference_in_company('store_id', 'public.stores',
                                                       'tasks_store_id_fkey', 'company_id');
create trigger tasks_assignees_in_company before insert or update of assigned_to_ids, company_id
  on public.tasks for each row
  execute function public.require_listed_references_in_company('assigned_to_ids', 'public.staff_members',
                                                               'tasks_assigned_to_ids_fkey', 'company_id');

-- A member's store list is kept from the store links, as the owner; a caller writing it names only
-- stores of the member's company.
create trigger staff_members_stores_in_company before insert or update of assigned_store_ids, company_id
  on public.staff_members for each row
  execute function public.require_listed_references_in_company('assigned_store_ids', 'public.stores',
                                                               'staff_members_assigned_store_ids_fkey',
                                                               'company_id');

-- A timeline entry names its parent by id and kind: a ticket or an operation of the entry's company that
-- the caller reaches. Any other kind names nothing.
create function public.require_tracking_parent_in_company() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  parent constant regclass := case new.parent_type when 'ticket' then 'public.tickets'::regclass
                                                   when 'operation' then 'public.operations'::regclass end;
begin
  if current_user <> 'authenticated' then
    return new;
  end if;
  if parent is null or not public.is_reachable_row(parent, new.parent_id, new.company_id) then
    perform public.refuse_missing_reference(tg_table_name, 'trackings_parent_id_fkey', 'parent_id', new.parent_id,
                                            coalesce((select c.relname from pg_class c where c.oid = parent),
                                                     'tickets'));
  end if;
  return new;
end
$$;
create trigger trackings_parent_in_company before insert or update of parent_id, parent_type, company_id
  on public.trackings for each row execute function public.require_tracking_parent_in_company();

-- A file's note: a note of the file's company that the caller may see.
create trigger attachments_note_in_company before insert or update of note_id, company_id
  on public.attachments for each row
  execute function public.require_reference_in_company('note_id', 'public.notes',
                                                       'attachments_note_id_fkey', 'company_id');

-- A quick repair centre's id is made from the caller's key and the company, no longer taken as sent: the
-- same key sent again (after an answer lost on the way back) still answers the centre already stored,
-- while a key that happens to be another company's provider id makes a centre like any other key, where
-- it used to be refused as taken and so told the caller that the row existed.
drop function public.create_repair_center(uuid, uuid, text, text, text, text, text);
create function public.create_repair_center(centre_key uuid, company_id uuid, name text, address text,
                                            city text default '', zip_code text default '',
                                            province text default '')
returns jsonb
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  centre_id constant uuid := case when centre_key is not null then
    substr(encode(sha256(convert_to(concat(create_repair_center.company_id, '/', centre_key), 'UTF8')), 'hex'), 1,
           32)::uuid end;
  saved public.providers;
begin
  select p.* into saved from public.providers p where p.id = centre_id;
  if saved.id is null then
    insert into public.providers (id, company_id, name, is_active, roles)
    values (centre_id, create_repair_center.company_id, create_repair_center.name, true, '{repairCenter}')
    returning * into saved;
    insert into public.provider_locations (provider_id, company_id, name, address, city, zip_code, province, is_main)
    values (saved.id, saved.company_id, 'Sede Principale', create_repair_center.address,
            coalesce(create_repair_center.city, ''), coalesce(create_repair_center.zip_code, ''),
            coalesce(create_repair_center.province, ''), true);
  end if;
  return to_jsonb(saved) || jsonb_build_object('provider_locations', coalesce(
    (select jsonb_agg(to_jsonb(l) order by l.created_at) from public.provider_locations l where l.provider_id = saved.id),
    '[]'));
end
$$;
revoke execute on function public.create_repair_center(uuid, uuid, text, text, text, text, text) from public, anon;
grant execute on function public.create_repair_center(uuid, uuid, text, text, text, text, text)
  to authenticated, service_role;
