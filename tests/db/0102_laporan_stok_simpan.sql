-- Opening a stock day and saving it: the opening state per item worked out by hand, who may save,
-- what a save replaces, the input it refuses, and a failure midway.
begin;
\ir helpers.psql
select plan(34);

-- Business A, March 2025. Tomat: the worked example (bought 1st and 3rd, used on the 2nd and 3rd).
-- Ayam: one snapshot on the 1st, then two days without rows. Garam: used 15 of 10 on the 1st, the
-- deficit met by the 2nd's purchase. Es Batu: a purchase at price 0. Kol: bought 0 only. Susu: a
-- row of the 4th alone. Rows after the day, without an item ID, or of business B count nowhere.
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga) values
  ('USH-AAA-AAA-001', '2025-03-01', 'Sayur', 'TOM', 'Tomat', 10, 'kg', 12000),
  ('USH-AAA-AAA-001', '2025-03-03', 'Sayur', 'TOM', 'Tomat', 5, 'kg', 13000),
  ('USH-AAA-AAA-001', '2025-03-04', 'Sayur', 'TOM', 'Tomat', 6, 'kg', 12500),
  ('USH-AAA-AAA-001', '2025-03-05', 'Sayur', 'TOM', 'Tomat', 3, 'kg', 14000),
  ('USH-AAA-AAA-001', '2025-03-06', 'Sayur', 'TOM', 'Tomat', 6, 'kg', 12500),
  ('USH-AAA-AAA-001', '2025-03-01', 'Daging', 'AYM', 'Ayam', 2.5, 'kg', 30000),
  ('USH-AAA-AAA-001', '2025-03-01', 'Bumbu', 'GRM', 'Garam', 10, 'pcs', 1000),
  ('USH-AAA-AAA-001', '2025-03-02', 'Bumbu', 'GRM', 'Garam', 10, 'pcs', 2000),
  ('USH-AAA-AAA-001', '2025-03-01', 'Minuman', 'ES', 'Es Batu', 2, 'pcs', 5000),
  ('USH-AAA-AAA-001', '2025-03-02', 'Minuman', 'ES', 'Es Batu', 4, 'pcs', 0),
  ('USH-AAA-AAA-001', '2025-03-02', 'Sayur', 'KOL', 'Kol', 0, 'kg', 7000),
  ('USH-BBB-BBB-002', '2025-03-01', 'Sayur', 'TOM', 'Tomat', 100, 'kg', 1);
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil,
                                 stok_akhir, total_harga) values
  ('USH-AAA-AAA-001', '2025-03-02', 'TOM', 'Sayur', 'Tomat', 'kg', 10, 0, 4, 6, 72000),
  ('USH-AAA-AAA-001', '2025-03-03', 'TOM', 'Sayur ', 'Tomat Merah', 'kg', 6, 5, 3, 8, 101000),
  ('USH-AAA-AAA-001', '2025-03-04', 'TOM', 'Sayur', 'Tomat', 'kg', 8, 6, 9, 5, 62500),
  ('USH-AAA-AAA-001', '2025-03-01', 'AYM', 'Daging', 'Ayam', 'kg', 0, 2.5, 0, 2.5, 75000),
  ('USH-AAA-AAA-001', '2025-03-01', 'GRM', 'Bumbu', 'Garam', 'pcs', 0, 10, 15, -5, 0),
  ('USH-AAA-AAA-001', '2025-03-02', 'GRM', 'Bumbu', 'Garam', 'pcs', -5, 10, 0, 5, 10000),
  ('USH-AAA-AAA-001', '2025-03-02', 'ES', 'Minuman', 'Es Batu', 'pcs', 2, 4, 1, 5, 5000),
  ('USH-AAA-AAA-001', '2025-03-04', 'SUS', 'Minuman', 'Susu', 'liter', 0, 0, 0, 0, 0),
  ('USH-AAA-AAA-001', '2025-03-01', null, 'Sayur', 'Tanpa ID', '', 0, 0, 99, -99, 0),
  ('USH-BBB-BBB-002', '2025-03-02', 'TOM', 'Sayur', 'Tomat', 'kg', 100, 0, 50, 50, 50);

-- The opening state of a day as business A's admin sees it: (item, snapshot day, snapshot
-- closing stock, stored usage of the day, layers, deficit).
create function pg_temp.pembuka(p_tanggal date)
returns table (id_bahan text, dari date, stok numeric, ambil numeric, lapisan jsonb, kurang numeric)
language plpgsql as $$
begin
  perform pg_temp.act_as('admin_a');
  return query select p.id_bahan, (p.sebelum ->> 'tanggal')::date, (p.sebelum ->> 'stok_akhir')::numeric,
                      (p.tersimpan ->> 'ambil')::numeric, p.lapisan, p.kurang
               from public.stok_pembuka('USH-AAA-AAA-001', p_tanggal) p;
  perform set_config('role', 'none', true);
end
$$;

select results_eq($$select * from pg_temp.pembuka('2025-03-04')$$,
  $$values ('AYM', '2025-03-01'::date, 2.5::numeric, null::numeric, '[{"jumlah": 2.5, "harga": 30000}]'::jsonb, 0::numeric),
           ('ES', '2025-03-02', 5, null, '[{"jumlah": 1, "harga": 5000}, {"jumlah": 4, "harga": 0}]', 0),
           ('GRM', '2025-03-02', 5, null, '[{"jumlah": 5, "harga": 2000}]', 0),
           ('SUS', null, null, 0, '[]', 0),
           ('TOM', '2025-03-03', 8, 9, '[{"jumlah": 3, "harga": 12000}, {"jumlah": 5, "harga": 13000}]', 0)$$,
  'the 4th: latest snapshots across a skipped day, layers left after the usage, the price-0 layer, rows of the day');
select results_eq($$select * from pg_temp.pembuka('2025-03-02')$$,
  $$values ('AYM', '2025-03-01'::date, 2.5::numeric, null::numeric, '[{"jumlah": 2.5, "harga": 30000}]'::jsonb, 0::numeric),
           ('ES', null, null, 1, '[{"jumlah": 2, "harga": 5000}]', 0),
           ('GRM', '2025-03-01', -5, 0, '[]', 5),
           ('TOM', null, null, 4, '[{"jumlah": 10, "harga": 12000}]', 0)$$,
  'the 2nd: the usage the layers could not meet is the deficit');
select results_eq($$select id_bahan, lapisan, kurang from pg_temp.pembuka('2025-03-03') where id_bahan = 'GRM'$$,
  $$values ('GRM', '[{"jumlah": 5, "harga": 2000}]'::jsonb, 0::numeric)$$,
  'the 3rd: the 2nd''s purchase met the deficit first, 5 at 2.000 are left');
select results_eq($$select * from pg_temp.pembuka('2025-03-01')$$,
  $$values ('AYM', null::date, null::numeric, 0::numeric, '[]'::jsonb, 0::numeric),
           ('GRM', null, null, 15, '[]', 0)$$,
  'the first day knows only its own rows');
select results_eq($$select p.sebelum, p.tersimpan - 'versi' from public.stok_pembuka('USH-AAA-AAA-001', '2025-03-04') p
                   where p.id_bahan = 'TOM'$$,
  $$values ('{"tanggal": "2025-03-03", "kategori": "Sayur ", "nama_bahan": "Tomat Merah", "satuan": "kg",
              "stok_akhir": 8}'::jsonb,
            '{"kategori": "Sayur", "nama_bahan": "Tomat", "satuan": "kg", "awal": 8, "beli": 6, "ambil": 9,
              "stok_akhir": 5, "total_harga": 62500}'::jsonb)$$,
  'the later snapshot names the item; the stored row of the day comes whole');
select is(pg_temp.outcome(actor, $$select * from public.stok_pembuka('USH-AAA-AAA-001', '2025-03-04')$$), expected,
          'opening business A''s day as ' || actor)
from (values ('admin_b', 'rows=0'), ('staff_b', 'rows=0'), ('anon', 'error:42501')) as c (actor, expected);

-- Saving: the 6th holds a row of each kind a save can meet.
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil,
                                 stok_akhir, total_harga) values
  ('USH-AAA-AAA-001', '2025-03-06', 'TOM', 'Sayur ', 'Tomat', 'kg', 1, 0, 0, 1, 1),
  ('USH-AAA-AAA-001', '2025-03-06', 'KOL', 'Sayur', 'Kol', 'kg', 1, 0, 0, 1, 1),
  ('USH-AAA-AAA-001', '2025-03-06', null, 'Sayur', 'Tanpa ID', '', 1, 0, 0, 1, 1),
  ('USH-AAA-AAA-001', '2025-03-06', 'GRM', 'Bumbu', 'Garam', 'pcs', 1, 0, 0, 1, 1),
  ('USH-AAA-AAA-001', '2025-03-06', 'AYM', 'Daging', 'Ayam', 'kg', 1, 0, 0, 1, 1),
  ('USH-AAA-AAA-001', '2025-03-07', 'TOM', 'Sayur', 'Tomat', 'kg', 7, 0, 0, 7, 7),
  ('USH-BBB-BBB-002', '2025-03-06', 'TOM', 'Sayur', 'Tomat', 'kg', 3, 0, 0, 3, 3);

-- The stored rows of a day as (item, category, name, unit, awal, beli, ambil, stok_akhir, total_harga).
create function pg_temp.hari(p_usaha text, p_tanggal date)
returns table (id_bahan text, kategori text, nama_bahan text, satuan text, awal numeric, beli numeric,
               ambil numeric, stok_akhir numeric, total_harga numeric)
language sql as $$
  select id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil, stok_akhir, total_harga
  from public.laporan_stok where id_usaha = p_usaha and tanggal = p_tanggal
  order by id_bahan nulls first
$$;
create temp table sebelum_simpan as select * from pg_temp.hari('USH-AAA-AAA-001', '2025-03-06');

create function pg_temp.simpan(p_kategori text, p_rows text, p_tanggal text default '2025-03-06')
returns text language sql as $$
  select format($q$select public.simpan_laporan_stok('USH-AAA-AAA-001', %L, %L, %L)$q$, p_tanggal, p_kategori, p_rows)
$$;

select is(pg_temp.outcome(actor, pg_temp.simpan('Sayur',
            '[{"id_bahan":"TOM","awal":1,"beli":0,"ambil":0,"total_harga":0}]')), expected, 'a save as ' || actor)
from (values ('admin_a', 'rows=1'), ('staff_a', 'error:42501'), ('admin_b', 'error:42501'),
             ('staff_b', 'error:42501'), ('anon', 'error:42501')) as c (actor, expected);

select is(pg_temp.outcome('admin_a', pg_temp.simpan(kategori, rows_, tanggal)), 'error:22023', why)
from (values
  ('Sayur', '{"id_bahan":"TOM"}', '2025-03-06', 'rows that are not an array'),
  ('Sayur', '[]', '2025-03-06', 'no rows'),
  ('Sayur', '[{"awal":1,"beli":0,"ambil":0,"total_harga":0}]', '2025-03-06', 'a row without an item ID'),
  ('Sayur', '[{"id_bahan":"  ","awal":1,"beli":0,"ambil":0,"total_harga":0}]', '2025-03-06', 'a blank item ID'),
  ('Sayur', '[{"id_bahan":7,"awal":1,"beli":0,"ambil":0,"total_harga":0}]', '2025-03-06', 'an item ID that is no text'),
  ('Sayur', '[{"id_bahan":"TOM","awal":"1","beli":0,"ambil":0,"total_harga":0}]', '2025-03-06', 'a number as text'),
  ('Sayur', '[{"id_bahan":"TOM","awal":1,"beli":0,"ambil":0}]', '2025-03-06', 'a row without its value'),
  ('Sayur', '[{"id_bahan":"TOM","awal":1,"beli":0,"ambil":0,"total_harga":0},
              {"id_bahan":"TOM","awal":2,"beli":0,"ambil":0,"total_harga":0}]', '2025-03-06', 'an item twice'),
  (' ', '[{"id_bahan":"TOM","awal":1,"beli":0,"ambil":0,"total_harga":0}]', '2025-03-06', 'a blank category'),
  ('Sayur', '[{"id_bahan":"TOM","awal":1,"beli":0,"ambil":0,"total_harga":0}]', null, 'no day')
) as c (kategori, rows_, tanggal, why);
select results_eq($$select * from pg_temp.hari('USH-AAA-AAA-001', '2025-03-06')$$, $$select * from sebelum_simpan$$,
                  'refused and undone saves left the day as it was');

-- One category: its rows of the day (any spelling with blanks around it) and every other row of
-- the items it stores give way; the other categories' rows stay. A row keeps the opening and usage
-- sent; its purchase is the day's and its value follows from the stored history, whatever was sent.
select is(pg_temp.run_as('admin_a', pg_temp.simpan(' Sayur ',
  '[{"id_bahan":"TOM","kategori":"Lain","nama_bahan":"Tomat","satuan":"kg","awal":8,"beli":6,"ambil":9,"total_harga":62500},
    {"id_bahan":"GRM","nama_bahan":"Garam","awal":2.5,"beli":3,"ambil":0.75,"total_harga":30862.5}]')), '2',
  'a category''s save answers the rows it stored');
select results_eq($$select * from pg_temp.hari('USH-AAA-AAA-001', '2025-03-06')$$,
  $$values ('AYM', 'Daging', 'Ayam', 'kg', 1::numeric, 0::numeric, 0::numeric, 1::numeric, 75000::numeric),
           ('GRM', 'Sayur', 'Garam', '', 2.5, 0, 0.75, 1.75, 8500),
           ('TOM', 'Sayur', 'Tomat', 'kg', 8, 6, 9, 5, 62500)$$,
  'the category''s rows are replaced, stok_akhir is awal + beli - ambil, the item''s Bumbu row went too');

-- Every category: the whole day is replaced, each row under its own category, trimmed.
select is(pg_temp.run_as('admin_a', pg_temp.simpan(null,
  '[{"id_bahan":"TOM","kategori":" Sayur ","nama_bahan":"Tomat","satuan":"kg","awal":5,"beli":6,"ambil":12,"total_harga":0},
    {"id_bahan":"ES","nama_bahan":"Es Batu","awal":0,"beli":0,"ambil":0,"total_harga":0}]')), '2',
  'a save of every category answers the rows it stored');
select results_eq($$select * from pg_temp.hari('USH-AAA-AAA-001', '2025-03-06')$$,
  $$values ('ES', '', 'Es Batu', '', 0::numeric, 0::numeric, 0::numeric, 0::numeric, 5000::numeric),
           ('TOM', 'Sayur', 'Tomat', 'kg', 5, 6, 12, -1, 25000)$$,
  'every row of the day is replaced; a negative closing stock is kept');
select results_eq($$select * from pg_temp.hari('USH-AAA-AAA-001', '2025-03-07')$$,
  $$values ('TOM', 'Sayur', 'Tomat', 'kg', -1::numeric, 0::numeric, 0::numeric, -1::numeric, 25000::numeric)$$,
  'the later day opens from the saved one');
select results_eq($$select * from pg_temp.hari('USH-BBB-BBB-002', '2025-03-06')$$,
  $$values ('TOM', 'Sayur', 'Tomat', 'kg', 3::numeric, 0::numeric, 0::numeric, 3::numeric, 50::numeric)$$,
  'another business is untouched');

select throws_ok($$insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori)
                   values ('USH-AAA-AAA-001', '2025-03-06', 'TOM', 'Lain')$$,
                 '23505', null, 'an item keeps one row a day');
select lives_ok($$insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori)
                  values ('USH-AAA-AAA-001', '2025-03-06', null, 'Lain'), ('USH-AAA-AAA-001', '2025-03-06', null, 'Lain')$$,
                'rows without an item ID are not held to it');

-- A failure after the day's rows were deleted undoes the whole save.
create function pg_temp.fail_on_insert() returns trigger language plpgsql as $$
begin
  if new.id_bahan = 'GAGAL' then
    raise exception 'injected failure';
  end if;
  return new;
end
$$;
create trigger fail_on_insert before insert on public.laporan_stok
  for each row execute function pg_temp.fail_on_insert();
create temp table sebelum_gagal as select * from pg_temp.hari('USH-AAA-AAA-001', '2025-03-06');
select throws_ok($$select pg_temp.run_as('admin_a', pg_temp.simpan(null,
  '[{"id_bahan":"TOM","awal":1,"beli":0,"ambil":0,"total_harga":0},
    {"id_bahan":"GAGAL","awal":1,"beli":0,"ambil":0,"total_harga":0}]'))$$,
  'P0001', 'injected failure', 'the failure reaches the caller');
drop trigger fail_on_insert on public.laporan_stok;
select results_eq($$select * from pg_temp.hari('USH-AAA-AAA-001', '2025-03-06')$$, $$select * from sebelum_gagal$$,
                  'the day is as before the failed save');

select * from finish();
rollback;
