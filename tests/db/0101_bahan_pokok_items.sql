-- The purchase page's lists of categories and items, and the category delete with its stock rows.
begin;
\ir helpers.psql
select plan(16);

-- Business A: Sayur spelt with blanks and a tab over three days, an item renamed after its first
-- row, the same item ID under two categories, and rows without a category or an item ID.
insert into public.bahan_pokok (id, id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total)
overriding system value values
  (101, 'USH-AAA-AAA-001', '2025-01-03', 'Sayur', 'A-SAY001', ' Bayam ', 2, ' ikat ', 5000, 10000),
  (102, 'USH-AAA-AAA-001', '2025-01-02', ' Sayur ', 'A-SAY001', 'Bayam Hijau', 1, 'ikat', 5000, 5000),
  (103, 'USH-AAA-AAA-001', '2025-01-04', E'Sayur\t', ' A-SAY002 ', 'Kangkung', 1, null, 4000, 4000),
  (104, 'USH-AAA-AAA-001', '2025-01-02', 'Bumbu', 'A-BUM001', null, 1, 'kg', 8000, 8000),
  (105, 'USH-AAA-AAA-001', '2025-01-05', 'Bumbu', 'A-SAY001', 'Garam', 1, 'kg', 8000, 8000),
  (106, 'USH-AAA-AAA-001', '2025-01-02', null, 'A-LAIN01', 'Tanpa kategori', 1, 'pcs', 1000, 1000),
  (107, 'USH-AAA-AAA-001', '2025-01-05', '  ', 'A-LAIN02', 'Kategori kosong', 1, 'pcs', 1000, 1000),
  (108, 'USH-AAA-AAA-001', '2025-01-05', 'Bumbu', '  ', 'Tanpa ID', 1, 'pcs', 1000, 1000),
  (109, 'USH-BBB-BBB-002', '2025-01-02', 'Sayur', 'B-SAY001', 'Bayam', 1, 'ikat', 5000, 5000),
  (110, 'USH-BBB-BBB-002', '2025-01-02', 'Daging', 'B-DAG001', 'Sapi', 1, 'kg', 90000, 90000);
-- Stock rows of both categories on two days, one spelt with blanks, and business B's.
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil, stok_akhir, total_harga) values
  ('USH-AAA-AAA-001', '2025-01-02', 'A-SAY001', 'Sayur', 'Bayam', 'ikat', 0, 1, 0, 1, 5000),
  ('USH-AAA-AAA-001', '2025-01-03', 'A-SAY001', ' Sayur ', 'Bayam', 'ikat', 1, 2, 1, 2, 10000),
  ('USH-AAA-AAA-001', '2025-01-03', 'A-BUM001', 'Bumbu', '', 'kg', 0, 1, 0, 1, 8000),
  ('USH-BBB-BBB-002', '2025-01-02', 'B-SAY001', 'Sayur', 'Bayam', 'ikat', 0, 1, 0, 1, 5000);

-- Each reader's view: the names trimmed, each once; other businesses' rows stay hidden.
select pg_temp.act_as('admin_a');
select results_eq(
  $$select jenis from public.bahan_pokok_kategori_v order by urutan$$,
  $$values ('Sayur'::text), ('Bumbu')$$,
  'the admin sees each category of his business once, trimmed, in order of first appearance');
select results_eq(
  $$select jenis, id_bahan, nama_bahan, satuan from public.bahan_pokok_item_v order by urutan$$,
  $$values ('Sayur'::text, 'A-SAY001'::text, 'Bayam'::text, 'ikat'::text), ('Sayur', 'A-SAY002', 'Kangkung', ''),
           ('Bumbu', 'A-BUM001', '', 'kg'), ('Bumbu', 'A-SAY001', 'Garam', 'kg')$$,
  'each item once per category, trimmed, named by its first stored row, without blank categories or IDs');
reset role;
select pg_temp.act_as('staff_a');
select is((select count(*) from public.bahan_pokok_item_v), 0::bigint, 'the staff reads none of his business''s items');
reset role;
select pg_temp.act_as('admin_b');
select results_eq($$select jenis from public.bahan_pokok_kategori_v order by jenis$$,
                  $$values ('Daging'::text), ('Sayur')$$, 'another business sees only its own categories');
select is_empty($$select 1 from public.bahan_pokok_item_v where id_usaha = 'USH-AAA-AAA-001'$$,
                'another business sees none of business A''s items');
reset role;
select is(pg_temp.outcome('anon', 'select 1 from public.bahan_pokok_kategori_v'), 'error:42501',
          'the anonymous role reads no categories');
select is(pg_temp.outcome('anon', 'select 1 from public.bahan_pokok_item_v'), 'error:42501',
          'the anonymous role reads no items');

-- Refused deletions remove neither purchases nor stock rows.
select is(pg_temp.outcome(actor, format('select public.delete_jenis_bahan_pokok(%L, %L)', usaha, 'Sayur')),
          'error:42501', format('deleting Sayur of %s as %s is refused', usaha, actor))
from (values ('staff_a', 'USH-AAA-AAA-001'), ('admin_b', 'USH-AAA-AAA-001'), ('staff_b', 'USH-BBB-BBB-002'))
  as c (actor, usaha);
select results_eq(
  $$select (select count(*) from public.bahan_pokok), (select count(*) from public.laporan_stok)$$,
  $$values (10::bigint, 4::bigint)$$, 'refused deletions left every purchase and stock row');

-- The admin deletes Sayur: its purchases of every day and its stock rows go, the rest stays.
select pg_temp.act_as('admin_a');
select is(public.delete_jenis_bahan_pokok('USH-AAA-AAA-001', ' Sayur'), 3,
          'the delete answers the number of purchase rows it removed');
reset role;
select results_eq(
  $$select id_usaha, jenis, id_bahan from public.bahan_pokok where jenis is not null order by id$$,
  $$values ('USH-AAA-AAA-001'::text, 'Bumbu'::text, 'A-BUM001'::text), ('USH-AAA-AAA-001', 'Bumbu', 'A-SAY001'),
           ('USH-AAA-AAA-001', '  ', 'A-LAIN02'), ('USH-AAA-AAA-001', 'Bumbu', '  '),
           ('USH-BBB-BBB-002', 'Sayur', 'B-SAY001'), ('USH-BBB-BBB-002', 'Daging', 'B-DAG001')$$,
  'every day''s Sayur purchases are gone; other categories and businesses keep theirs');
select results_eq(
  $$select id_usaha, kategori, id_bahan from public.laporan_stok order by id_usaha, kategori$$,
  $$values ('USH-AAA-AAA-001'::text, 'Bumbu'::text, 'A-BUM001'::text), ('USH-BBB-BBB-002', 'Sayur', 'B-SAY001')$$,
  'Sayur''s stock rows of every day are gone; other categories and businesses keep theirs');
select pg_temp.act_as('admin_a');
select results_eq($$select jenis from public.bahan_pokok_kategori_v$$, $$values ('Bumbu'::text)$$,
                  'the deleted category is no longer listed');
select is_empty($$select 1 from public.bahan_pokok_item_v where jenis = 'Sayur'$$,
                'nor are its items');
reset role;

select * from finish();
rollback;
