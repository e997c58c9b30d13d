-- Long reads come in pages of the row cap, each starting after the last row read under the
-- client's order (newest first, nulls last) with the id breaking ties. An index in exactly that
-- order lets each page read its own rows and stop; the ascending indexes they replace scan
-- backwards as "nulls first", so every page sorted all the older rows again.
drop index if exists public.transaksi_harian_usaha_tanggal_idx;
create index transaksi_harian_usaha_tanggal_idx
  on public.transaksi_harian (id_usaha, tanggal desc nulls last, id);

drop index if exists public.log_aktivitas_usaha_waktu_idx;
create index log_aktivitas_usaha_waktu_idx
  on public.log_aktivitas (id_usaha, waktu desc nulls last, id);
