-- Writes that hold a second or late arrival: the net-profit save under an ID and a version, the
-- reports' deletions of the rows they listed (the stock report's of the lines as it showed them),
-- and a day's note changed from the one shown.
begin;
\ir helpers.psql
select plan(30);

create function pg_temp.rows(s date, e date, sewa int) returns jsonb
language sql as $$
  select jsonb_agg(jsonb_build_object(
           'tanggal', to_char(d, 'YYYY-MM-DD'), 'penjualan', 0, 'beban_pokok_penjualan', 0, 'laba_kotor', 0,
           'beban_usaha', 0, 'sewa_penyusutan', sewa, 'servis_kantor', 0, 'nilai_biaya_lain', 0, 'biaya_lain', '',
           'total_laba_bersih', -sewa, 'updated_at', '2025-01-05T21:00:00.123') order by d)
  from generate_series(s::timestamp, e::timestamp, interval '1 day') as d
$$;
create function pg_temp.save(p_id text, p_versi bigint, sewa int, s text default '2025-01-02',
                             e text default '2025-01-03') returns text
language sql as $$
  select format('select public.simpan_laba_bersih(%L, %L, %L, %L, %L, %s)', 'USH-AAA-AAA-001', s, e,
                pg_temp.rows(s::date, e::date, sewa), p_id, coalesce(p_versi::text, 'null'))
$$;
create function pg_temp.sewa() returns text
language sql as $$
  select string_agg(sewa_penyusutan::text, ' ' order by tanggal) from public.laba_bersih
  where id_usaha = 'USH-AAA-AAA-001'
$$;
create function pg_temp.versi() returns bigint
language sql as $$ select max(versi) from public.laba_bersih where id_usaha = 'USH-AAA-AAA-001' $$;

-- Net profit: a repeat answers as the first; a save read before a newer one is refused.
select is(pg_temp.run_as('admin_a', pg_temp.save('10000000-0000-4000-8000-000000000001', 0, 5)), '2', 'a save');
create temp table first_versi as select pg_temp.versi() as v;
select is(pg_temp.run_as('admin_a', pg_temp.save('10000000-0000-4000-8000-000000000001', 0, 5)), '2',
          'its repeat answers the same');
select is(pg_temp.versi(), (select v from first_versi), 'and stores nothing new');
select is(pg_temp.outcome('admin_a', pg_temp.save('10000000-0000-4000-8000-000000000002', 0, 7, '2025-01-03',
                                                  '2025-01-04')), 'error:40001',
          'a save that read an older state of an overlapping range is refused');
select is(pg_temp.sewa(), '5 5', 'the newer rows stay');
select is(pg_temp.outcome('admin_a', pg_temp.save('10000000-0000-4000-8000-000000000002',
                                                  (select v from first_versi), 7, '2025-01-03', '2025-01-04')),
          'rows=1', 'one that read it is stored');
select is(pg_temp.outcome('admin_a', pg_temp.save('10000000-0000-4000-8000-000000000003', 0, 9, '2025-02-01',
                                                  '2025-02-01')), 'rows=1', 'so is one no newer save overlaps');
select is(pg_temp.run_as('admin_a', format('select public.simpan_laba_bersih(%L, %L, %L, %L)', 'USH-AAA-AAA-001',
                                           '2025-03-01', '2025-03-01', pg_temp.rows('2025-03-01', '2025-03-01', 3))),
          '1', 'the earlier form still saves');
select ok((select versi from public.laba_bersih where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-03-01')
            > (select v from first_versi), 'and numbers its rows');

-- Net-profit deletion: the listed days as read; a day saved again since stays.
select is(pg_temp.run_as('admin_a', format('select public.hapus_laba_bersih(%L, %L, %s, %L)', 'USH-AAA-AAA-001',
                                           '{2025-01-02,2025-03-01}', (select v from first_versi),
                                           '20000000-0000-4000-8000-000000000001')), '1',
          'a deletion removes the days as the report read them');
select is((select count(*) from public.laba_bersih where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-03-01'),
          1::bigint, 'not one saved after the read');
select is(pg_temp.run_as('admin_a', format('select public.hapus_laba_bersih(%L, %L, %s, %L)', 'USH-AAA-AAA-001',
                                           '{2025-01-02,2025-03-01}', 1000000, '20000000-0000-4000-8000-000000000001')),
          '1', 'its repeat answers the first count and deletes nothing more');
select is((select count(*) from public.laba_bersih where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-03-01'),
          1::bigint, 'the later day is still there');

-- Sales deletion by the rows listed.
insert into public.transaksi_harian (id, id_usaha, tanggal, jenis_transaksi, kategori, jumlah, keterangan) values
  ('30000000-0000-4000-8000-000000000001', 'USH-AAA-AAA-001', '2025-04-01', 'penjualan', 'Cash', 10, 'hujan'),
  ('30000000-0000-4000-8000-000000000002', 'USH-AAA-AAA-001', '2025-04-01', 'penjualan', 'Debit', 20, 'hujan'),
  ('30000000-0000-4000-8000-000000000003', 'USH-BBB-BBB-002', '2025-04-01', 'penjualan', 'Cash', 30, null);
select is(pg_temp.outcome(actor, format('select public.hapus_transaksi_harian(%L, %L, %L)', 'USH-AAA-AAA-001',
                                        '{30000000-0000-4000-8000-000000000001}', gen_random_uuid())),
          'error:42501', 'a deletion as ' || actor || ' is refused')
from (values ('staff_a'), ('admin_b')) as c (actor);
select is(pg_temp.run_as('admin_a', format('select public.hapus_transaksi_harian(%L, %L, %L)', 'USH-AAA-AAA-001',
                                           '{30000000-0000-4000-8000-000000000001,30000000-0000-4000-8000-000000000003}',
                                           '40000000-0000-4000-8000-000000000001')), '1',
          'only the business''s own listed rows go');
select is((select count(*) from public.transaksi_harian where tanggal = '2025-04-01'), 2::bigint,
          'the rest of the day and the other business stay');

-- The note: from the one shown; a late one over a newer note is refused; a repeat goes through.
select is(pg_temp.run_as('admin_a', $$select public.ubah_keterangan_transaksi('USH-AAA-AAA-001', '2025-04-01',
                                      'hujan', 'cerah')$$), '1', 'a note changed from the one shown');
select is(pg_temp.outcome('admin_a', $$select public.ubah_keterangan_transaksi('USH-AAA-AAA-001', '2025-04-01',
                                       'mendung', 'badai')$$), 'error:40001', 'a note changed from an older one is refused');
select is(pg_temp.run_as('admin_a', $$select public.ubah_keterangan_transaksi('USH-AAA-AAA-001', '2025-04-01',
                                      'hujan', 'cerah')$$), '1', 'a repeat finds its own note');
select is((select keterangan from public.transaksi_harian where id = '30000000-0000-4000-8000-000000000002'), 'cerah',
          'the note is the newer one');

-- Stock deletion: the lines as shown; a line changed since, an unlisted item, another category or
-- period keep their rows; a repeat answers the first count; the later days follow.
set local lorenta.stok_ikut = 'on';   -- the rows as written here, without the follow-up
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, awal, beli, ambil, stok_akhir,
                                 total_harga) values
  ('USH-AAA-AAA-001', '2025-04-30', 'BWG', 'Sayur', 'Bawang', 12, 0, 2, 10, 100),
  ('USH-AAA-AAA-001', '2025-05-01', 'BWG', 'Sayur', 'Bawang', 10, 0, 2, 8, 80),
  ('USH-AAA-AAA-001', '2025-05-02', 'BWG', 'Sayur', 'Bawang', 8, 0, 1.5, 6.5, 65),
  ('USH-AAA-AAA-001', '2025-05-03', 'BWG', 'Sayur', 'Bawang', 6.5, 0, 1, 5.5, 55),
  ('USH-AAA-AAA-001', '2025-05-01', 'CAB', 'Sayur', 'Cabai', 4, 0, 1, 3, 30),
  ('USH-AAA-AAA-001', '2025-05-01', 'TOM', 'Sayur', 'Tomat', 4, 0, 1, 3, 30),
  ('USH-AAA-AAA-001', '2025-05-01', 'GAR', 'Bumbu', 'Garam', 4, 0, 1, 3, 30),
  ('USH-AAA-AAA-001', '2025-05-01', null, 'Sayur', 'Tanpa ID', 1, 0, 1, 0, 0),
  ('USH-BBB-BBB-002', '2025-05-01', 'BWG', 'Sayur', 'Bawang', 10, 0, 2, 8, 80);
set local lorenta.stok_ikut = 'off';
create function pg_temp.hapus_stok(p_id text, p_baris jsonb, p_kategori text default 'Sayur') returns text
language sql as $$
  select format('select public.hapus_laporan_stok(%L, %L, %L, %L, %L, %L)', 'USH-AAA-AAA-001', '2025-05-01',
                '2025-05-02', p_kategori, p_baris, p_id)
$$;
create function pg_temp.stok() returns text
language sql as $$
  select string_agg(coalesce(id_bahan, '-') || '@' || extract(day from tanggal) || '=' || awal::text, ' '
                    order by id_bahan nulls first, tanggal)
  from public.laporan_stok where id_usaha = 'USH-AAA-AAA-001'
$$;
select is(pg_temp.outcome(actor, pg_temp.hapus_stok(gen_random_uuid()::text, '[]')), 'error:42501',
          'a stock deletion as ' || actor || ' is refused')
from (values ('staff_a'), ('admin_b')) as c (actor);
select is(pg_temp.run_as('admin_a', pg_temp.hapus_stok('50000000-0000-4000-8000-000000000001', $$[
            {"id_bahan": "BWG", "awal": "10", "beli": "0", "ambil": "3.5", "stok_akhir": "6.5", "total_harga": "145"},
            {"id_bahan": "TOM", "awal": "4", "beli": "0", "ambil": "0", "stok_akhir": "4", "total_harga": "40"},
            {"id_bahan": "", "awal": "1", "beli": "0", "ambil": "1", "stok_akhir": "0", "total_harga": "0"}]$$)),
          '3', 'the lines that still stand as shown lose their rows of the period and category');
select is(pg_temp.stok(), 'BWG@30=12 BWG@3=10 CAB@1=4 GAR@1=4 TOM@1=4',
          'a line changed since, an unlisted item, another category and a later day stay; that day follows');
select is(pg_temp.run_as('admin_a', pg_temp.hapus_stok('50000000-0000-4000-8000-000000000001', $$[
            {"id_bahan": "CAB", "awal": "4", "beli": "0", "ambil": "1", "stok_akhir": "3", "total_harga": "30"}]$$)),
          '3', 'its repeat answers the first count');
select is(pg_temp.stok(), 'BWG@30=12 BWG@3=10 CAB@1=4 GAR@1=4 TOM@1=4', 'and deletes nothing more');
select is(pg_temp.run_as('admin_a', pg_temp.hapus_stok('50000000-0000-4000-8000-000000000002', $$[
            {"id_bahan": "CAB", "awal": "4", "beli": "0", "ambil": "1", "stok_akhir": "3", "total_harga": "30"},
            {"id_bahan": "GAR", "awal": "4", "beli": "0", "ambil": "1", "stok_akhir": "3", "total_harga": "30"}]$$,
                                                 null)), '2', 'every category: the items'' lines as shown');
select is(pg_temp.stok(), 'BWG@30=12 BWG@3=10 TOM@1=4', 'the rest stays');
select is((select count(*) from public.laporan_stok where id_usaha = 'USH-BBB-BBB-002'), 1::bigint,
          'another business''s rows are never touched');

select * from finish();
rollback;
