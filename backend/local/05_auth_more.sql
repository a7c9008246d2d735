-- What the gateway's auth module needs beyond the base auth schema: the user fields it reports,
-- one-time codes next to link tokens, send limits, and the user object as the clients read it.

set role supabase_auth_admin;

alter table auth.users
  add column phone                text,
  add column phone_confirmed_at   timestamptz,
  add column email_change         text,
  add column email_change_sent_at timestamptz;

-- How a session began, repeated in the `amr` claim of every token the session issues.
alter table auth.sessions add column amr_method text not null default 'password';

-- A link also has a six-digit code for typing in; both are stored as SHA-256 hex digests only.
alter table auth.one_time_tokens add column otp_hash text;
create index one_time_tokens_otp_idx on auth.one_time_tokens (otp_hash) where otp_hash is not null;

-- Fixed-window counters for anything sent on a visitor's request (recovery mails per address and
-- per caller), so that unknown addresses are limited exactly like known ones.
create table auth.send_limits (
  key          text primary key,
  window_start timestamptz not null,
  hits         integer not null
);

create function auth.rfc3339(at timestamptz) returns text
language sql immutable
as $$
  select to_char(at at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"')
$$;

-- The user object of the API: optional fields are left out when empty, the metadata objects are
-- kept as stored, and an address gives the one e-mail identity clients look for.
create function auth.user_json(u auth.users) returns jsonb
language sql stable
as $$
  select jsonb_strip_nulls(jsonb_build_object(
           'id', u.id,
           'aud', coalesce(u.aud, 'authenticated'),
           'role', coalesce(u.role, 'authenticated'),
           'email', coalesce(u.email, ''),
           'phone', coalesce(u.phone, ''),
           'email_confirmed_at', auth.rfc3339(u.email_confirmed_at),
           'phone_confirmed_at', auth.rfc3339(u.phone_confirmed_at),
           'confirmation_sent_at', auth.rfc3339(u.confirmation_sent_at),
           'confirmed_at', auth.rfc3339(coalesce(u.email_confirmed_at, u.phone_confirmed_at)),
           'recovery_sent_at', auth.rfc3339(u.recovery_sent_at),
           'invited_at', auth.rfc3339(u.invited_at),
           'new_email', u.email_change,
           'email_change_sent_at', auth.rfc3339(u.email_change_sent_at),
           'last_sign_in_at', auth.rfc3339(u.last_sign_in_at),
           'created_at', auth.rfc3339(u.created_at),
           'updated_at', auth.rfc3339(u.updated_at),
           'banned_until', auth.rfc3339(u.banned_until),
           'is_anonymous', u.is_anonymous))
         || jsonb_build_object(
           'app_metadata', u.raw_app_meta_data,
           'user_metadata', u.raw_user_meta_data,
           'factors', '[]'::jsonb,
           'identities', case when u.email is null then '[]'::jsonb else jsonb_build_array(jsonb_strip_nulls(jsonb_build_object(
             'identity_id', u.id,
             'id', u.id,
             'user_id', u.id,
             'identity_data', jsonb_build_object('email', u.email, 'email_verified', u.email_confirmed_at is not null,
                                                 'phone_verified', false, 'sub', u.id),
             'provider', 'email',
             'email', u.email,
             'last_sign_in_at', auth.rfc3339(u.last_sign_in_at),
             'created_at', auth.rfc3339(u.created_at),
             'updated_at', auth.rfc3339(u.updated_at)))) end)
$$;

reset role;

-- Metadata updates merge at the top level; a key set to null is removed.
set role supabase_auth_admin;

create function auth.merge_metadata(current_value jsonb, patch jsonb) returns jsonb
language sql immutable
as $$
  select coalesce(jsonb_object_agg(key, value), '{}'::jsonb)
    from jsonb_each(coalesce(current_value, '{}'::jsonb) || coalesce(patch, '{}'::jsonb))
   where value <> 'null'::jsonb
$$;

reset role;
