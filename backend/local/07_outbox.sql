-- Messages the system "sends": nothing leaves the machine; they are written here and listed with
-- scripts/outbox.sh. Only the gateway's auth role writes them; no API role can see the schema.

create schema if not exists outbox authorization supabase_auth_admin;

set role supabase_auth_admin;

create table outbox.messages (
  id         bigserial primary key,
  created_at timestamptz not null default now(),
  channel    text not null check (channel in ('email', 'whatsapp')),
  recipient  text not null,
  subject    text,
  body       text not null,
  meta       jsonb not null default '{}'::jsonb
);
create index messages_recipient_idx on outbox.messages (recipient, created_at);

revoke all on schema outbox from public;
revoke all on outbox.messages from public;

reset role;
