-- Half of each page stays free, so that a follow-up rewriting every later row of an item finds
-- room for each one on its own page (pruned again when the page is next read). The rows already
-- stored are written out again with that room, day by day as the pages write them.
alter table public.laporan_stok set (fillfactor = 50);
cluster public.laporan_stok using laporan_stok_usaha_tanggal_idx;
