-- Company logos stay public by their exact link: the storage service serves an object of a public bucket by
-- its path without the access rules. Through the rules, a logo (and so the listing of the bucket) is for the
-- members of its company only, like every other object, so no caller can enumerate every company's folder.
drop policy if exists objects_company_logos_public_read on storage.objects;
