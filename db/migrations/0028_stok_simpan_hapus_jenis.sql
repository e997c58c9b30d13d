-- A category deletion of the purchase page is recorded under its save ID as the stock saves are.
alter table private.stok_simpan drop constraint stok_simpan_jenis_check;
alter table private.stok_simpan add constraint stok_simpan_jenis_check
  check (jenis in ('laporan_stok', 'bahan_pokok', 'hapus_jenis_bahan_pokok'));
