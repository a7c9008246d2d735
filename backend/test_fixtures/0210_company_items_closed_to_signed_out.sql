-- The published company table of the tests keeps the rule of every company table to the end: signed-out
-- callers are refused, not merely shown no rows.
revoke all on public.test_company_items from anon;
