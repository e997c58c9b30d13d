-- The dashboard's two chart reads: each day of the period once with its total, oldest first, as
-- the caller may see them.
begin;
\ir helpers.psql
select plan(8);

-- Sales of A on three days (two rows and a kind in capitals on the 2nd, stored out of order), a
-- kind no chart counts, a day of B. Net profit of A on two days, a loss and a fraction.
insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah) values
  ('USH-AAA-AAA-001', '2025-01-05', 'penjualan', 'Cash', 300),
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'Cash', 100000),
  ('USH-AAA-AAA-001', '2025-01-02', 'Penjualan', 'Debit', 25000),
  ('USH-AAA-AAA-001', '2025-01-03', 'penjualan', 'Cash', 7),
  ('USH-AAA-AAA-001', '2025-01-04', 'beban_usaha', 'Gas', -7000),
  ('USH-BBB-BBB-002', '2025-01-03', 'penjualan', 'Cash', 1);
insert into public.laba_bersih (id_usaha, tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha,
                                sewa_penyusutan, servis_kantor, nilai_biaya_lain, biaya_lain, total_laba_bersih) values
  ('USH-AAA-AAA-001', '2025-01-03', 0, 3000, -3000, 7000, 300000, 30000, 60000, 'Air', -400000),
  ('USH-AAA-AAA-001', '2025-01-02', 175000, 17500.5, 157499.5, 25000, 0, 0, 0, '', 132499.5);

-- The answer as p_actor reads it, as jsonb (its text keeps the order of the days).
create function pg_temp.grafik(p_fn text, p_awal date, p_akhir date, p_actor text default 'admin_a',
                               p_usaha text default 'USH-AAA-AAA-001')
returns jsonb language plpgsql as $$
declare
  answer json;
begin
  perform pg_temp.act_as(p_actor);
  execute format('select public.%I($1, $2, $3)', p_fn) into answer using p_usaha, p_awal, p_akhir;
  perform set_config('role', 'none', true);
  return answer::jsonb;
end
$$;

select is(pg_temp.grafik('grafik_omzet_harian', null, null),
          '{"tanggal": ["2025-01-02", "2025-01-03", "2025-01-05"], "nilai": [125000, 7, 300]}'::jsonb,
          'sales: every day once, summed whatever the case of the kind, oldest first, no bounds');
select is(pg_temp.grafik('grafik_omzet_harian', '2025-01-03', '2025-01-05'),
          '{"tanggal": ["2025-01-03", "2025-01-05"], "nilai": [7, 300]}'::jsonb,
          'both bounds are days of the period');
select is(pg_temp.grafik('grafik_omzet_harian', null, '2025-01-02'),
          '{"tanggal": ["2025-01-02"], "nilai": [125000]}'::jsonb, 'an open start');
select is(pg_temp.grafik('grafik_laba_bersih_harian', '2025-01-01', null),
          '{"tanggal": ["2025-01-02", "2025-01-03"], "nilai": [132499.5, -400000]}'::jsonb,
          'net profit: losses and fractions as saved, an open end');
select is(pg_temp.grafik('grafik_laba_bersih_harian', '2025-01-04', '2025-01-03'),
          '{"tanggal": [], "nilai": []}'::jsonb, 'an empty period answers empty lists');
select is(pg_temp.grafik('grafik_omzet_harian', null, null, 'admin_b'),
          '{"tanggal": [], "nilai": []}'::jsonb, 'another business''s admin reads none of its days');
select is(pg_temp.outcome('anon', $$select public.grafik_omzet_harian('USH-AAA-AAA-001')$$), 'error:42501',
          'the anonymous role may not read the sales chart');
select is(pg_temp.outcome('anon', $$select public.grafik_laba_bersih_harian('USH-AAA-AAA-001')$$), 'error:42501',
          'nor the net-profit chart');

select * from finish();
rollback;
