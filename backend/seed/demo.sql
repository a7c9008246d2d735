-- Demo data for trying the program by hand: one company with the stores Roma and Milano, its owner
-- (an admin working in both stores), two salespeople in Roma, three providers and a few brands and
-- models; and, dated from the day it runs, a month of work in Roma for the dashboard: customers,
-- operations with call-backs and expiring contracts, repair tickets, tasks, notes and the month's
-- target with each member's share. Safe to run again: existing rows are kept, the dated ones move to
-- the day of the run, and the demo passwords are set anew. Needs the psql variable demo_password.

insert into auth.users (id, aud, role, email, encrypted_password, email_confirmed_at,
                        raw_app_meta_data, raw_user_meta_data)
values
  ('6a0c61b4-8f33-4d55-9d2b-0d1f7c2a0001', 'authenticated', 'authenticated', 'titolare@example.com',
   extensions.crypt(:'demo_password', extensions.gen_salt('bf')), now(),
   '{"provider": "email", "providers": ["email"]}', '{}'),
  ('6a0c61b4-8f33-4d55-9d2b-0d1f7c2a0002', 'authenticated', 'authenticated', 'commesso@example.com',
   extensions.crypt(:'demo_password', extensions.gen_salt('bf')), now(),
   '{"provider": "email", "providers": ["email"]}', '{}')
on conflict (id) do update
  set encrypted_password = excluded.encrypted_password,
      updated_at = now();

insert into public.companies (id, user_id, name, address, zip_code, city, province, vat_id, email, phone)
values ('0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', '6a0c61b4-8f33-4d55-9d2b-0d1f7c2a0001',
        'Korvan Demo S.r.l.', 'Via del Corso 100', '00186', 'Roma', 'RM', '01234567890',
        'titolare@example.com', '06 1234567')
on conflict (id) do nothing;

insert into public.stores (id, company_id, name, address, zip_code, city, province)
values
  ('1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
   'Roma', 'Via del Corso 100', '00186', 'Roma', 'RM'),
  ('1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0002', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
   'Milano', 'Corso Buenos Aires 20', '20124', 'Milano', 'MI')
on conflict (id) do nothing;

insert into public.staff_members (id, company_id, user_id, name, email, job_title, system_role, has_joined)
values
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
   '6a0c61b4-8f33-4d55-9d2b-0d1f7c2a0001', 'Mario Rossi', 'titolare@example.com', 'Titolare', 'admin', true),
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0002', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
   '6a0c61b4-8f33-4d55-9d2b-0d1f7c2a0002', 'Giulia Bianchi', 'commesso@example.com', 'Addetta vendite', 'user', false),
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0003', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
   null, 'Luca Verdi', null, 'Addetto vendite', 'user', false)
on conflict (id) do nothing;

insert into public.staff_in_stores (staff_member_id, store_id)
values
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001'),
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0002'),
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0002', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001'),
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0003', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001')
on conflict (staff_member_id, store_id) do nothing;

-- A few operators and a small catalogue, so that the master-data pages show something.
insert into public.providers (id, company_id, name, color_hex, business_name, roles)
values
  ('3e4f5a6b-7c8d-4e9f-a0b1-2c3d4e5f0001', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
   'TIM', '#0047BB', 'TIM S.p.A.', '{landline,mobile}'),
  ('3e4f5a6b-7c8d-4e9f-a0b1-2c3d4e5f0002', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
   'Enel Energia', '#00A859', 'Enel Energia S.p.A.', '{energy}'),
  ('3e4f5a6b-7c8d-4e9f-a0b1-2c3d4e5f0003', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
   'RiparaTutto', '#F4811F', 'RiparaTutto S.r.l.', '{repairCenter,partsSupplier}')
on conflict (id) do nothing;

insert into public.provider_locations (id, provider_id, company_id, name, address, city, zip_code, province, is_main)
values ('4f5a6b7c-8d9e-4fa0-b1c2-3d4e5f6a0001', '3e4f5a6b-7c8d-4e9f-a0b1-2c3d4e5f0003',
        '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', 'Laboratorio Sud', 'Via Appia 12', 'Roma', '00179', 'RM', true)
on conflict (id) do nothing;

insert into public.providers_in_stores (provider_id, store_id)
values
  ('3e4f5a6b-7c8d-4e9f-a0b1-2c3d4e5f0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001'),
  ('3e4f5a6b-7c8d-4e9f-a0b1-2c3d4e5f0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0002'),
  ('3e4f5a6b-7c8d-4e9f-a0b1-2c3d4e5f0002', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001'),
  ('3e4f5a6b-7c8d-4e9f-a0b1-2c3d4e5f0003', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001')
on conflict (provider_id, store_id) do nothing;

insert into public.brands (id, company_id, name)
values
  ('5a6b7c8d-9e0f-4a1b-8c2d-4e5f6a7b0001', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', 'apple'),
  ('5a6b7c8d-9e0f-4a1b-8c2d-4e5f6a7b0002', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', 'samsung'),
  ('5a6b7c8d-9e0f-4a1b-8c2d-4e5f6a7b0003', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', 'xiaomi')
on conflict (id) do nothing;

insert into public.models (id, brand_id, name)
values
  ('6b7c8d9e-0f1a-4b2c-9d3e-5f6a7b8c0001', '5a6b7c8d-9e0f-4a1b-8c2d-4e5f6a7b0001', 'iphone 15'),
  ('6b7c8d9e-0f1a-4b2c-9d3e-5f6a7b8c0002', '5a6b7c8d-9e0f-4a1b-8c2d-4e5f6a7b0001', 'iphone 15 pro'),
  ('6b7c8d9e-0f1a-4b2c-9d3e-5f6a7b8c0003', '5a6b7c8d-9e0f-4a1b-8c2d-4e5f6a7b0002', 'galaxy s24'),
  ('6b7c8d9e-0f1a-4b2c-9d3e-5f6a7b8c0004', '5a6b7c8d-9e0f-4a1b-8c2d-4e5f6a7b0002', 'galaxy a55'),
  ('6b7c8d9e-0f1a-4b2c-9d3e-5f6a7b8c0005', '5a6b7c8d-9e0f-4a1b-8c2d-4e5f6a7b0003', 'redmi note 13')
on conflict (id) do nothing;

-- A month of work in Roma, dated from the day of the run. Row ids are derived from fixed names, so a
-- second run finds and re-dates the same rows. The stamps are written as they are meant (the
-- backend's own triggers would stamp them "now"), so triggers rest for these rows only.
set local session_replication_role = replica;

-- Customers' names and e-mails are stored in lower case, as the program stores them (it shows the names
-- capitalised).
insert into public.customers (id, company_id, name, phone_number, email)
select md5('korvan-demo-customer-' || n)::uuid,
       '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', name, phone, replace(name, ' ', '.') || '@example.com'
  from (values (1, 'anna ferri', '333 1000001'), (2, 'paolo conti', '333 1000002'),
               (3, 'sara gallo', '333 1000003'), (4, 'marco greco', '333 1000004'),
               (5, 'elena costa', '333 1000005'), (6, 'franco riva', '333 1000006')) as c (n, name, phone)
on conflict (id) do nothing;

-- Operations: n, days before today (kept inside this month), hour, staff, customer, status, note.
with plan (n, days_ago, hour, staff, customer, status, note) as (
  values (1, 0, 9, 2, 1, 'success', 'Richiamare per offerta fibra'),
         (2, 0, 10, 2, 2, 'success', ''),
         (3, 0, 11, 3, 3, 'success', 'Bolletta da verificare'),
         (4, 0, 12, 1, 4, 'waiting_for_action', ''),
         (5, 1, 15, 2, 5, 'success', ''),
         (6, 2, 16, 3, 6, 'success', ''),
         (7, 3, 10, 2, 1, 'success', ''),
         (8, 5, 11, 3, 2, 'failure', 'Portabilità rifiutata'),
         (9, 7, 17, 1, 3, 'success', ''),
         (10, 9, 9, 2, 4, 'success', ''),
         (11, 12, 12, 3, 5, 'success', ''),
         (12, 15, 18, 2, 6, 'success', '')
)
insert into public.operations (id, created_at, updated_at, company_id, store_id, staff_id, customer_id,
                               status, note, show_in_dashboard)
select md5('korvan-demo-operation-' || n)::uuid,
       moment, moment, '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001',
       ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e000' || staff)::uuid,
       md5('korvan-demo-customer-' || customer)::uuid,
       status, note, true
  from plan,
       -- Today's are spread over the hours already gone, the others over the month's days gone by.
       lateral (select case when days_ago = 0
                            then greatest(date_trunc('day', now()), now() - make_interval(mins => 25 * n))
                            else greatest(date_trunc('month', now()),
                                          date_trunc('day', now()) - make_interval(days => days_ago))
                                 + make_interval(hours => hour) end as moment) as m
on conflict (id) do update
  set created_at = excluded.created_at, updated_at = excluded.updated_at, status = excluded.status;

-- Lines: n, operation, type, sub-type, quantity, days from today to the contract's end (none: no end).
with plan (n, operation, type, sub_type, quantity, expires_in) as (
  values (1, 1, 'Ricontatto', 'Fibra', 1, null), (2, 1, 'Ricontatto', 'Bolletta', 1, null),
         (3, 2, 'MNP', null, 1, 25), (4, 2, 'Ricontatto', null, 1, null),
         (5, 3, 'Ricontatto', 'Energia', 1, null), (6, 3, 'Energy', 'Luce', 1, 40),
         (7, 4, 'AL', null, 2, 90), (8, 5, 'Fin', null, 1, 10),
         (9, 6, 'MNP', null, 3, -3), (10, 7, 'Ricontatto', null, 1, null),
         (11, 7, 'Telepass', null, 1, 55), (12, 8, 'MNP', null, 1, null),
         (13, 9, 'NIP', null, 1, 5), (14, 10, 'Upselling', null, 1, null),
         (15, 11, 'CB', null, 1, 200), (16, 12, 'Entertainment', null, 1, 20)
)
insert into public.operation_details (id, operation_id, company_id, type, sub_type, quantity, expiration_date)
select md5('korvan-demo-line-' || n)::uuid,
       md5('korvan-demo-operation-' || operation)::uuid,
       '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', type, sub_type, quantity,
       case when expires_in is null then null else current_date + expires_in end
  from plan
on conflict (id) do update set expiration_date = excluded.expiration_date;

insert into public.tickets (id, created_at, company_id, store_id, customer_id, target_model_id, request,
                            created_by_id, ticket_status)
select md5('korvan-demo-ticket-' || n)::uuid,
       date_trunc('day', now()) - make_interval(days => days_ago) + interval '10 hours',
       '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001',
       md5('korvan-demo-customer-' || customer)::uuid,
       ('6b7c8d9e-0f1a-4b2c-9d3e-5f6a7b8c000' || model)::uuid, request,
       '2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', status
  from (values (1, 0, 1, 1, 'Schermo rotto', 'open'), (2, 1, 2, 3, 'Non si accende', 'in_progress'),
               (3, 3, 3, 4, 'Batteria da sostituire', 'waiting_for_parts'),
               (4, 6, 4, 5, 'Trasferimento dati', 'ready')) as t (n, days_ago, customer, model, request, status)
on conflict (id) do update set created_at = excluded.created_at;

insert into public.tasks (id, created_at, updated_at, company_id, title, description, assigned_to_ids,
                          created_by_id, due_date, status, store_id)
select md5('korvan-demo-task-' || n)::uuid, now(), now(),
       '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', title, null, array['2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001'::uuid],
       '2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', date_trunc('day', now()) + make_interval(days => due_in, hours => 18),
       status, '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001'
  from (values (1, 'Ordinare cover iPhone 15', -1, 'open'), (2, 'Chiamare RiparaTutto per il ritiro', 0, 'in_progress'),
               (3, 'Inventario accessori', 3, 'open')) as t (n, title, due_in, status)
on conflict (id) do update set due_date = excluded.due_date, status = excluded.status;

insert into public.task_assignments (id, task_id, staff_id, company_id, assigned_by_id)
select md5('korvan-demo-assignment-' || n)::uuid,
       md5('korvan-demo-task-' || n)::uuid,
       '2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001',
       '2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001'
  from generate_series(1, 3) as n
on conflict (task_id, staff_id) do nothing;

insert into public.notes (id, created_at, updated_at, company_id, created_by, title, content, color, is_pinned,
                          is_shared_all)
select md5('korvan-demo-note-' || n)::uuid, now(), localtimestamp,
       '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', '2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', title, content, color,
       pinned, shared
  from (values (1, 'Promo del mese', 'Fibra a 24,90 € per i nuovi clienti', '#FFF59D', true, true),
               (2, 'Orari', 'Sabato apertura alle 9:30', '#B3E5FC', false, true),
               (3, 'Da ricordare', 'Ritirare i moduli firmati', '#C8E6C9', false, false)) as t (n, title, content, color,
                                                                                             pinned, shared)
on conflict (id) do update set updated_at = excluded.updated_at;

-- The month's target of Roma and the shares of its two salespeople.
insert into public.targets (id, start_day, end_day, description, company_id, store_id, metrics)
values (md5('korvan-demo-target-' || to_char(now(), 'YYYY-MM'))::uuid,
        date_trunc('month', localtimestamp),
        date_trunc('month', localtimestamp) + interval '1 month' - interval '1 second',
        'Obiettivo del mese', '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001',
        '{"mnp_1": 20, "mnp_2": 30, "al_1": 10, "al_2": 15, "fin_1": 5, "fin_2": 8, "nip_1": 6, "nip_2": 9,
          "energia_altri_1": 6, "energia_altri_2": 10, "upselling_1": 8, "upselling_2": 12, "cb_1": 4,
          "cb_2": 6, "telepass_1": 3, "telepass_2": 5, "contenuti_1": 4, "contenuti_2": 6,
          "ricontatti_1": 40, "ricontatti_2": 60}')
on conflict (id) do nothing;

insert into public.individual_targets (target_id, company_id, staff_id, metrics)
select md5('korvan-demo-target-' || to_char(now(), 'YYYY-MM'))::uuid,
       '0f7a5c3e-2b64-4c1e-8a57-3d9e1b2c0001', ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e000' || staff)::uuid,
       '{"mnp_1": 10, "mnp_2": 15, "al_1": 5, "al_2": 8, "fin_1": 2, "fin_2": 4, "nip_1": 3, "nip_2": 5,
         "energia_altri_1": 3, "energia_altri_2": 5, "upselling_1": 4, "upselling_2": 6, "cb_1": 2, "cb_2": 3,
         "telepass_1": 1, "telepass_2": 2, "contenuti_1": 2, "contenuti_2": 3, "ricontatti_1": 20,
         "ricontatti_2": 30}'::jsonb
  from (values (2), (3)) as s (staff)
on conflict (target_id, staff_id) do nothing;

set local session_replication_role = origin;
