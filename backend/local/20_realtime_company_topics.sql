-- Who may use a broadcast topic (the channel name without the "realtime:" prefix), asked by the gateway under
-- the caller's role and claims when a channel is joined and when its token changes.
--   * the service role: every topic;
--   * `company-<id>`: only members of that company, private channel or not; the membership check runs as
--     the caller, so whatever decides membership for the tables decides it here too;
--   * any other private topic, and any topic of a caller who is not signed in: only where a pattern of
--     realtime.broadcast_topics allows it;
--   * any other public topic of a signed-in caller: allowed.
-- A private channel that may not use its topic is refused at the join; a public one joins but neither
-- sends nor hears broadcasts. Private and public channels of one name are apart: a broadcast reaches only
-- channels of its sender's kind.
-- plpgsql rather than sql, so that the membership function, which the project's migrations define after
-- this file, is looked up when called, and so that it is only ever called by a signed-in caller (anonymous
-- callers may not execute it).
create function realtime.can_broadcast(topic text, is_private boolean) returns boolean
language plpgsql stable
set search_path = pg_catalog
as $$
declare
  uuid_pattern constant text := '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$';
  company text;
begin
  if current_user = 'service_role' then
    return true;
  end if;
  if topic like 'company-%' then
    company := lower(substr(topic, length('company-') + 1));
    if current_user <> 'authenticated' or company !~ uuid_pattern then
      return false;
    end if;
    return coalesce(public.is_company_member(company::uuid), false);
  end if;
  if current_user = 'authenticated' and not is_private then
    return true;
  end if;
  return exists (select 1 from realtime.broadcast_topics b
                 where case when b.is_regex then topic ~ b.pattern else topic like b.pattern end);
end
$$;
revoke execute on function realtime.can_broadcast(text, boolean) from public;
grant execute on function realtime.can_broadcast(text, boolean) to anon, authenticated, service_role;

drop function realtime.can_broadcast(text);
