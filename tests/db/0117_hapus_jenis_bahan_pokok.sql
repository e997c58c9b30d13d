-- The purchase page's category deletion under an ID: who may call it, what it refuses, a call
-- arriving after rows of the category changed (they stay and are named), a repeat, an ID given up,
-- another business's rows, and the older form still working.
begin;
\ir helpers.psql
select plan(18);

create function pg_temp.beli(p_usaha text, p_tanggal date, p_jenis text, p_id text, p_nama text, p_jumlah numeric)
returns void language sql as $$
  insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total)
  values (p_usaha, p_tanggal, p_jenis, p_id, p_nama, p_jumlah, 'ikat', 1000, p_jumlah * 1000)
$$;
create function pg_temp.versi(p_id text, p_tanggal date default '2025-04-05') returns bigint
language sql as $$
  select versi from public.bahan_pokok where id_usaha = 'USH-AAA-AAA-001' and tanggal = p_tanggal and id_bahan = p_id
$$;
-- The category's rows of business A as "date|id|jumlah", and its stock rows as "stok date|id".
create function pg_temp.sayur(p_usaha text default 'USH-AAA-AAA-001') returns text
language sql as $$
  select coalesce(string_agg(x, ', ' order by x), '') from (
    select tanggal || '|' || id_bahan || '|' || jumlah as x from public.bahan_pokok
    where id_usaha = p_usaha and btrim(jenis) = 'Sayur'
    union all
    select 'stok ' || tanggal || '|' || id_bahan from public.laporan_stok where id_usaha = p_usaha and kategori = 'Sayur') r
$$;
create function pg_temp.hapus(p_id text, p_barang jsonb, p_versi bigint, p_jenis text default 'Sayur') returns text
language sql as $$
  select format($q$select public.hapus_jenis_bahan_pokok(%L, %L, %L, %L, %L, %L)$q$, 'USH-AAA-AAA-001', '2025-04-05',
                p_jenis, p_barang, p_versi, p_id)
$$;

select pg_temp.beli('USH-AAA-AAA-001', '2025-04-01', 'Sayur', 'USHAAA-SAY001', 'Bayam', 1);
select pg_temp.beli('USH-AAA-AAA-001', '2025-04-05', ' Sayur', 'USHAAA-SAY001', 'Bayam', 2);
select pg_temp.beli('USH-AAA-AAA-001', '2025-04-05', 'Sayur', 'USHAAA-SAY002', 'Kol', 3);
select pg_temp.beli('USH-AAA-AAA-001', '2025-04-02', 'Sayur', 'USHAAA-SAY004', 'Sawi', 4);
select pg_temp.beli('USH-AAA-AAA-001', '2025-04-05', 'Bumbu', 'USHAAA-BUM001', 'Garam', 1);
select pg_temp.beli('USH-BBB-BBB-002', '2025-04-05', 'Sayur', 'USHBBB-SAY001', 'Bayam', 1);
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil, stok_akhir,
                                 total_harga)
values ('USH-AAA-AAA-001', '2025-04-03', 'USHAAA-SAY001', 'Sayur', 'Bayam', 'ikat', 1, 0, 1, 0, 0),
       ('USH-BBB-BBB-002', '2025-04-05', 'USHBBB-SAY001', 'Sayur', 'Bayam', 'ikat', 1, 0, 0, 1, 1000);

-- What the page showed of Sayur on 5 April, and the highest version when the deletion was confirmed.
create temp table dibaca as
  select jsonb_build_array(jsonb_build_object('id_bahan', 'USHAAA-SAY001', 'versi', pg_temp.versi('USHAAA-SAY001')),
                           jsonb_build_object('id_bahan', 'USHAAA-SAY002', 'versi', pg_temp.versi('USHAAA-SAY002')),
                           jsonb_build_object('id_bahan', 'USHAAA-SAY004', 'versi', 0)) as barang,
         (select max(versi) from (select versi from public.bahan_pokok union all select versi from public.laporan_stok) v)
           as versi;
grant select on dibaca to authenticated;

select is(pg_temp.outcome(actor, pg_temp.hapus('f1000000-0000-4000-8000-000000000001', (select barang from dibaca),
                                               (select versi from dibaca))),
          expected, 'a deletion as ' || actor)
from (values ('staff_a', 'error:42501'), ('admin_b', 'error:42501'), ('anon', 'error:42501')) as c (actor, expected);
select is(pg_temp.outcome('admin_a', sql_), 'error:22023', why)
from (values
  (pg_temp.hapus('f1000000-0000-4000-8000-000000000001', '[]', 1, ' '), 'a blank category'),
  (pg_temp.hapus('f1000000-0000-4000-8000-000000000001', '{}', 1), 'items that are no list'),
  (pg_temp.hapus('f1000000-0000-4000-8000-000000000001', '[{"id_bahan": "USHAAA-SAY001"}]', 1), 'an item without its version'),
  (pg_temp.hapus(null, '[]', 1), 'no ID')) as c (sql_, why);
select is(pg_temp.sayur(), '2025-04-01|USHAAA-SAY001|1, 2025-04-02|USHAAA-SAY004|4, 2025-04-05|USHAAA-SAY001|2, '
                           '2025-04-05|USHAAA-SAY002|3, stok 2025-04-03|USHAAA-SAY001',
          'a refused deletion removes nothing');

-- The deletion is held; meanwhile Kol is saved again, Wortel added on the day, and Sawi saved on
-- another day. Then the held request arrives.
update public.bahan_pokok set jumlah = 5, total = 5000 where id_bahan = 'USHAAA-SAY002';
select pg_temp.beli('USH-AAA-AAA-001', '2025-04-05', 'Sayur', 'USHAAA-SAY003', 'Wortel', 6);
update public.bahan_pokok set jumlah = 7, total = 7000 where id_bahan = 'USHAAA-SAY004';
create temp table jawab (n int primary key, hasil jsonb);
insert into jawab values (1, pg_temp.run_as('admin_a', pg_temp.hapus('f1000000-0000-4000-8000-000000000001',
  (select barang from dibaca), (select versi from dibaca)))::jsonb);
select is(pg_temp.sayur(), '2025-04-02|USHAAA-SAY004|7, 2025-04-05|USHAAA-SAY002|5, 2025-04-05|USHAAA-SAY003|6',
          'a late deletion keeps every row changed or added since; the rest of the category goes, stock rows too');
select is((select hasil from jawab where n = 1),
          '{"dihapus": 2, "bentrok": [{"id_bahan": "USHAAA-SAY002", "nama_bahan": "Kol"},
            {"id_bahan": "USHAAA-SAY003", "nama_bahan": "Wortel"}, {"id_bahan": "USHAAA-SAY004", "nama_bahan": "Sawi"}]}'::jsonb,
          'and names them');
select is(pg_temp.sayur('USH-BBB-BBB-002'), '2025-04-05|USHBBB-SAY001|1, stok 2025-04-05|USHBBB-SAY001',
          'another business''s rows of the category stay');
select is((select count(*) from public.bahan_pokok where jenis = 'Bumbu'), 1::bigint, 'another category stays');

-- Sent again (its answer lost) after Bayam was bought once more: the first answer, nothing removed.
select pg_temp.beli('USH-AAA-AAA-001', '2025-04-06', 'Sayur', 'USHAAA-SAY001', 'Bayam', 8);
select is(pg_temp.run_as('admin_a', pg_temp.hapus('f1000000-0000-4000-8000-000000000001', '[]', 999999999))::jsonb,
          (select hasil from jawab where n = 1), 'a repeat answers as the first did');
select is(pg_temp.sayur(), '2025-04-02|USHAAA-SAY004|7, 2025-04-05|USHAAA-SAY002|5, 2025-04-05|USHAAA-SAY003|6, '
                           '2025-04-06|USHAAA-SAY001|8',
          'and removes nothing more');
select is(pg_temp.run_as('admin_a', format('select public.status_simpan_stok(%L, %L, %L, %L)', 'USH-AAA-AAA-001',
                                            'hapus_jenis_bahan_pokok', '2025-04-05', 'f1000000-0000-4000-8000-000000000001'))::jsonb,
          (select hasil from jawab where n = 1), 'asked about, an applied deletion gives its answer');

-- A deletion given up by its client and found not applied removes nothing when it arrives at last.
select is(pg_temp.run_as('admin_a', format('select public.status_simpan_stok(%L, %L, %L, %L)', 'USH-AAA-AAA-001',
                                            'hapus_jenis_bahan_pokok', '2025-04-05', 'f1000000-0000-4000-8000-000000000009')),
          null, 'a deletion the backend never saw is not applied');
select throws_ok(format('select pg_temp.run_as(%L, %L)', 'admin_a',
                        pg_temp.hapus('f1000000-0000-4000-8000-000000000009', '[]', 999999999)),
                 '22023', 'Penyimpanan ini sudah dibatalkan', 'and arriving after that, it is refused');

select is(pg_temp.run_as('admin_a', $$select public.delete_jenis_bahan_pokok('USH-AAA-AAA-001', 'Bumbu')$$), '1',
          'the older form still deletes a category');

select * from finish();
rollback;
