-- The numbering of a company's documents: per kind of document a prefix and the next number, and the
-- procedure that issues numbers. Only the procedure advances a counter; the program reads and edits
-- the rows in the company settings, and asks the procedure for a number just before it stores a
-- numbered document.

create table public.document_sequences (
  company_id uuid not null
             constraint document_sequences_company_id_fkey references public.companies (id) on delete cascade,
  doc_type   text not null,
  next_value integer not null default 1 constraint document_sequences_next_value_check check (next_value >= 1),
  prefix     text,
  -- An upsert without conflict columns replaces the row of its company and kind.
  constraint document_sequences_pkey primary key (company_id, doc_type)
);

-- Members read their company's sequences; its owner, admins and managers write them. A plain member
-- still gets numbers: the procedure below writes as its owner.
alter table public.document_sequences enable row level security;
create policy document_sequences_read on public.document_sequences
  for select to authenticated
  using (company_id = any (array(select public.my_company_ids())));
create policy document_sequences_create on public.document_sequences
  for insert to authenticated
  with check (company_id = any (array(select public.my_company_ids(managed_only => true))));
create policy document_sequences_update on public.document_sequences
  for update to authenticated
  using (company_id = any (array(select public.my_company_ids(managed_only => true))))
  with check (company_id = any (array(select public.my_company_ids(managed_only => true))));
create policy document_sequences_delete on public.document_sequences
  for delete to authenticated
  using (company_id = any (array(select public.my_company_ids(managed_only => true))));
revoke all on public.document_sequences from anon;

-- The prefix a kind of document starts with; none for a kind the program does not number.
create function public.default_document_prefix(doc_type text) returns text
language sql immutable
as $$
  select case doc_type when 'ticket' then 'TCK' when 'tickets_shipping' then 'DDT' end
$$;

-- The company the caller works in: the one of their staff row, else the one they own.
create function public.caller_home_company() returns uuid
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select coalesce((select m.company_id from public.staff_members m where m.user_id = auth.uid()),
                  (select c.id from public.companies c where c.user_id = auth.uid()))
$$;
revoke execute on function public.caller_home_company() from public, anon;
grant execute on function public.caller_home_company() to authenticated, service_role;

-- Issues the next number of a kind of document for the caller's company, formatted as the prefix and
-- "-" (when there is a prefix), the year, "-" and the number padded to four digits ("TCK-2026-0007";
-- a wider number is kept whole). The row is created with the kind's prefix when missing. The insert
-- or the update locks the row, so concurrent callers each get their own number, in order, and a
-- number is never issued twice.
create function public.get_next_sequence(p_doc_type text) returns text
language plpgsql security definer
set search_path = pg_catalog, public
as $$
declare
  company constant uuid := public.caller_home_company();
  default_prefix constant text := public.default_document_prefix(p_doc_type);
  issued integer;
  stored_prefix text;
begin
  if company is null then
    raise insufficient_privilege using message = 'the caller belongs to no company';
  end if;
  if default_prefix is null then
    raise invalid_parameter_value using message = format('unknown document type %L', p_doc_type);
  end if;
  insert into public.document_sequences as s (company_id, doc_type, next_value, prefix)
  values (company, p_doc_type, 2, default_prefix)
  on conflict on constraint document_sequences_pkey do update set next_value = s.next_value + 1
  returning s.next_value - 1, s.prefix into issued, stored_prefix;
  return concat(nullif(stored_prefix, '') || '-', extract(year from now())::integer, '-',
                case when length(issued::text) >= 4 then issued::text else lpad(issued::text, 4, '0') end);
end
$$;
revoke execute on function public.get_next_sequence(text) from public, anon;
grant execute on function public.get_next_sequence(text) to authenticated, service_role;
