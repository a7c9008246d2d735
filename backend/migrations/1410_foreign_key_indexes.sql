-- Every column that refers to another row gets the index its foreign key needs: removing a store, a staff member, a
-- provider, one of its locations or a model empties the rows that name it or refuses while some do, and without an
-- index each removal read the whole table. A company's removal, which takes its stores and staff with it, read the
-- operations and tickets tables once per store and member.
create index operations_store_id_idx on public.operations (store_id);
create index tickets_assigned_to_id_idx on public.tickets (assigned_to_id);
create index tickets_created_by_id_idx on public.tickets (created_by_id);
create index tickets_source_model_id_idx on public.tickets (source_model_id);
create index tickets_target_model_id_idx on public.tickets (target_model_id);
create index trackings_staff_id_idx on public.trackings (staff_id);
create index notes_created_by_idx on public.notes (created_by);
create index shipping_documents_provider_id_idx on public.shipping_documents (provider_id);
create index shipping_documents_destination_location_id_idx on public.shipping_documents (destination_location_id);
