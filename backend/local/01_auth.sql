-- The authentication service's own schema. The gateway's auth module works on these tables as
-- `supabase_auth_admin`; no API role reads them. Tokens are stored only as SHA-256 hex digests,
-- passwords only as bcrypt hashes.

create schema if not exists auth authorization supabase_auth_admin;
grant usage on schema auth to anon, authenticated, service_role;

set role supabase_auth_admin;

create table auth.users (
  id                   uuid primary key default gen_random_uuid(),
  aud                  text,
  role                 text,
  email                text unique,
  encrypted_password   text,
  email_confirmed_at   timestamptz,
  invited_at           timestamptz,
  confirmation_sent_at timestamptz,
  recovery_sent_at     timestamptz,
  recovery_token       text,
  last_sign_in_at      timestamptz,
  raw_app_meta_data    jsonb not null default '{}'::jsonb,
  raw_user_meta_data   jsonb not null default '{}'::jsonb,
  banned_until         timestamptz,
  created_at           timestamptz not null default now(),
  updated_at           timestamptz not null default now(),
  is_anonymous         boolean not null default false,
  -- The service lower-cases addresses before storing them, so one unique index serves
  -- case-blind look-ups.
  constraint users_email_lower_case check (email = lower(email))
);

create table auth.sessions (
  id         uuid primary key default gen_random_uuid(),
  user_id    uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  not_after  timestamptz
);
create index sessions_user_id_idx on auth.sessions (user_id);

create table auth.refresh_tokens (
  id         bigserial primary key,
  token      text not null unique,
  user_id    uuid not null references auth.users (id) on delete cascade,
  session_id uuid references auth.sessions (id) on delete cascade,
  parent     text,
  revoked    boolean not null default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index refresh_tokens_session_id_idx on auth.refresh_tokens (session_id);

-- Links sent by e-mail (invite, recovery, sign-up confirmation, magic link, e-mail change).
create table auth.one_time_tokens (
  id         uuid primary key default gen_random_uuid(),
  user_id    uuid not null references auth.users (id) on delete cascade,
  token_type text not null
    check (token_type in ('signup', 'invite', 'recovery', 'magiclink', 'email_change')),
  token_hash text not null unique,
  relates_to text not null default '',
  created_at timestamptz not null default now(),
  expires_at timestamptz not null,
  used_at    timestamptz
);
create index one_time_tokens_user_id_idx on auth.one_time_tokens (user_id, token_type);

-- The claims of the request, as the gateway sets them with set_config(..., true); a blank
-- setting (outside a request, or after a transaction reset it) reads as no claims.
create function auth.jwt() returns jsonb
language sql stable
as $$
  select coalesce(nullif(current_setting('request.jwt.claim', true), ''),
                  nullif(current_setting('request.jwt.claims', true), ''))::jsonb
$$;

-- One claim of the request as text, from the legacy per-claim setting or the claims object.
create function auth.claim(name text) returns text
language sql stable
as $$
  select nullif(coalesce(nullif(current_setting('request.jwt.claim.' || name, true), ''),
                         nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> name), '')
$$;

create function auth.uid() returns uuid
language sql stable
as $$ select auth.claim('sub')::uuid $$;

create function auth.role() returns text
language sql stable
as $$ select auth.claim('role') $$;

create function auth.email() returns text
language sql stable
as $$ select auth.claim('email') $$;

grant execute on function auth.jwt(), auth.claim(text), auth.uid(), auth.role(), auth.email()
  to anon, authenticated, service_role;

reset role;
