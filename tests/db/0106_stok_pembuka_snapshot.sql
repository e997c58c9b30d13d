-- Opening a stock day from a checkpoint: the checkpoints and the answers started from them worked
-- out by hand, every answer against the fold without checkpoints, the writes that remove them,
-- the save that keeps one, and who may read or write them.
begin;
\ir helpers.psql
select plan(32);

-- Business A, March 2025. Tomat: bought on the 1st, 3rd, 5th and 7th, used on the 2nd, 3rd, 4th
-- and 6th; its checkpoint of the 4th lies between them. Garam: used 15 of 10 on the 1st, a
-- checkpoint with a deficit, met by the purchases after it. Es Batu: a checkpoint of the 2nd,
-- then a negative usage that gives back what the checkpoint had taken.
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga) values
  ('USH-AAA-AAA-001', '2025-03-01', 'Sayur', 'TOM', 'Tomat', 10, 'kg', 12000),
  ('USH-AAA-AAA-001', '2025-03-03', 'Sayur', 'TOM', 'Tomat', 5, 'kg', 13000),
  ('USH-AAA-AAA-001', '2025-03-05', 'Sayur', 'TOM', 'Tomat', 4, 'kg', 14000),
  ('USH-AAA-AAA-001', '2025-03-07', 'Sayur', 'TOM', 'Tomat', 6, 'kg', 15000),
  ('USH-AAA-AAA-001', '2025-03-01', 'Bumbu', 'GRM', 'Garam', 10, 'pcs', 1000),
  ('USH-AAA-AAA-001', '2025-03-02', 'Bumbu', 'GRM', 'Garam', 10, 'pcs', 2000),
  ('USH-AAA-AAA-001', '2025-03-03', 'Bumbu', 'GRM', 'Garam', 3, 'pcs', 2500),
  ('USH-AAA-AAA-001', '2025-03-01', 'Minuman', 'ES', 'Es Batu', 5, 'pcs', 5000),
  ('USH-AAA-AAA-001', '2025-03-02', 'Minuman', 'ES', 'Es Batu', 5, 'pcs', 6000);
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil,
                                 stok_akhir, total_harga) values
  ('USH-AAA-AAA-001', '2025-03-02', 'TOM', 'Sayur', 'Tomat', 'kg', 10, 0, 4, 6, 0),
  ('USH-AAA-AAA-001', '2025-03-03', 'TOM', 'Sayur', 'Tomat', 'kg', 6, 5, 3, 8, 0),
  ('USH-AAA-AAA-001', '2025-03-04', 'TOM', 'Sayur', 'Tomat', 'kg', 8, 0, 6, 2, 0),
  ('USH-AAA-AAA-001', '2025-03-06', 'TOM', 'Sayur', 'Tomat', 'kg', 6, 0, 2, 4, 0),
  ('USH-AAA-AAA-001', '2025-03-01', 'GRM', 'Bumbu', 'Garam', 'pcs', 0, 10, 15, -5, 0),
  ('USH-AAA-AAA-001', '2025-03-03', 'GRM', 'Bumbu', 'Garam', 'pcs', 5, 3, 2, 6, 0),
  ('USH-AAA-AAA-001', '2025-03-02', 'ES', 'Minuman', 'Es Batu', 'pcs', 5, 5, 8, 2, 0),
  ('USH-AAA-AAA-001', '2025-03-03', 'ES', 'Minuman', 'Es Batu', 'pcs', 2, 0, -3, 5, 0);

-- The rows' own follow-up leaves checkpoints too (0107); these cases make theirs by hand.
delete from derived.stok_fifo_titik;
select is(derived.stok_fifo_simpan_titik('USH-AAA-AAA-001', '2025-03-01', '{GRM}'), 1, 'a checkpoint of one item');
select derived.stok_fifo_simpan_titik('USH-AAA-AAA-001', '2025-03-02', '{ES}'),
       derived.stok_fifo_simpan_titik('USH-AAA-AAA-001', '2025-03-04', '{TOM}');

select results_eq($$select id_bahan, tanggal, dipakai, lapisan, kurang from derived.stok_fifo_titik order by id_bahan$$,
  $$values ('ES'::text, '2025-03-02'::date, 8::numeric, '[{"jumlah": 2, "harga": 6000}]'::jsonb, 0::numeric),
           ('GRM', '2025-03-01', 15, '[]', 5),
           ('TOM', '2025-03-04', 13, '[{"jumlah": 2, "harga": 13000}]', 0)$$,
  'each checkpoint holds the usage so far, the layers left after it and the deficit');

-- The layers and deficit of a day as business A's admin opens it.
create function pg_temp.lapisan(p_tanggal date)
returns table (id_bahan text, lapisan jsonb, kurang numeric)
language plpgsql as $$
begin
  perform pg_temp.act_as('admin_a');
  return query select p.id_bahan, p.lapisan, p.kurang from public.stok_pembuka('USH-AAA-AAA-001', p_tanggal) p;
  perform set_config('role', 'none', true);
end
$$;

select results_eq($$select * from pg_temp.lapisan('2025-03-08')$$,
  $$values ('ES'::text, '[{"jumlah": 5, "harga": 6000}]'::jsonb, 0::numeric),
           ('GRM', '[{"jumlah": 3, "harga": 2000}, {"jumlah": 3, "harga": 2500}]', 0),
           ('TOM', '[{"jumlah": 4, "harga": 14000}, {"jumlah": 6, "harga": 15000}]', 0)$$,
  'the 8th: the usage after each checkpoint taken from its layers, the purchases after it added behind');
select results_eq($$select * from pg_temp.lapisan('2025-03-02') where id_bahan = 'GRM'$$,
  $$values ('GRM'::text, '[]'::jsonb, 5::numeric)$$,
  'the day after a checkpoint with a deficit keeps the deficit');
select results_eq($$select * from pg_temp.lapisan('2025-03-03') where id_bahan in ('ES', 'GRM')$$,
  $$values ('ES'::text, '[{"jumlah": 2, "harga": 6000}]'::jsonb, 0::numeric),
           ('GRM', '[{"jumlah": 5, "harga": 2000}]', 0)$$,
  'the 3rd: the deficit met by the next purchase first');

-- Every answer of the 1st to the 9th as the fold without checkpoints gives it.
create temp table dengan_titik as
  select d::date as hari, p.* from generate_series('2025-03-01'::date, '2025-03-09', interval '1 day') d
  cross join lateral public.stok_pembuka('USH-AAA-AAA-001', d::date) p;
savepoint tanpa_titik;
delete from derived.stok_fifo_titik;
select results_eq($$select * from dengan_titik order by hari, id_bahan$$,
  $$select d::date, p.* from generate_series('2025-03-01'::date, '2025-03-09', interval '1 day') d
    cross join lateral public.stok_pembuka('USH-AAA-AAA-001', d::date) p order by 1, 2$$,
  'every day of every item answers as without checkpoints');
rollback to savepoint tanpa_titik;

-- A write on or before a checkpoint's day removes it; a later one leaves it. Either way the
-- write's follow-up keeps one on the item's last stored day of the month (0107).
create function pg_temp.titik(p_bahan text) returns date[]
language sql as $$
  select array(select tanggal from derived.stok_fifo_titik where id_bahan = p_bahan order by tanggal)
$$;
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil,
                                 stok_akhir, total_harga)
  values ('USH-AAA-AAA-001', '2025-03-05', 'TOM', 'Sayur', 'Tomat', 'kg', 0, 4, 1, 3, 0);
select is(pg_temp.titik('TOM'), '{2025-03-04,2025-03-06}'::date[], 'a stock row after the checkpoint leaves it');
select results_eq($$select lapisan from pg_temp.lapisan('2025-03-08') where id_bahan = 'TOM'$$,
  $$values ('[{"jumlah": 3, "harga": 14000}, {"jumlah": 6, "harga": 15000}]'::jsonb)$$,
  'and is folded after it');
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)
  values ('USH-AAA-AAA-001', '2025-03-02', 'Sayur', 'TOM', 'Tomat', 1, 'kg', 11000);
select is(pg_temp.titik('TOM'), '{2025-03-06}'::date[], 'a purchase before the checkpoint removes it');
select results_eq($$select lapisan from pg_temp.lapisan('2025-03-08') where id_bahan = 'TOM'$$,
  $$values ('[{"jumlah": 4, "harga": 14000}, {"jumlah": 6, "harga": 15000}]'::jsonb)$$,
  'the purchase of the 2nd is used before the later ones, one more of the 5th''s is left');
delete from public.laporan_stok where id_bahan = 'GRM' and tanggal = '2025-03-03';
select is(pg_temp.titik('GRM'), '{2025-03-01}'::date[], 'a deleted stock row after the checkpoint leaves it');
select results_eq($$select lapisan, kurang from pg_temp.lapisan('2025-03-04') where id_bahan = 'GRM'$$,
  $$values ('[{"jumlah": 5, "harga": 2000}, {"jumlah": 3, "harga": 2500}]'::jsonb, 0::numeric)$$,
  'without the usage of the 3rd, more of the 2nd''s purchase is left');
update public.bahan_pokok set harga = 1100 where id_bahan = 'GRM' and tanggal = '2025-03-01';
select is(pg_temp.titik('GRM'), '{2025-03-01}'::date[], 'a changed purchase on the checkpoint''s day renews it');
select results_eq($$select dipakai, lapisan, kurang from derived.stok_fifo_titik where id_bahan = 'GRM'$$,
  $$values (15::numeric, '[]'::jsonb, 5::numeric)$$, 'the renewed checkpoint holds the state after its day');
delete from public.laporan_stok where id_bahan = 'ES' and tanggal = '2025-03-02';
select is(pg_temp.titik('ES'), '{2025-03-03}'::date[], 'a deleted stock row on the checkpoint''s day removes it');
select results_eq($$select * from pg_temp.lapisan('2025-03-04') where id_bahan = 'ES'$$,
  $$values ('ES'::text, '[{"jumlah": 5, "harga": 5000}, {"jumlah": 5, "harga": 6000}]'::jsonb, 0::numeric)$$,
  'the negative usage left alone takes nothing');

-- A save keeps a checkpoint of the items it stored and drops their earlier ones of the month.
select derived.stok_fifo_simpan_titik('USH-AAA-AAA-001', '2025-03-05');
select is(pg_temp.run_as('admin_a', $$select public.simpan_laporan_stok('USH-AAA-AAA-001', '2025-03-08', 'Sayur',
  '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":9,"beli":0,"ambil":4,"total_harga":75000}]')$$), '1',
  'the save answers the rows it stored');
select is(pg_temp.titik('TOM'), '{2025-03-08}'::date[], 'the saved item''s checkpoint is the saved day''s');
select is(pg_temp.titik('GRM'), '{2025-03-05}'::date[], 'another item keeps its own');
select results_eq($$select dipakai, lapisan, kurang from derived.stok_fifo_titik where id_bahan = 'TOM'$$,
  $$values (20::numeric, '[{"jumlah": 6, "harga": 15000}]'::jsonb, 0::numeric)$$,
  'the saved day''s usage is in it');

-- Three generated months of business B, checkpoints here and there, against the fold without them:
-- decimals, purchases of 0 and at price 0, negative usage, days without rows.
select setseed(0.106);
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)
select 'USH-BBB-BBB-002', '2025-05-01'::date + d, 'Sayur', 'B' || i, 'Bahan ' || i,
       case when random() < 0.1 then 0 else round((random() * 8)::numeric, 1) end, 'kg',
       case when random() < 0.1 then 0 else 1000 + floor(random() * 9000) end
from generate_series(0, 91) d cross join generate_series(1, 4) i
where random() < 0.45;
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil,
                                 stok_akhir, total_harga)
select 'USH-BBB-BBB-002', '2025-05-01'::date + d, 'B' || i, 'Sayur', 'Bahan ' || i, 'kg', 0, 0, a.ambil, -a.ambil, 0
from generate_series(0, 91) d cross join generate_series(1, 4) i
cross join lateral (select case when random() < 0.08 then -1 else round((random() * 4)::numeric, 2) end as ambil) a
where random() < 0.7;
select count(derived.stok_fifo_simpan_titik('USH-BBB-BBB-002', '2025-05-01'::date + d, array['B' || i]))
from generate_series(0, 91) d cross join generate_series(1, 4) i
where random() < 0.15;
create temp table b_dengan_titik as
  select d::date as hari, p.* from generate_series('2025-05-01'::date, '2025-08-01', interval '1 day') d
  cross join lateral public.stok_pembuka('USH-BBB-BBB-002', d::date) p;
select cmp_ok((select count(*) from derived.stok_fifo_titik where id_usaha = 'USH-BBB-BBB-002'), '>', 3::bigint,
              'the generated months have checkpoints');
delete from derived.stok_fifo_titik where id_usaha = 'USH-BBB-BBB-002';
select results_eq($$select * from b_dengan_titik order by hari, id_bahan$$,
  $$select d::date, p.* from generate_series('2025-05-01'::date, '2025-08-01', interval '1 day') d
    cross join lateral public.stok_pembuka('USH-BBB-BBB-002', d::date) p order by 1, 2$$,
  'every day of the generated months answers as without checkpoints');

-- Checkpoints are read like the rows they come from, and written only by the backend.
select is(pg_temp.outcome(actor, sql_), expected, why || ' as ' || actor)
from (values
  ('staff_a', 'select * from derived.stok_fifo_titik', 'rows=3', 'reading the business''s checkpoints'),
  ('admin_b', 'select * from derived.stok_fifo_titik', 'rows=0', 'reading another business''s checkpoints'),
  ('anon', 'select * from derived.stok_fifo_titik', 'error:42501', 'reading checkpoints'),
  ('admin_a', $$delete from derived.stok_fifo_titik$$, 'error:42501', 'deleting checkpoints'),
  ('admin_a', $$select derived.stok_fifo_simpan_titik('USH-AAA-AAA-001', '2025-03-09')$$, 'error:42501',
   'writing a checkpoint'),
  ('admin_a', $$select derived.stok_fifo_isi('USH-AAA-AAA-001')$$, 'error:42501', 'filling checkpoints'),
  ('admin_a', $$select private.simpan_laporan_stok_baris('USH-AAA-AAA-001', '2025-03-09', null,
     '[{"id_bahan":"TOM","awal":1,"beli":0,"ambil":0,"total_harga":0}]')$$, 'error:42501',
   'saving past the checkpoint'),
  ('admin_b', $$select * from derived.stok_fifo('USH-AAA-AAA-001', '2025-03-09')$$, 'rows=0',
   'folding another business''s day')
) as c (actor, sql_, expected, why);

-- Filling a business's checkpoints: the end of each month and the day before its latest.
delete from derived.stok_fifo_titik;
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)
  values ('USH-AAA-AAA-001', '2025-01-15', 'Sayur', 'KOL', 'Kol', 2, 'kg', 7000);
select is(derived.stok_fifo_isi('USH-AAA-AAA-001'), 6, 'filling answers the checkpoints written');
select results_eq($$select tanggal, count(*) from derived.stok_fifo_titik group by 1 order by 1$$,
  $$values ('2025-01-31'::date, 1::bigint), ('2025-02-28', 1), ('2025-03-07', 4)$$,
  'one for each month''s end, then every item on the day before the latest');

select * from finish();
rollback;
