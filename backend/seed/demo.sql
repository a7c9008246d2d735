-- Demo data for trying the program by hand: one company with the stores Roma and Milano, its owner
-- (an admin working in both stores), one salesperson in Roma, three providers and a few brands and
-- models. Safe to run again: existing rows are kept and the demo passwords are set anew. Needs the psql
-- variable demo_password.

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
   '6a0c61b4-8f33-4d55-9d2b-0d1f7c2a0002', 'Giulia Bianchi', 'commesso@example.com', 'Addetta vendite', 'user', false)
on conflict (id) do nothing;

insert into public.staff_in_stores (staff_member_id, store_id)
values
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001'),
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0001', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0002'),
  ('2d3e4f5a-6b7c-4d8e-9fa0-1b2c3d4e0002', '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d0001')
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
