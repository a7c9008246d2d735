-- Demo data for trying the program by hand: one company with the stores Roma and Milano, its owner
-- (an admin working in both stores) and one salesperson in Roma. Safe to run again: existing rows
-- are kept and the demo passwords are set anew. Needs the psql variable demo_password.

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
