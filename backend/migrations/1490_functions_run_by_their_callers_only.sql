-- Who may run which function of the API's schema. The schema's default privileges gave every new function
-- to anon, authenticated and service_role by name, so a `revoke ... from public` left trigger bodies and
-- helpers callable over /rest/v1/rpc. Now a function is run by nobody until it is granted here or in its
-- own migration: the procedures the program calls, and the helpers that access rules, checks, triggers and
-- those procedures call, which run with the caller's rights. A trigger function needs no grant to fire; a
-- helper called only inside a procedure that runs as its owner needs none either.

revoke execute on all functions in schema public from public, anon, authenticated, service_role;
alter default privileges in schema public revoke execute on functions from anon, authenticated, service_role;
alter default privileges revoke execute on functions from public;

-- The program's procedures.
grant execute on function
  public.create_repair_center(uuid, uuid, text, text, text, text, text),
  public.create_task(jsonb, uuid[], jsonb),
  public.update_task(jsonb, uuid[], jsonb),
  public.get_next_sequence(text),
  public.save_note(jsonb, uuid[]),
  public.save_provider(jsonb, uuid[], jsonb),
  public.save_staff_with_stores(jsonb, uuid[]),
  public.sync_store_links(uuid, uuid[], uuid[]),
  public.sync_store_providers(uuid, uuid[]),
  public.sync_store_staff(uuid, uuid[])
  to authenticated, service_role;

-- What those procedures, the access rules, the checks and the triggers call as the caller, and what the
-- gateway asks as the caller (membership before an upload or a channel, the right to invite).
grant execute on function
  public.my_company_ids(boolean),
  public.my_staff_ids(),
  public.my_staff_id(uuid),
  public.is_company_member(uuid),
  public.is_company_manager(uuid),
  public.is_company_admin(uuid),
  public.staff_invite_company(),
  public.note_author_id(uuid),
  public.refuse(text),
  public.refuse_missing_reference(name, name, name, uuid, name),
  public.is_reachable_row(regclass, uuid, uuid),
  public.stored_row_id(regclass, jsonb, text),
  public.replace_store_links(name, name, uuid, uuid[]),
  public.save_provider_location(public.providers, jsonb),
  public.normalized_name(text),
  public.is_finite_number(double precision),
  public.is_quota_object(jsonb)
  to authenticated, service_role;
