-- The purchase save: item IDs held by one item each, a new ID that someone holds already, rows
-- changed since the page read them, a repeat and a late arrival, and who may save.
begin;
\ir helpers.psql
select plan(26);

create function pg_temp.dipegang(p_usaha text default 'USH-AAA-AAA-001') returns text
language sql as $$
  select coalesce(string_agg(id_bahan, ', ' order by id_bahan), '') from private.bahan_pokok_id where id_usaha = p_usaha
$$;

-- Whoever writes a purchase row holds its ID; the last row gone frees it.
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total) values
  ('USH-AAA-AAA-001', '2025-03-01', 'Sayur', 'USHAAA-SAY001', 'Bayam', 1, 'ikat', 3000, 3000),
  ('USH-AAA-AAA-001', '2025-03-02', 'Sayur', 'USHAAA-SAY001', 'Bayam', 2, 'ikat', 3000, 6000),
  ('USH-AAA-AAA-001', '2025-03-01', 'Sayur', 'USHAAA-SAY003', 'Kangkung', 1, 'ikat', 2000, 2000),
  ('USH-AAA-AAA-001', '2025-03-01', 'Es', 'USHAAA-ESX001', 'Es Batu', 1, 'pcs', 500, 500),
  ('USH-BBB-BBB-002', '2025-03-01', 'Sayur', 'USHAAA-SAY009', 'Sawi', 1, 'ikat', 1000, 1000);
select is(pg_temp.dipegang(), 'USHAAA-ESX001, USHAAA-SAY001, USHAAA-SAY003', 'each stored ID is held by its business');
delete from public.bahan_pokok where id_bahan = 'USHAAA-SAY001' and tanggal = '2025-03-01';
select is(pg_temp.dipegang(), 'USHAAA-ESX001, USHAAA-SAY001, USHAAA-SAY003', 'an ID keeps its hold while a row is left');
select is(pg_temp.run_as('admin_a', $$select public.delete_jenis_bahan_pokok('USH-AAA-AAA-001', 'Es')$$), '1',
          'a category deleted');
select is(pg_temp.dipegang(), 'USHAAA-SAY001, USHAAA-SAY003', 'frees its IDs');

create function pg_temp.simpan(p_id text, p_rows text, p_tanggal text default '2025-03-05') returns text
language sql as $$
  select format($q$select public.simpan_bahan_pokok('USH-AAA-AAA-001', %L, %L, %L)$q$, p_tanggal, p_rows, p_id)
$$;
create function pg_temp.baris(p_id text, p_nama text, p_jumlah numeric, p_versi bigint default 0, p_baru boolean default false)
returns jsonb language sql as $$
  select jsonb_build_object('jenis', 'Sayur', 'id_bahan', p_id, 'nama_bahan', p_nama, 'jumlah', p_jumlah, 'satuan', 'ikat',
                            'harga', 1500, 'versi', p_versi, 'baru', p_baru)
$$;
-- A day's rows as id|name|jumlah|total, by ID.
create function pg_temp.hari(p_tanggal date default '2025-03-05') returns text
language sql as $$
  select coalesce(string_agg(id_bahan || '|' || nama_bahan || '|' || jumlah || '|' || total, ', ' order by id_bahan), '')
  from public.bahan_pokok where id_usaha = 'USH-AAA-AAA-001' and tanggal = p_tanggal
$$;
create function pg_temp.versi(p_bahan text, p_tanggal date default '2025-03-05') returns bigint
language sql as $$
  select versi from public.bahan_pokok where id_usaha = 'USH-AAA-AAA-001' and tanggal = p_tanggal and id_bahan = p_bahan
$$;

select is(pg_temp.outcome(actor, pg_temp.simpan('f0000000-0000-4000-8000-000000000001',
                                                jsonb_build_array(pg_temp.baris('USHAAA-SAY004', 'Sawi', 1))::text)),
          expected, 'a save as ' || actor)
from (values ('staff_a', 'error:42501'), ('admin_b', 'error:42501'), ('anon', 'error:42501')) as c (actor, expected);

-- Two windows each handed out SAY002 and SAY003 for new items. SAY003 is Kangkung's: that item is
-- stored under the next number after the highest held, passing over IDs the save itself sends.
create temp table jawab (n int primary key, hasil jsonb);
insert into jawab values (1, pg_temp.run_as('admin_a', pg_temp.simpan('f0000000-0000-4000-8000-000000000001',
  jsonb_build_array(pg_temp.baris('USHAAA-SAY002', 'Wortel', 2, 0, true), pg_temp.baris('USHAAA-SAY003', 'Bayam Merah', 1, 0, true),
                    pg_temp.baris('USHAAA-SAY004', 'Kol', 3, 0, true), pg_temp.baris('USHAAA-SAY001', 'Bayam', 1.5))::text))::jsonb);
select is(pg_temp.hari(), 'USHAAA-SAY001|Bayam|1.5|2250, USHAAA-SAY002|Wortel|2|3000, USHAAA-SAY004|Kol|3|4500, '
                          'USHAAA-SAY005|Bayam Merah|1|1500',
          'every item is stored, the one whose new ID was held under a number of its own');
select is((select hasil -> 'ganti' from jawab where n = 1), '[{"dari": "USHAAA-SAY003", "ke": "USHAAA-SAY005"}]'::jsonb,
          'the answer says which ID changed');
select is((select hasil -> 'versi' from jawab where n = 1),
          (select jsonb_object_agg(id_bahan, versi) from public.bahan_pokok where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-03-05'),
          'and the version of each row stored');
select is(pg_temp.hari('2025-03-01'), 'USHAAA-SAY003|Kangkung|1|2000', 'the item that held the ID is as it was');
select is(pg_temp.dipegang(), 'USHAAA-SAY001, USHAAA-SAY002, USHAAA-SAY003, USHAAA-SAY004, USHAAA-SAY005',
          'the new IDs are held');

-- Sent again: the first answer, nothing more written and no ID taken again.
select is(pg_temp.run_as('admin_a', pg_temp.simpan('f0000000-0000-4000-8000-000000000001',
  jsonb_build_array(pg_temp.baris('USHAAA-SAY003', 'Bayam Merah', 1, 0, true))::text))::jsonb,
          (select hasil from jawab where n = 1), 'a repeat answers as the first did');
select is(pg_temp.dipegang(), 'USHAAA-SAY001, USHAAA-SAY002, USHAAA-SAY003, USHAAA-SAY004, USHAAA-SAY005',
          'and holds nothing more');

-- Another device changed Kol (3 to 5) after this page read it; the page changed Kol and Wortel.
create temp table dibaca as select pg_temp.versi('USHAAA-SAY004') as kol, pg_temp.versi('USHAAA-SAY002') as wortel;
select is(pg_temp.run_as('admin_a', pg_temp.simpan('f0000000-0000-4000-8000-000000000002',
            jsonb_build_array(pg_temp.baris('USHAAA-SAY004', 'Kol', 5, (select kol from dibaca)))::text))::jsonb -> 'bentrok',
          '[]'::jsonb, 'the other device stores Kol');
insert into jawab values (2, pg_temp.run_as('admin_a', pg_temp.simpan('f0000000-0000-4000-8000-000000000003',
  jsonb_build_array(pg_temp.baris('USHAAA-SAY004', 'Kol', 2, (select kol from dibaca)),
                    pg_temp.baris('USHAAA-SAY002', 'Wortel', 4, (select wortel from dibaca)))::text))::jsonb);
select is(pg_temp.hari(), 'USHAAA-SAY001|Bayam|1.5|2250, USHAAA-SAY002|Wortel|4|6000, USHAAA-SAY004|Kol|5|7500, '
                          'USHAAA-SAY005|Bayam Merah|1|1500',
          'the row changed since it was read keeps the newer value, the other row is stored');
select is((select hasil -> 'bentrok' from jawab where n = 2),
          jsonb_build_array(jsonb_build_object('id_bahan', 'USHAAA-SAY004', 'tersimpan',
            jsonb_build_object('jenis', 'Sayur', 'nama_bahan', 'Kol', 'jumlah', 5, 'satuan', 'ikat', 'harga', 1500,
                               'versi', pg_temp.versi('USHAAA-SAY004')))),
          'the answer names it with what is stored');
select is(pg_temp.run_as('admin_a', pg_temp.simpan('f0000000-0000-4000-8000-000000000004',
            jsonb_build_array(pg_temp.baris('USHAAA-SAY001', 'Bayam', 9))::text))::jsonb -> 'bentrok' -> 0 ->> 'id_bahan',
          'USHAAA-SAY001', 'a row stored where the page read none is not overwritten');

-- A save given up by its client and found not applied stores nothing when it arrives at last.
select is(pg_temp.run_as('admin_a', format('select public.status_simpan_stok(%L, %L, %L, %L)', 'USH-AAA-AAA-001',
                                            'bahan_pokok', '2025-03-05', 'f0000000-0000-4000-8000-000000000009')),
          null, 'a save the backend never saw is not applied');
select throws_ok(format('select pg_temp.run_as(%L, %L)', 'admin_a', pg_temp.simpan('f0000000-0000-4000-8000-000000000009',
                   jsonb_build_array(pg_temp.baris('USHAAA-SAY002', 'Wortel', 1, pg_temp.versi('USHAAA-SAY002')))::text)),
                 '22023', 'Penyimpanan ini sudah dibatalkan', 'and arriving after that, it is refused');

select is(pg_temp.outcome('admin_a', pg_temp.simpan('f0000000-0000-4000-8000-000000000005', rows_)), expected, why)
from (values
  (jsonb_build_array(pg_temp.baris('USHAAA-SAY001', 'Bayam', 1) || '{"harga": 1.5}')::text, 'error:22023', 'a price with a fraction'),
  (jsonb_build_array(pg_temp.baris('USHAAA-SAY001', 'Bayam', 1) - 'versi')::text, 'error:22023', 'a row without its version'),
  (jsonb_build_array(pg_temp.baris('BAYAM', 'Bayam', 1, 0, true))::text, 'rows=1', 'a new ID without a number, free'),
  (jsonb_build_array(pg_temp.baris('USHAAA-SAY001', 'Bayam', 1), pg_temp.baris('USHAAA-SAY001', 'Bayam', 2))::text,
   'error:22023', 'an item twice')) as c (rows_, expected, why);

-- A later stock day of the item follows the purchase in the same save.
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil, stok_akhir,
                                 total_harga)
values ('USH-AAA-AAA-001', '2025-03-07', 'USHAAA-SAY002', 'Sayur', 'Wortel', 'ikat', 0, 0, 1, -1, 0);
select is((select total_harga from public.laporan_stok where id_bahan = 'USHAAA-SAY002' and tanggal = '2025-03-07'),
          4500::numeric, 'the stock day holds what is left of the purchases before it');
insert into jawab values (9, pg_temp.run_as('admin_a', pg_temp.simpan('f0000000-0000-4000-8000-000000000007',
  jsonb_build_array(pg_temp.baris('USHAAA-SAY002', 'Wortel', 10))::text, '2025-03-06'))::jsonb);
select is((select total_harga from public.laporan_stok where id_bahan = 'USHAAA-SAY002' and tanggal = '2025-03-07'),
          19500::numeric, 'a purchase saved before it follows into its value');

select * from finish();
rollback;
