-- The stock-usage report, folded where the rows are: years of daily rows per item would otherwise
-- travel to the client only to become one line per item. Both run with the caller's rights.

-- The categories stored in the period, trimmed, non-empty, once each, in code-unit order.
create function public.laporan_stok_kategori(p_id_usaha text, p_awal date, p_akhir date)
returns setof text
language sql stable security invoker set search_path = ''
as $$
  select k
  from (select distinct btrim(s.kategori, E' \t\r\n\f\v') as k
        from public.laporan_stok s
        where s.id_usaha = p_id_usaha and s.tanggal between p_awal and p_akhir) c
  where k <> ''
  order by k collate "C"
$$;
revoke all on function public.laporan_stok_kategori(text, date, date) from public, anon;
grant execute on function public.laporan_stok_kategori(text, date, date) to authenticated;

-- One line per item of the period and category (p_kategori null: every category; otherwise the
-- rows stored under exactly that name). The item's rows are taken by tanggal ascending, then
-- nama_bahan descending with nulls last: awal of the first, beli, ambil and total_harga summed
-- (the value of every day of the period), stok_akhir of the last, the name of the first and the
-- first unit that is not empty. Rows without an item ID make one line with an empty id_bahan.
-- Lines come in code-unit order of their names.
create function public.laporan_stok_ringkas(p_id_usaha text, p_awal date, p_akhir date, p_kategori text)
returns table (id_bahan text, nama_bahan text, satuan text, awal numeric, beli numeric, ambil numeric,
               stok_akhir numeric, total_harga numeric)
language sql stable security invoker set search_path = ''
as $$
  select g.kunci,
         coalesce(g.nama, ''),
         coalesce(g.satuan, ''),
         g.awal, g.beli, g.ambil, g.stok_akhir, g.total_harga
  from (
    select coalesce(s.id_bahan, '') as kunci,
           (array_agg(s.nama_bahan order by s.tanggal, s.nama_bahan desc nulls last, s.id))[1] as nama,
           (array_agg(s.satuan order by s.tanggal, s.nama_bahan desc nulls last, s.id)
              filter (where s.satuan <> ''))[1] as satuan,
           (array_agg(s.awal order by s.tanggal, s.nama_bahan desc nulls last, s.id))[1] as awal,
           sum(s.beli) as beli,
           sum(s.ambil) as ambil,
           (array_agg(s.stok_akhir order by s.tanggal desc, s.nama_bahan asc nulls first, s.id desc))[1] as stok_akhir,
           sum(s.total_harga) as total_harga,
           min(s.tanggal) as pertama
    from public.laporan_stok s
    where s.id_usaha = p_id_usaha and s.tanggal between p_awal and p_akhir
      and (p_kategori is null or s.kategori = p_kategori)
    group by 1) g
  order by coalesce(g.nama, '') collate "C", g.pertama, g.kunci collate "C"
$$;
revoke all on function public.laporan_stok_ringkas(text, date, date, text) from public, anon;
grant execute on function public.laporan_stok_ringkas(text, date, date, text) to authenticated;
