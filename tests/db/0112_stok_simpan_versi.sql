-- Versions of stock rows and the stock save that names them: what renews a version, a save that
-- read an older one, a late save after a newer one, a repeat, asking whether a save was applied,
-- and who may save or ask.
begin;
\ir helpers.psql
select plan(29);

-- Versions: each change renews it from one sequence, a write that changes nothing keeps it, and
-- what a client sends is never taken.
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, ambil, stok_akhir, versi)
values ('USH-AAA-AAA-001', '2025-03-01', 'TOM', 'Sayur', 'Tomat', 'kg', 10, 2, 8, 999999999);
create temp table v1 as select versi from public.laporan_stok where id_bahan = 'TOM' and tanggal = '2025-03-01';
select ok((select versi from v1) between 1 and 999999998, 'an inserted row takes its version from the sequence');
update public.laporan_stok set ambil = 2 where id_bahan = 'TOM' and tanggal = '2025-03-01';
select is((select versi from public.laporan_stok where id_bahan = 'TOM' and tanggal = '2025-03-01'), (select versi from v1),
          'a write that changes nothing keeps the version');
update public.laporan_stok set ambil = 3, versi = 5 where id_bahan = 'TOM' and tanggal = '2025-03-01';
select ok((select versi from public.laporan_stok where id_bahan = 'TOM' and tanggal = '2025-03-01') > (select versi from v1),
          'a change renews the version, whatever the writer sent');
select is((select (p.tersimpan ->> 'versi')::bigint from public.stok_pembuka('USH-AAA-AAA-001', '2025-03-01') p
           where p.id_bahan = 'TOM'),
          (select versi from public.laporan_stok where id_bahan = 'TOM' and tanggal = '2025-03-01'),
          'opening a day reports the version of each stored row');

-- The save as the page calls it, as business A's admin; its answer as text.
create function pg_temp.simpan(p_id text, p_rows text, p_kategori text default 'Sayur', p_tanggal text default '2025-03-02')
returns text language sql as $$
  select format($q$select public.simpan_laporan_stok('USH-AAA-AAA-001', %L, %L, %L, %L)$q$, p_tanggal, p_kategori,
                p_rows, p_id)
$$;
create function pg_temp.rows_(p_tom_versi bigint, p_tom_ambil int, p_kol_versi bigint default 0) returns text
language sql as $$
  select format('[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":8,"beli":0,"ambil":%s,"total_harga":0,"versi":%s},
                  {"id_bahan":"KOL","nama_bahan":"Kol","satuan":"kg","awal":0,"beli":0,"ambil":1,"total_harga":0,"versi":%s}]',
                p_tom_ambil, p_tom_versi, p_kol_versi)
$$;
-- A day's stored rows as item|ambil, by item.
create function pg_temp.hari(p_tanggal date default '2025-03-02') returns text
language sql as $$
  select string_agg(id_bahan || '|' || ambil, ', ' order by id_bahan) from public.laporan_stok
  where id_usaha = 'USH-AAA-AAA-001' and tanggal = p_tanggal
$$;
create function pg_temp.versi(p_bahan text, p_tanggal date default '2025-03-02') returns bigint
language sql as $$
  select versi from public.laporan_stok where id_usaha = 'USH-AAA-AAA-001' and tanggal = p_tanggal and id_bahan = p_bahan
$$;

select is(pg_temp.outcome(actor, pg_temp.simpan('e0000000-0000-4000-8000-000000000001', pg_temp.rows_(0, 1))), expected,
          'a save as ' || actor)
from (values ('staff_a', 'error:42501'), ('admin_b', 'error:42501'), ('staff_b', 'error:42501'),
             ('anon', 'error:42501')) as c (actor, expected);

create temp table jawab (n int primary key, hasil jsonb);
insert into jawab values (1, pg_temp.run_as('admin_a', pg_temp.simpan('e0000000-0000-4000-8000-000000000001',
                                                                     pg_temp.rows_(0, 3)))::jsonb);
select is(pg_temp.hari(), 'KOL|1, TOM|3', 'a day read empty is stored');
select is((select hasil from jawab where n = 1),
          jsonb_build_object('disimpan', 2, 'versi', jsonb_build_object('TOM', pg_temp.versi('TOM'), 'KOL', pg_temp.versi('KOL')),
                             'bentrok', '[]'::jsonb),
          'the answer gives the version each stored row has now');

-- Sent again (the answer was lost): the first answer, nothing written.
insert into jawab values (2, pg_temp.run_as('admin_a', pg_temp.simpan('e0000000-0000-4000-8000-000000000001',
                                                                     pg_temp.rows_(0, 3)))::jsonb);
select is((select hasil from jawab where n = 2), (select hasil from jawab where n = 1), 'a repeat answers as the first did');
select is(pg_temp.versi('TOM'), ((select hasil from jawab where n = 1) #>> '{versi,TOM}')::bigint,
          'and changes nothing');

-- A late save: the first (usage 7) read the day before the second (usage 5) was stored; it arrives
-- after it and leaves Tomat as the second stored it, while Kol, unchanged since it was read, is stored.
create temp table dibaca as select pg_temp.versi('TOM') as tom, pg_temp.versi('KOL') as kol;
select is(pg_temp.run_as('admin_a', pg_temp.simpan('e0000000-0000-4000-8000-000000000002',
            pg_temp.rows_((select tom from dibaca), 5, (select kol from dibaca))))::jsonb ->> 'disimpan', '2',
          'a save that read the versions stored now stores every row');
insert into jawab values (3, pg_temp.run_as('admin_a', pg_temp.simpan('e0000000-0000-4000-8000-000000000003',
                                   pg_temp.rows_((select tom from dibaca), 7, pg_temp.versi('KOL'))))::jsonb);
select is(pg_temp.hari(), 'KOL|1, TOM|5', 'the row changed since it was read keeps the newer usage');
select is((select hasil -> 'bentrok' from jawab where n = 3), '[{"id_bahan": "TOM", "nama_bahan": "Tomat"}]'::jsonb,
          'the answer names it');
select is((select hasil ->> 'disimpan' from jawab where n = 3), '1', 'the other row is stored');

-- What a save expects against what the day holds.
select is(pg_temp.run_as('admin_a', pg_temp.simpan(id, rows_))::jsonb -> 'bentrok' -> 0 ->> 'id_bahan', 'TOM', why)
from (values
  ('e0000000-0000-4000-8000-000000000004', pg_temp.rows_(0, 9, pg_temp.versi('KOL')), 'read no row where one is stored'),
  ('e0000000-0000-4000-8000-000000000005', format('[{"id_bahan":"TOM","awal":0,"beli":0,"ambil":1,"total_harga":0,"versi":%s}]',
                                                   pg_temp.versi('TOM', '2025-03-01')),
   'a version of another day')) as c (id, rows_, why);
delete from public.laporan_stok where id_bahan = 'KOL' and tanggal = '2025-03-02';
select is(pg_temp.run_as('admin_a', pg_temp.simpan('e0000000-0000-4000-8000-000000000006',
            format('[{"id_bahan":"KOL","awal":0,"beli":0,"ambil":4,"total_harga":0,"versi":%s}]', (select kol from dibaca))))::jsonb
            -> 'bentrok' -> 0 ->> 'id_bahan', 'KOL', 'a row deleted since it was read is not made again');
select is(pg_temp.hari(), 'TOM|5', 'none of these stored anything');

-- Asking about a save: its answer when applied; otherwise null, and its ID is closed for good.
create function pg_temp.status(p_id text, p_jenis text default 'laporan_stok', p_tanggal text default '2025-03-02')
returns text language sql as $$
  select format($q$select public.status_simpan_stok('USH-AAA-AAA-001', %L, %L, %L)$q$, p_jenis, p_tanggal, p_id)
$$;
select is(pg_temp.run_as('admin_a', pg_temp.status('e0000000-0000-4000-8000-000000000001'))::jsonb,
          (select hasil from jawab where n = 1), 'an applied save answers what it answered');
select is(pg_temp.run_as('admin_a', pg_temp.status('e0000000-0000-4000-8000-000000000099')), null,
          'a save the backend never saw answers null');
select throws_ok(format('select pg_temp.run_as(%L, %L)', 'admin_a',
                        pg_temp.simpan('e0000000-0000-4000-8000-000000000099', pg_temp.rows_(pg_temp.versi('TOM'), 1))),
                 '22023', 'Penyimpanan ini sudah dibatalkan', 'and arriving after that, it stores nothing');
select is(pg_temp.hari(), 'TOM|5', 'the day is as before');
select is(pg_temp.run_as('admin_a', pg_temp.status('e0000000-0000-4000-8000-000000000099')), null, 'asked again, still null');
select throws_ok(format('select pg_temp.run_as(%L, %L)', 'admin_a', pg_temp.status('e0000000-0000-4000-8000-000000000001',
                        'bahan_pokok')),
                 '22023', null, 'an ID asked about as another kind of save is refused');
select is(pg_temp.outcome(actor, pg_temp.status('e0000000-0000-4000-8000-000000000001')), expected, 'asking as ' || actor)
from (values ('staff_a', 'error:42501'), ('admin_b', 'error:42501'), ('anon', 'error:42501')) as c (actor, expected);

select * from finish();
rollback;
