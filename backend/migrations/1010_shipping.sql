-- Shipping tickets to outside repair labs: a repair centre made on the spot together with its one site,
-- and transport documents that only ever list tickets of their own company.

-- Every ticket a transport document lists must be a ticket of the document's company the caller reaches;
-- another company's ticket answers like a missing one (23503), as the row references do.
create function public.require_shipped_tickets_in_company() returns trigger
language plpgsql
set search_path = pg_catalog, public
as $$
declare
  stranger uuid;
begin
  -- One query for the whole list, under the caller's own row rules: a ticket they cannot see is missing.
  select listed.id into stranger
    from unnest(coalesce(new.ticket_ids, '{}')) as listed(id)
   where not exists (select 1 from public.tickets t where t.id = listed.id and t.company_id = new.company_id)
   limit 1;
  if stranger is not null then
    perform public.refuse_missing_reference(tg_table_name, 'shipping_documents_ticket_ids_fkey', 'ticket_ids',
                                            stranger, 'tickets');
  end if;
  return new;
end
$$;

create trigger shipping_documents_tickets_in_company before insert or update of ticket_ids, company_id
  on public.shipping_documents for each row
  execute function public.require_shipped_tickets_in_company();

-- Stores a repair centre (a provider whose roles are just repairCenter) with its main site "Sede Principale"
-- in one transaction, so no centre is ever left without its site. The program makes the centre's id:
-- sending the same id again, after an answer lost on the way back, hands back the centre already stored
-- instead of a second one. Answers the provider with its sites under `provider_locations`.
create function public.create_repair_center(centre_id uuid, company_id uuid, name text, address text,
                                            city text default '', zip_code text default '',
                                            province text default '')
returns jsonb
language plpgsql
set search_path = pg_catalog, public
as $$
declare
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
