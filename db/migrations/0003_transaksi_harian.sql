-- Daily sales (positive) and operating expenses (negative), one row per saved group and day.

create table public.transaksi_harian (
  id uuid primary key default extensions.gen_random_uuid(),
  id_usaha text not null references public.usaha (id_usaha) on delete cascade,
  tanggal date not null,
  jenis_transaksi text not null,
  kategori text,
  sub_kategori text,
  custom_label text,
  jumlah bigint not null default 0,
  keterangan text,
  created_at timestamp,
  created_by uuid default auth.uid()
);
create index transaksi_harian_usaha_tanggal_idx on public.transaksi_harian (id_usaha, tanggal);

alter table public.transaksi_harian enable row level security;
revoke all on table public.transaksi_harian from anon, authenticated;
grant select, insert, update, delete on public.transaksi_harian to authenticated;

-- The business reads its rows; only its admin writes them.
create policy transaksi_harian_select on public.transaksi_harian for select to authenticated
  using (id_usaha = (select public.my_id_usaha()));
create policy transaksi_harian_insert on public.transaksi_harian for insert to authenticated
  with check (id_usaha = (select public.my_admin_id_usaha()));
create policy transaksi_harian_update on public.transaksi_harian for update to authenticated
  using (id_usaha = (select public.my_admin_id_usaha()))
  with check (id_usaha = (select public.my_admin_id_usaha()));
create policy transaksi_harian_delete on public.transaksi_harian for delete to authenticated
  using (id_usaha = (select public.my_admin_id_usaha()));
