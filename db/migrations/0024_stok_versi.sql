-- Versions of purchase and stock rows, and the record of the saves that write them.
--
-- A save that reached the database late (after its client had given up on it and the user had
-- saved again), or one from a device that had read the day before another device saved it,
-- stored what it carried over the newer rows. Each row now holds a version that every change of
-- it renews (its trigger is in migration 0112); a save names the version it read of each row, and
-- the database refuses a row whose stored version is another. Versions come from one sequence, so
-- a row deleted and made again never gets back a version it had before; 0 names no stored row.
create sequence private.stok_versi_seq;
revoke all on sequence private.stok_versi_seq from public;

-- Existing rows each get a version of their own as the column is added.
alter table public.bahan_pokok add column versi bigint not null default nextval('private.stok_versi_seq');
alter table public.laporan_stok add column versi bigint not null default nextval('private.stok_versi_seq');
alter table public.bahan_pokok alter column versi set default 0;
alter table public.laporan_stok alter column versi set default 0;

-- The stock and purchase saves by the ID their client chose for them: what each answered, which a
-- repeat of the same save gets back, or that its client was told it was not applied (ditutup:
-- should the request still arrive, it stores nothing). hasil is null only inside the save's own
-- transaction.
create table private.stok_simpan (
  id_simpan uuid primary key,
  id_usaha text not null references public.usaha (id_usaha) on delete cascade,
  jenis text not null check (jenis in ('laporan_stok', 'bahan_pokok')),
  tanggal date not null,
  hasil jsonb,
  ditutup boolean not null default false,
  disimpan_pada timestamptz not null default now()
);
revoke all on table private.stok_simpan from public;
