-- The realtime service's side of the database. The hosted platform streams the changes of the tables in
-- its publication from the write-ahead log; here a published table gets one row trigger that announces
-- every committed change on the notification channel `korvan_realtime`, which the gateway listens to
-- and fans out to the subscribers whose own policies let them see the row.
--
-- Publishing a table (in a migration, as the table's owner):   select realtime.publish('public.tickets');
-- Withdrawing it:                                              select realtime.unpublish('public.tickets');
-- The table needs a primary key: subscribers identify rows by it, and a DELETE carries nothing else.

create schema if not exists realtime;
grant usage on schema realtime to anon, authenticated, service_role;

-- The named keys of a row, as one JSON object.
create function realtime.pick_keys(row_data jsonb, names text[]) returns jsonb
language sql immutable
set search_path = pg_catalog
as $$
  select coalesce(jsonb_object_agg(k, row_data -> k), '{}'::jsonb) from unnest(names) as k
$$;

-- One message per changed row: schema, table, type, commit_timestamp, pk (the key to read the row by),
-- record (the new row, INSERT and UPDATE) and old_record (only the old key: the delete of a row the
-- subscriber could not see must not reveal more than its key). A message that would not fit a
-- notification drops the record and says so with "truncated"; the gateway then reads the row itself.
-- The trigger's arguments are the primary key columns, fixed when the table was published.
create function realtime.emit_change() returns trigger
language plpgsql
set search_path = pg_catalog
as $$
declare
  new_row jsonb;
  old_row jsonb;
  message jsonb;
  payload text;
begin
  if tg_op <> 'DELETE' then
    new_row := to_jsonb(new);
  end if;
  if tg_op <> 'INSERT' then
    old_row := to_jsonb(old);
  end if;
  message := jsonb_build_object(
    'schema', tg_table_schema,
    'table', tg_table_name,
    'type', tg_op,
    'commit_timestamp', to_char(now() at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
    'pk', realtime.pick_keys(coalesce(new_row, old_row), tg_argv),
    'old_record', case when old_row is not null then realtime.pick_keys(old_row, tg_argv) end);
  payload := (message || jsonb_build_object('record', new_row))::text;
  if octet_length(payload) > 7900 then
    payload := (message || jsonb_build_object('truncated', true))::text;
  end if;
  perform pg_notify('korvan_realtime', payload);
  return null;
end
$$;

create function realtime.publish(target regclass) returns void
language plpgsql
set search_path = pg_catalog
as $$
declare
  key_columns text[];
begin
  select array_agg(a.attname::text order by k.ord)
    into key_columns
    from pg_index i
   cross join unnest(i.indkey) with ordinality as k(attnum, ord)
    join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum
   where i.indrelid = target and i.indisprimary;
  if key_columns is null then
    raise exception 'table % has no primary key and cannot be published', target;
  end if;
  execute format('drop trigger if exists realtime_publish on %s', target);
  execute format('create trigger realtime_publish after insert or update or delete on %s '
                 'for each row execute function realtime.emit_change(%s)',
                 target, (select string_agg(quote_literal(c), ', ') from unnest(key_columns) as c));
end
$$;

create function realtime.unpublish(target regclass) returns void
language plpgsql
set search_path = pg_catalog
as $$
begin
  execute format('drop trigger if exists realtime_publish on %s', target);
end
$$;

-- Only table owners publish (in migrations); the trigger function runs as whoever writes the row.
revoke execute on function realtime.publish(regclass), realtime.unpublish(regclass) from public;

-- What is published, for people reading the database.
create view realtime.published_tables as
  select n.nspname::text as schema_name, c.relname::text as table_name
    from pg_trigger t
    join pg_class c on c.oid = t.tgrelid
    join pg_namespace n on n.oid = c.relnamespace
   where t.tgname = 'realtime_publish' and not t.tgisinternal;

-- Broadcast topics (the channel name without the "realtime:" prefix) open to callers who are not signed
-- in: LIKE patterns (e.g. 'korvan-test-open-%'), or anchored regular expressions where a pattern is marked
-- as one, for shapes LIKE cannot hold (a UUID). Signed-in callers may use any topic.
create table realtime.broadcast_topics (
  pattern  text primary key,
  is_regex boolean not null default false
);
alter table realtime.broadcast_topics enable row level security;
create policy broadcast_topics_readable on realtime.broadcast_topics
  for select to anon, authenticated, service_role using (true);
grant select on realtime.broadcast_topics to anon, authenticated, service_role;

-- Asked by the gateway under the caller's role and claims when a channel is joined.
create function realtime.can_broadcast(topic text) returns boolean
language sql stable
set search_path = pg_catalog
as $$
  select current_user in ('authenticated', 'service_role')
      or exists (select 1 from realtime.broadcast_topics b
                  where case when b.is_regex then topic ~ b.pattern else topic like b.pattern end)
$$;
revoke execute on function realtime.can_broadcast(text) from public;
grant execute on function realtime.can_broadcast(text) to anon, authenticated, service_role;
