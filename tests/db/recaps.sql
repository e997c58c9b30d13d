-- The daily recaps and the net-profit report view on a small fixture.
begin;
\ir helpers.psql
select plan(8);

insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah) values
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'Cash', 100000),
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'E-Wallet', 50000),
  ('USH-AAA-AAA-001', '2025-01-02', 'Penjualan', 'Debit', 25000),        -- kind in another case
  ('USH-AAA-AAA-001', '2025-01-02', 'beban_usaha', 'Listrik', -20000),
  ('USH-AAA-AAA-001', '2025-01-02', 'BEBAN_USAHA', 'Air', -5000),
  ('USH-AAA-AAA-001', '2025-01-02', 'lainnya', 'x', 999),                -- a kind no recap counts
  ('USH-AAA-AAA-001', '2025-01-03', 'beban_usaha', 'Gas', -7000),        -- a day without sales
  ('USH-BBB-BBB-002', '2025-01-02', 'penjualan', 'Cash', 1);
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total) values
  ('USH-AAA-AAA-001', '2025-01-02', 'Sayur', 'BP-001', 'Bayam', 2, 'ikat', 5000, 10000),
  ('USH-AAA-AAA-001', '2025-01-02', 'Bumbu', 'BP-002', 'Garam', 0.5, 'kg', 15001, 7500.5),
  ('USH-AAA-AAA-001', '2025-01-03', 'Sayur', 'BP-001', 'Bayam', 1, 'ikat', 3000, 3000),
  ('USH-BBB-BBB-002', '2025-01-02', 'Sayur', 'BP-001', 'Bayam', 1, 'ikat', 1, 1);
insert into public.laba_bersih (id_usaha, tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha,
                                sewa_penyusutan, servis_kantor, nilai_biaya_lain, biaya_lain, total_laba_bersih, updated_at) values
  ('USH-AAA-AAA-001', '2025-01-02', 175000, 17500.5, 157499.5, 25000, 0, 0, 0, '', 132499.5, '2025-01-03 21:00:00.123'),
  ('USH-AAA-AAA-001', '2025-01-03', 0, 3000, -3000, 7000, 300000, 30000, 60000, 'Air', -400000, '2025-01-03 21:00:00.123');

select results_eq(
  $$select tanggal, id_usaha, total_omzet from public.rekap_omzet_harian order by id_usaha, tanggal$$,
  $$values ('2025-01-02'::date, 'USH-AAA-AAA-001'::text, 175000::bigint), ('2025-01-02', 'USH-BBB-BBB-002', 1)$$,
  'sales per business and day, whatever the case of the kind');
select results_eq(
  $$select tanggal, total_beban_usaha from public.rekap_beban_usaha_harian where id_usaha = 'USH-AAA-AAA-001' order by tanggal$$,
  $$values ('2025-01-02'::date, -25000::bigint), ('2025-01-03', -7000)$$,
  'operating expenses per day, negative as stored');
select results_eq(
  $$select tanggal, total from public.rekap_bahan_pokok where id_usaha = 'USH-AAA-AAA-001' order by tanggal$$,
  $$values ('2025-01-02'::date, 17500.5::numeric), ('2025-01-03', 3000)$$,
  'cost of goods per day, fractions kept');
select results_eq(
  $$select tanggal, id_usaha, total_laba_bersih from public.rekap_laba_bersih order by tanggal$$,
  $$values ('2025-01-02'::date, 'USH-AAA-AAA-001'::text, 132499.5::numeric), ('2025-01-03', 'USH-AAA-AAA-001', -400000)$$,
  'net profit per day as saved');
select results_eq(
  $$select periode, penjualan, beban_pokok, laba_kotor, beban_usaha, sewa_penyusutan, servis_kantor,
           nilai_biaya_lain, laba_bersih
      from public.laba_bersih_harian_v where id_usaha = 'USH-AAA-AAA-001' and periode >= '2025-01-03' and periode <= '2025-01-31'$$,
  $$values ('2025-01-03'::date, 0::numeric, 3000::numeric, -3000::numeric, 7000::numeric, 300000::bigint,
            30000::bigint, 60000::bigint, -400000::numeric)$$,
  'the report view renames the columns and compares its period with date text');

-- Each recap holds one row per business and day.
select is_empty($$
  select 'rekap_omzet_harian', id_usaha, tanggal from public.rekap_omzet_harian group by 2, 3 having count(*) > 1
  union all
  select 'rekap_beban_usaha_harian', id_usaha, tanggal from public.rekap_beban_usaha_harian group by 2, 3 having count(*) > 1
  union all
  select 'rekap_bahan_pokok', id_usaha, tanggal from public.rekap_bahan_pokok group by 2, 3 having count(*) > 1
  union all
  select 'rekap_laba_bersih', id_usaha, tanggal from public.rekap_laba_bersih group by 2, 3 having count(*) > 1$$,
  'no recap repeats a business and day');

-- Read as the admin of A: the recaps follow the tables' row-level security.
select pg_temp.act_as('admin_a');
select results_eq(
  $$select id_usaha, total_omzet from public.rekap_omzet_harian$$,
  $$values ('USH-AAA-AAA-001'::text, 175000::bigint)$$,
  'a reader sees the recaps of his own business only');
reset role;
select pg_temp.act_as('admin_b');
select is_empty($$select 1 from public.rekap_bahan_pokok where id_usaha = 'USH-AAA-AAA-001'$$,
                'another business''s admin sees none of them');
reset role;

select * from finish();
rollback;
