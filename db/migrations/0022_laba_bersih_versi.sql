-- Which save wrote a net-profit row, numbered in the order the saves were stored. A save carries
-- the highest number of its range it read; one that arrives after a newer save of an overlapping
-- range (a request that came too late) is refused instead of putting older rows back. Rows stored
-- before have none and count as older than any save.

create schema if not exists private;
revoke all on schema private from public;

create sequence private.laba_bersih_versi_seq;
revoke all on sequence private.laba_bersih_versi_seq from public;

alter table public.laba_bersih add column versi bigint;
