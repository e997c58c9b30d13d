-- What a stranger gains by registering as staff, the running number a signed-out registration may
-- take, who the log says wrote a row, pay edits, row ids and text lengths.
begin;
\ir helpers.psql

-- Something of business A in every table, so a reader who could see it would count it.
insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas, waktu) values
  ('a0000000-0000-4000-8000-00000000000a', 'Admin A', 'admin_usaha', 'USH-AAA-AAA-001', 'Login', '2025-01-02 08:00');
insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah) values
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'Cash', 100000),
  ('USH-AAA-AAA-001', '2025-01-02', 'beban_usaha', 'Listrik', -20000);
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, total) values ('USH-AAA-AAA-001', '2025-01-02', 'Sayur', 'BP-001', 1);
insert into public.laporan_stok (id_usaha, tanggal, id_bahan) values ('USH-AAA-AAA-001', '2025-01-02', 'BP-001');
insert into public.laba_bersih (id_usaha, tanggal, total_laba_bersih) values ('USH-AAA-AAA-001', '2025-01-02', 1);
insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir) values ('USH-AAA-AAA-001', '2025-01-01', '2025-01-31');
insert into public.feedback (user_id, id_usaha, message) values ('a0000000-0000-4000-8000-00000000000a', 'USH-AAA-AAA-001', 'm');
update public.profiles set total_hasil = 1, updated_at = '2025-01-31 10:00' where id_usaha = 'USH-AAA-AAA-001';

-- A stranger signs up as staff of business A.
do $$
begin
  perform pg_temp.sign_up('e0000000-0000-4000-8000-00000000000e', 'orang.asing@example.test',
                          '{"nama":"Asing","role":"staff","id_usaha":"USH-AAA-AAA-001"}');
end
$$;
insert into actor values ('stranger', 'e0000000-0000-4000-8000-00000000000e');

-- What he sees of each table and view: the business's name and location and his own profile.
create temp table stranger_sees (rel text primary key, expected text);
insert into stranger_sees
select c.relname, case c.relname when 'usaha' then 'rows=1' when 'profiles' then 'rows=1' else 'rows=0' end
from pg_class c
where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'v')
  and not exists (select 1 from pg_depend d where d.objid = c.oid and d.deptype = 'e');
update stranger_sees set rel = 'usaha (name and location)' where rel = 'usaha';

select plan((select count(*)::int from stranger_sees) + 24);

select is(pg_temp.outcome('stranger', case rel
            when 'usaha (name and location)' then 'select nama_usaha, lokasi from public.usaha'
            else format('select 1 from public.%I', rel) end),
          expected, 'a stranger registered as staff reads of ' || rel || ': ' || expected)
from stranger_sees order by rel;
select pg_temp.act_as('stranger');
select results_eq($$select nama_usaha, lokasi from public.usaha$$, $$values ('Warung A'::text, 'Kota A'::text)$$,
                  'the business row he reads is its name and location');
select results_eq($$select id, role from public.profiles$$,
                  $$values ('e0000000-0000-4000-8000-00000000000e'::uuid, 'staff'::text)$$,
                  'the profile he reads is his own');
reset role;

-- A signed-out registration takes the next running number only (the fixture's highest is 002).
create temp table number_case (n int, id text, expected text, why text);
insert into number_case values
  (1, 'USH-NEW-XYZ-003', 'rows=1', 'the next number'),
  (2, 'USH-NEW-XYZ-9223372036854775807', 'error:42501', 'the largest number'),
  (3, 'USH-NEW-XYZ-004', 'error:42501', 'a skipped number'),
  (4, 'USH-NEW-XYZ-002', 'error:23505', 'a number already used, to be generated again'),
  (5, 'USH-NEW-XYZ-0003', 'error:42501', 'the next number with an extra zero'),
  (6, 'USH-AAA-AAA-003', 'rows=1', 'the next number with codes already used');
select is(pg_temp.outcome('anon', format(
            $$insert into public.usaha (id_usaha, nama_usaha, lokasi, kunci_admin_hash) values (%L, 'Baru', 'Sini', %L)$$,
            id, pg_temp.kunci_hash('k'))),
          expected, 'anonymous business insert: ' || why)
from number_case order by n;
insert into public.usaha (id_usaha, kunci_admin_hash) values ('USH-OPR-XYZ-1000', pg_temp.kunci_hash('k'));
select is(pg_temp.outcome('anon',
            $$insert into public.usaha (id_usaha, kunci_admin_hash) values ('USH-NEW-XYZ-1001', pg_temp.kunci_hash('k'))$$),
          'rows=1', 'the next number follows the highest stored, past three digits');

-- The log names the writer from his profile, whatever the row says.
select pg_temp.act_as('staff_a');
insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas)
values (auth.uid(), 'Admin A', 'admin_usaha', 'USH-AAA-AAA-001', 'Hapus');
reset role;
select results_eq(
  $$select nama, role from public.log_aktivitas where aktivitas = 'Hapus'$$,
  $$values ('Staff A'::text, 'staff'::text)$$,
  'a log row posted with a forged name and role is stored with the writer''s');
update public.profiles set nama = '' where id = 'a0000000-0000-4000-8000-00000000005a';
select pg_temp.act_as('staff_a');
insert into public.log_aktivitas (user_id, id_usaha, aktivitas) values (auth.uid(), 'USH-AAA-AAA-001', 'Tanpa nama');
reset role;
select results_eq($$select nama, role from public.log_aktivitas where aktivitas = 'Tanpa nama'$$,
                  $$values ('-'::text, 'staff'::text)$$, 'an empty profile name is logged as "-"');

-- Pay: the admin's own row saves; an employee's own does not.
select pg_temp.act_as('admin_a');
update public.profiles set skor_mato = 12, total_hasil = 75000, jabatan = 'Pemilik', updated_at = '2025-02-01 09:00'
 where id = auth.uid();
reset role;
select results_eq(
  $$select skor_mato, total_hasil, jabatan from public.profiles where id = 'a0000000-0000-4000-8000-00000000000a'$$,
  $$values (12::bigint, 75000::bigint, 'Pemilik'::text)$$, 'the admin saves his own pay row');
select is(pg_temp.outcome('staff_a', $$update public.profiles set total_hasil = 999999 where id = auth.uid()$$),
          'error:42501', 'an employee cannot save his own pay');

-- Ids come from the sequence only.
create temp table id_case (tbl text, insert_sql text);
insert into id_case values
  ('log_aktivitas', $$insert into public.log_aktivitas (id, user_id, id_usaha, aktivitas) values (900001, auth.uid(), 'USH-AAA-AAA-001', 'x')$$),
  ('bahan_pokok', $$insert into public.bahan_pokok (id, id_usaha, tanggal, id_bahan) values (900001, 'USH-AAA-AAA-001', '2025-03-01', 'BP-9')$$),
  ('laporan_stok', $$insert into public.laporan_stok (id, id_usaha, tanggal) values (900001, 'USH-AAA-AAA-001', '2025-03-01')$$),
  ('laba_bersih', $$insert into public.laba_bersih (id, id_usaha, tanggal) values (900001, 'USH-AAA-AAA-001', '2025-03-01')$$),
  ('income_per_mato', $$insert into public.income_per_mato (id, id_usaha, tanggal_awal, tanggal_akhir) values (900001, 'USH-AAA-AAA-001', '2025-03-01', '2025-03-31')$$),
  ('feedback', $$insert into public.feedback (id, user_id, message) values (900001, auth.uid(), 'x')$$);
select is(pg_temp.outcome('admin_a', insert_sql), 'error:428C9', tbl || ': an explicit id is refused')
from id_case order by tbl;
select is(pg_temp.outcome('admin_a', replace(replace(insert_sql, '(id, ', '('), 'values (900001, ', 'values (')),
          'rows=1', 'feedback: without an id the row is numbered')
from id_case where tbl = 'feedback';

-- Text lengths: a signed-out registration and a profile name.
create temp table length_case (n int, actor text, sql text, expected text, why text);
insert into length_case values
  (1, 'anon', format($$insert into public.usaha (id_usaha, nama_usaha, kunci_admin_hash) values ('USH-NEW-XYZ-' || public.usaha_nomor_berikut(), repeat('n', 1000000), %L)$$, pg_temp.kunci_hash('k')),
   'error:23514', 'a business name of a million characters'),
  (2, 'postgres', $$insert into public.usaha (id_usaha) values ('USH-NEW-XYZ-' || repeat('9', 5000))$$,
   'error:23514', 'a business ID with a 5,000-digit number'),
  (3, 'staff_a', $$update public.profiles set nama = repeat('n', 201) where id = auth.uid()$$, 'error:23514', 'a name of 201 characters'),
  (4, 'staff_a', $$update public.profiles set nama = repeat('n', 200) where id = auth.uid()$$, 'rows=1', 'a name of 200 characters');
select is(pg_temp.outcome(actor, sql), expected, why) from length_case order by n;

select * from finish();
rollback;
