-- Which versions of the program each platform may still run and which is the newest, with the link to its
-- installer and the installer's SHA-256 (hex): the program starts a downloaded installer only when its own
-- digest of the file equals this one. Everyone signed in reads it; nobody but the service writes it.
-- Signed-out readers may read it too, so a version too old to work can be told so at the sign-in page.

create table public.app_config (
  id uuid primary key default gen_random_uuid(),
  platform text not null,
  min_version text,
  latest_version text,
  download_url text,
  installer_sha256 text check (installer_sha256 is null or installer_sha256 ~ '^[0-9a-f]{64}$'),
  updated_at timestamptz not null default now()
);

alter table public.app_config enable row level security;

create policy app_config_readable on public.app_config for select to anon, authenticated using (true);

revoke all on public.app_config from public, anon, authenticated;
grant select on public.app_config to anon, authenticated;
grant all on public.app_config to service_role;

select realtime.publish('public.app_config');
