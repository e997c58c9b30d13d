-- The stock report's fold per item and its category list, worked out by hand.
begin;
\ir helpers.psql
select plan(9);

-- January 2025 of business A. Bawang: three days (awal 10, 8, 5; beli 0, 2, 0; ambil 2, 5, 1;
-- stok_akhir 8, 5, 4; total_harga 800, 500, 400). cabai: a unit and a new name only on its later
-- row, stored under "Sayur ". Two rows without an item ID on one day. Rows outside the period, of
-- a blank category or of business B. Stored as they stand, as rows from before the later days
-- followed the earlier ones may be.
select set_config('lorenta.stok_ikut', 'on', true);
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil,
                                 stok_akhir, total_harga) values
  ('USH-AAA-AAA-001', '2025-01-03', 'BWG', 'Sayur', 'Bawang', 'kg', 5, 0, 1, 4, 400),
  ('USH-AAA-AAA-001', '2025-01-01', 'BWG', 'Sayur', 'Bawang', 'kg', 10, 0, 2, 8, 800),
  ('USH-AAA-AAA-001', '2025-01-02', 'BWG', 'Sayur', 'Bawang', 'kg', 8, 2, 5, 5, 500),
  ('USH-AAA-AAA-001', '2024-12-31', 'BWG', 'Sayur', 'Bawang', 'kg', 99, 99, 99, 99, 99),
  ('USH-AAA-AAA-001', '2025-02-01', 'BWG', 'Sayur', 'Bawang', 'kg', 99, 99, 99, 99, 99),
  ('USH-AAA-AAA-001', '2025-01-02', 'CAB', 'Sayur ', 'Cabai Rawit', 'ons', 6, 0, 2, 4, 40),
  ('USH-AAA-AAA-001', '2025-01-01', 'CAB', 'Sayur ', 'cabai', '', 5, 1, 0, 6, 60),
  ('USH-AAA-AAA-001', '2025-01-02', 'APL', 'Buah', 'apel', 'kg', 2.5, 1, 0, 3.5, 350.5),
  ('USH-AAA-AAA-001', '2025-01-05', null, 'bumbu', 'Tanpa A', null, 4, 0, 2, 7, 0),
  ('USH-AAA-AAA-001', '2025-01-05', '', 'bumbu', 'Tanpa B', '', 3, 0, 1, 2, 0),
  ('USH-AAA-AAA-001', '2025-01-04', 'KSG', '  ', 'Kosong', 'pcs', 1, 0, 0, 1, 0),
  ('USH-AAA-AAA-001', '2025-01-04', 'NUL', null, 'Nul', 'pcs', 1, 0, 0, 1, 0),
  ('USH-BBB-BBB-002', '2025-01-02', 'BWG', 'Rempah', 'Bawang', 'kg', 1, 1, 1, 1, 1);
select set_config('lorenta.stok_ikut', '', true);

create function pg_temp.ringkas(p_awal date, p_akhir date, p_kategori text, p_actor text default 'admin_a')
returns table (id_bahan text, nama_bahan text, satuan text, awal numeric, beli numeric, ambil numeric,
               stok_akhir numeric, total_harga numeric)
language plpgsql as $$
begin
  perform pg_temp.act_as(p_actor);
  return query select * from public.laporan_stok_ringkas('USH-AAA-AAA-001', p_awal, p_akhir, p_kategori);
  perform set_config('role', 'none', true);
end
$$;

select results_eq($$select * from pg_temp.ringkas('2025-01-01', '2025-01-31', null)$$,
  $$values ('BWG', 'Bawang', 'kg', 10::numeric, 2::numeric, 8::numeric, 4::numeric, 1700::numeric),
           ('KSG', 'Kosong', 'pcs', 1, 0, 0, 1, 0),
           ('NUL', 'Nul', 'pcs', 1, 0, 0, 1, 0),
           ('', 'Tanpa B', '', 3, 0, 3, 7, 0),
           ('APL', 'apel', 'kg', 2.5, 1, 0, 3.5, 350.5),
           ('CAB', 'cabai', 'ons', 5, 1, 2, 4, 100)$$,
  'every category: first awal, summed beli, ambil and value, last stok_akhir, first name, first unit, code-unit order');
select results_eq($$select * from pg_temp.ringkas('2025-01-02', '2025-01-02', null)$$,
  $$values ('BWG', 'Bawang', 'kg', 8::numeric, 2::numeric, 5::numeric, 5::numeric, 500::numeric),
           ('CAB', 'Cabai Rawit', 'ons', 6, 0, 2, 4, 40),
           ('APL', 'apel', 'kg', 2.5, 1, 0, 3.5, 350.5)$$,
  'a one-day period folds that day alone');
select results_eq($$select id_bahan from pg_temp.ringkas('2025-01-01', '2025-01-31', 'Sayur')$$,
  $$values ('BWG')$$, 'a category matches the rows stored under exactly its name');
select results_eq($$select id_bahan, nama_bahan from pg_temp.ringkas('2025-01-01', '2025-01-31', 'bumbu')$$,
  $$values ('', 'Tanpa B')$$, 'rows without an item ID are one line of their category');
select is((select count(*) from pg_temp.ringkas('2025-01-01', '2025-01-31', 'Rempah')), 0::bigint,
          'another business''s category lists nothing');
select is((select count(*) from pg_temp.ringkas('2025-01-01', '2025-01-31', null, 'admin_b')), 0::bigint,
          'another business''s admin reads nothing');

create function pg_temp.kategori(p_awal date, p_akhir date, p_actor text default 'admin_a')
returns setof text language plpgsql as $$
begin
  perform pg_temp.act_as(p_actor);
  return query select * from public.laporan_stok_kategori('USH-AAA-AAA-001', p_awal, p_akhir);
  perform set_config('role', 'none', true);
end
$$;
select results_eq($$select * from pg_temp.kategori('2025-01-01', '2025-01-31')$$,
  $$values ('Buah'), ('Sayur'), ('bumbu')$$,
  'categories trimmed, blank ones dropped, once each, in code-unit order');
select results_eq($$select * from pg_temp.kategori('2025-01-03', '2025-02-28')$$,
  $$values ('Sayur'), ('bumbu')$$, 'only the period''s categories');
select is(pg_temp.outcome('anon', $$select * from public.laporan_stok_kategori('USH-AAA-AAA-001', '2025-01-01', '2025-01-31')$$),
          'error:42501', 'the anonymous role may not read the categories');

select * from finish();
rollback;
