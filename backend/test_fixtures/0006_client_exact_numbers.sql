-- Numbers of more digits than a double holds, for the client's whole reads ordered by one.
alter table public.client_test_items add column amount numeric;
