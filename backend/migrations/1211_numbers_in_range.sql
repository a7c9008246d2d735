-- Amounts, weights, label sizes, quotas and periods hold only what the program can show and count with:
-- a double precision column takes "NaN" and "Infinity" as text, and a quota object took any JSON at all,
-- which left a company's target list unreadable. Prices, deposits and costs may still be 0 or less (the
-- program reads that as "not set"), so they are only held finite; quotas are whole numbers from 0.
--
-- The rules are added without checking the rows already stored: nothing stored is rewritten or lost,
-- and every row written from now on, old rows included when they change, meets them.

-- True for a number that is neither "NaN" nor an infinity; a null (no value) passes.
create function public.is_finite_number(value double precision) returns boolean
language sql immutable parallel safe
as $$
  select value not in ('NaN'::double precision, 'Infinity'::double precision, '-Infinity'::double precision)
$$;

-- A quota object: a JSON object whose every value is null (no quota) or a whole number from 0 up to the
-- largest quota the program holds (a signed 64-bit integer).
create function public.is_quota_object(quotas jsonb) returns boolean
language sql immutable parallel safe
as $$
  select jsonb_typeof(quotas) = 'object'
     and not exists (
       select 1 from jsonb_each(quotas) as quota(key, value)
        where case jsonb_typeof(quota.value)
                when 'null' then false
                when 'number' then quota.value::numeric not between 0 and 9223372036854775807
                                   or quota.value::numeric <> trunc(quota.value::numeric)
                else true
              end)
$$;

alter table public.customer_orders
  add constraint customer_orders_price_check check (public.is_finite_number(price)) not valid,
  add constraint customer_orders_deposit_check check (public.is_finite_number(deposit)) not valid;

alter table public.tickets
  add constraint tickets_customer_price_check check (public.is_finite_number(customer_price)) not valid,
  add constraint tickets_internal_cost_check check (public.is_finite_number(internal_cost)) not valid;

alter table public.shipping_documents
  add constraint shipping_documents_weight_check check (public.is_finite_number(weight)) not valid;

alter table public.companies
  add constraint companies_label_width_check check (public.is_finite_number(label_width)) not valid,
  add constraint companies_label_height_check check (public.is_finite_number(label_height)) not valid;

alter table public.targets
  -- A period's days are days of a calendar: "infinity" is none of them.
  add constraint targets_period_check check (isfinite(start_day) and isfinite(end_day) and end_day >= start_day)
    not valid,
  add constraint targets_metrics_check check (public.is_quota_object(metrics)) not valid;

alter table public.individual_targets
  add constraint individual_targets_metrics_check check (public.is_quota_object(metrics)) not valid;
