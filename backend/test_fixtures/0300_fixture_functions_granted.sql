-- The test functions are run by the callers their suites speak as; since functions are no longer granted by
-- default, they are named here, after every fixture that creates one (and again after the migration that
-- took the old default grants away, on a stack that had them).
grant execute on function
  public.rest_test_add(integer, integer),
  public.rest_test_echo(json),
  public.rest_test_rename(bigint, text),
  public.rest_test_ranked(integer),
  public.rest_test_touch(),
  public.rest_test_fail(text),
  public.rest_test_conflict(),
  public.client_test_echo(text),
  public.attack_test_sleep(double precision),
  public.attack_test_backend_pid()
  to anon, authenticated, service_role;
grant execute on function public.conformance_sum(integer, integer) to authenticated;
