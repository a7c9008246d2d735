-- Monthly sales targets of a store: fourteen categories, each with a minimum and a challenge quota kept
-- in `metrics`, and the staff members' shares of them.
--
-- The period's bounds are the shop's wall-clock times (the 1st at 00:00:00, the last day at 23:59:59):
-- they are compared with the operations' instants in the session's zone, which is the shop's.

create table public.targets (
  id          uuid primary key default gen_random_uuid(),
  created_at  timestamptz not null default now(),
  start_day   timestamp not null,
  end_day     timestamp not null,
  description text,
  company_id  uuid not null
              constraint targets_company_id_fkey references public.companies (id) on delete cascade,
  store_id    uuid constraint targets_store_id_fkey references public.stores (id) on delete cascade,
  metrics     jsonb not null default '{}'::jsonb
);
select public.restrict_to_company_members('public.targets');
-- The list reads a company's (or a store's) targets latest first; the month read looks for an overlap.
create index targets_company_store_start_idx on public.targets (company_id, store_id, start_day desc);
create index targets_store_id_idx on public.targets (store_id);

create trigger targets_store_in_company before insert or update of store_id, company_id
  on public.targets for each row
  execute function public.require_reference_in_company('store_id', 'public.stores',
                                                       'targets_store_id_fkey', 'company_id');

create table public.individual_targets (
  id          uuid primary key default gen_random_uuid(),
  created_at  timestamptz not null default now(),
  target_id   uuid not null
              constraint individual_targets_target_id_fkey references public.targets (id) on delete cascade,
  company_id  uuid not null
              constraint individual_targets_company_id_fkey references public.companies (id) on delete cascade,
  staff_id    uuid not null
              constraint individual_targets_staff_id_fkey references public.staff_members (id) on delete cascade,
  description text,
  metrics     jsonb not null default '{}'::jsonb,
  -- One share per member and target: a save after the target changed store cannot leave a second one.
  constraint individual_targets_target_id_staff_id_key unique (target_id, staff_id)
);
select public.restrict_to_company_members('public.individual_targets');
create index individual_targets_staff_id_idx on public.individual_targets (staff_id);

-- A share names a target and a staff member of its own company; another company's row answers like a
-- missing one.
create trigger individual_targets_target_in_company before insert or update of target_id, company_id
  on public.individual_targets for each row
  execute function public.require_reference_in_company('target_id', 'public.targets',
                                                       'individual_targets_target_id_fkey', 'company_id');
create trigger individual_targets_staff_in_company before insert or update of staff_id, company_id
  on public.individual_targets for each row
  execute function public.require_reference_in_company('staff_id', 'public.staff_members',
                                                       'individual_targets_staff_id_fkey', 'company_id');

revoke all on public.targets, public.individual_targets from anon;
