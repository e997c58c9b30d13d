-- Item IDs of a business, each held by one item.
--
-- Two windows of one business could hand out the same new item ID (each knew only the items
-- stored when it read them): both saves were told they succeeded, and on the same day the second
-- item replaced the first. A purchase save now claims each new ID here; an ID someone holds
-- already is not handed out again (migration 0113). Every ID with a purchase row is held, whoever
-- wrote the row; an ID whose last row goes is free again.
create table private.bahan_pokok_id (
  id_usaha text not null references public.usaha (id_usaha) on delete cascade,
  id_bahan text not null,
  primary key (id_usaha, id_bahan)
);
revoke all on table private.bahan_pokok_id from public;

insert into private.bahan_pokok_id (id_usaha, id_bahan)
select distinct b.id_usaha, b.id_bahan from public.bahan_pokok b;
