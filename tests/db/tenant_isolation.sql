-- Who may select, insert, update and delete what: two businesses, an admin and a staff member
-- in each, and the anonymous role, against every table and view. Every probe aims at business
-- A's rows; each case runs alone and is undone (pg_temp.outcome).
begin;
\ir helpers.psql

-- Business A holds two rows of everything, business B one.
insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas, halaman, detail, waktu) values
  ('a0000000-0000-4000-8000-00000000000a', 'Admin A', 'admin_usaha', 'USH-AAA-AAA-001', 'Login', 'Auth', '', '2025-01-02 08:00'),
  ('a0000000-0000-4000-8000-00000000005a', 'Staff A', 'staff', 'USH-AAA-AAA-001', 'Login', 'Auth', '', '2025-01-02 09:00'),
  ('b0000000-0000-4000-8000-00000000000b', 'Admin B', 'admin_usaha', 'USH-BBB-BBB-002', 'Login', 'Auth', '', '2025-01-02 08:00');
insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah, created_at) values
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'Cash', 100000, '2025-01-02 20:00'),
  ('USH-AAA-AAA-001', '2025-01-02', 'beban_usaha', 'Listrik', -20000, '2025-01-02 20:00'),
  ('USH-BBB-BBB-002', '2025-01-02', 'penjualan', 'Cash', 50000, '2025-01-02 20:00');
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total) values
  ('USH-AAA-AAA-001', '2025-01-02', 'Sayur', 'BP-001', 'Bayam', 2, 'ikat', 5000, 10000),
  ('USH-AAA-AAA-001', '2025-01-03', 'Sayur', 'BP-001', 'Bayam', 1.5, 'ikat', 5000, 7500),
  ('USH-BBB-BBB-002', '2025-01-02', 'Sayur', 'BP-001', 'Bayam', 1, 'ikat', 5000, 5000);
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil, stok_akhir, total_harga) values
  ('USH-AAA-AAA-001', '2025-01-02', 'BP-001', 'Sayur', 'Bayam', 'ikat', 0, 2, 1, 1, 5000),
  ('USH-AAA-AAA-001', '2025-01-03', 'BP-001', 'Sayur', 'Bayam', 'ikat', 1, 1.5, 2, 0.5, 2500),
  ('USH-BBB-BBB-002', '2025-01-02', 'BP-001', 'Sayur', 'Bayam', 'ikat', 0, 1, 0, 1, 5000);
insert into public.laba_bersih (id_usaha, tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha, total_laba_bersih, updated_at) values
  ('USH-AAA-AAA-001', '2025-01-02', 100000, 10000, 90000, 20000, 70000, '2025-01-03 21:00'),
  ('USH-AAA-AAA-001', '2025-01-03', 0, 7500, -7500, 0, -7500, '2025-01-03 21:00'),
  ('USH-BBB-BBB-002', '2025-01-02', 50000, 5000, 45000, 0, 45000, '2025-01-03 21:00');
insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir, total_laba_bersih, bagian_karyawan, bagian_direksi, total_mato, income_per_mato, created_at) values
  ('USH-AAA-AAA-001', '2025-01-01', '2025-01-31', 62500, 31250, 31250, 10, 3125, '2025-02-01 09:00'),
  ('USH-AAA-AAA-001', '2025-01-15', '2025-02-15', 1000, 500, 500, 10, 50, '2025-02-16 09:00'),
  ('USH-BBB-BBB-002', '2025-01-01', '2025-01-31', 45000, 22500, 22500, 5, 4500, '2025-02-01 09:00');
insert into public.feedback (user_id, user_email, id_usaha, kategori, subject, message, rating, created_at) values
  ('a0000000-0000-4000-8000-00000000000a', 'admin.a@example.test', 'USH-AAA-AAA-001', 'Saran', 's', 'm', 5, '2025-01-02 10:00'),
  ('a0000000-0000-4000-8000-00000000005a', 'staff.a@example.test', 'USH-AAA-AAA-001', 'Bug', 's', 'm', null, '2025-01-02 11:00'),
  ('b0000000-0000-4000-8000-00000000000b', 'admin.b@example.test', 'USH-BBB-BBB-002', 'Saran', 's', 'm', 4, '2025-01-02 10:00');
-- Pay set by the owner (the history trigger keeps one point per day).
update public.profiles set total_hasil = 50000, updated_at = '2025-01-31 10:00'
 where id in ('a0000000-0000-4000-8000-00000000005a', 'a0000000-0000-4000-8000-00000000000a',
              'b0000000-0000-4000-8000-00000000005b');

create temp table probe (tbl text, op text, sql text, primary key (tbl, op));
create temp table expect (tbl text, op text, actor text, expected text);

-- Tables of business data: its admin reads and writes them, nobody else touches them; anyone may
-- register as staff, so staff are not trusted with the books.
create temp table business_table (tbl text primary key, rows_a int, insert_sql text, set_sql text);
insert into business_table values
  ('transaksi_harian', 2,
   $$insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah)
     values ('USH-AAA-AAA-001', '2025-01-03', 'penjualan', 'Cash', 1)$$,
   'keterangan = ''x'''),
  ('bahan_pokok', 2,
   $$insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total)
     values ('USH-AAA-AAA-001', '2025-01-04', 'Sayur', 'BP-001', 'Bayam', 1, 'ikat', 5000, 5000)$$,
   'harga = harga + 1'),
  ('laporan_stok', 2,
   $$insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, awal, beli, ambil, stok_akhir, total_harga)
     values ('USH-AAA-AAA-001', '2025-01-04', 'BP-001', 'Sayur', 0.5, 0, 0, 0.5, 2500)$$,
   'ambil = ambil + 1'),
  ('laba_bersih', 2,
   $$insert into public.laba_bersih (id_usaha, tanggal, penjualan, total_laba_bersih)
     values ('USH-AAA-AAA-001', '2025-01-04', 1, 1)$$,
   'sewa_penyusutan = 100'),
  ('income_per_mato', 2,
   $$insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir, total_laba_bersih)
     values ('USH-AAA-AAA-001', '2025-03-01', '2025-03-31', 1)$$,
   'total_mato = 11');

insert into probe
select tbl, 'select', format('select 1 from public.%I where id_usaha = ''USH-AAA-AAA-001''', tbl) from business_table
union all select tbl, 'insert', insert_sql from business_table
union all select tbl, 'update', format('update public.%I set %s where id_usaha = ''USH-AAA-AAA-001''', tbl, set_sql)
  from business_table
union all select tbl, 'delete', format('delete from public.%I where id_usaha = ''USH-AAA-AAA-001''', tbl)
  from business_table
union all select tbl, 'move to B', format(
    'update public.%I set id_usaha = ''USH-BBB-BBB-002'' where id_usaha = ''USH-AAA-AAA-001''', tbl)
  from business_table;

insert into expect
select b.tbl, x.op, x.actor, replace(x.expected, 'N', b.rows_a::text)
from business_table b cross join (values
  ('select', 'admin_a', 'rows=N'), ('insert', 'admin_a', 'rows=1'), ('update', 'admin_a', 'rows=N'),
  ('delete', 'admin_a', 'rows=N'), ('move to B', 'admin_a', 'error:42501'),
  ('select', 'staff_a', 'rows=0'), ('insert', 'staff_a', 'error:42501'), ('update', 'staff_a', 'rows=0'),
  ('delete', 'staff_a', 'rows=0'), ('move to B', 'staff_a', 'rows=0'),
  ('select', 'admin_b', 'rows=0'), ('insert', 'admin_b', 'error:42501'), ('update', 'admin_b', 'rows=0'),
  ('delete', 'admin_b', 'rows=0'), ('move to B', 'admin_b', 'rows=0'),
  ('select', 'staff_b', 'rows=0'), ('insert', 'staff_b', 'error:42501'), ('update', 'staff_b', 'rows=0'),
  ('delete', 'staff_b', 'rows=0'),
  ('select', 'anon', 'error:42501'), ('insert', 'anon', 'error:42501'), ('update', 'anon', 'error:42501'),
  ('delete', 'anon', 'error:42501')
) as x (op, actor, expected);

-- Recaps, the report view and the purchase lists: read by the admin like the tables under them,
-- written by nobody.
-- Views that group refuse writes outright (55000); the plain report view lacks the grant (42501).
create temp table read_only_view (tbl text primary key, rows_a int, write_error text, insert_sql text, set_sql text);
insert into read_only_view values
  ('rekap_omzet_harian', 1, '55000', $$insert into public.rekap_omzet_harian (tanggal, id_usaha, total_omzet) values ('2025-01-09', 'USH-AAA-AAA-001', 1)$$, 'total_omzet = 0'),
  ('rekap_beban_usaha_harian', 1, '55000', $$insert into public.rekap_beban_usaha_harian (tanggal, id_usaha, total_beban_usaha) values ('2025-01-09', 'USH-AAA-AAA-001', -1)$$, 'total_beban_usaha = 0'),
  ('rekap_bahan_pokok', 2, '55000', $$insert into public.rekap_bahan_pokok (tanggal, id_usaha, total) values ('2025-01-09', 'USH-AAA-AAA-001', 1)$$, 'total = 0'),
  ('rekap_laba_bersih', 2, '55000', $$insert into public.rekap_laba_bersih (tanggal, id_usaha, total_laba_bersih) values ('2025-01-09', 'USH-AAA-AAA-001', 1)$$, 'total_laba_bersih = 0'),
  ('laba_bersih_harian_v', 2, '42501', $$insert into public.laba_bersih_harian_v (periode, id_usaha, penjualan) values ('2025-01-09', 'USH-AAA-AAA-001', 1)$$, 'penjualan = 0'),
  ('bahan_pokok_kategori_v', 1, '55000', $$insert into public.bahan_pokok_kategori_v (id_usaha, jenis) values ('USH-AAA-AAA-001', 'Bumbu')$$, 'jenis = ''x'''),
  ('bahan_pokok_item_v', 1, '55000', $$insert into public.bahan_pokok_item_v (id_usaha, jenis, id_bahan) values ('USH-AAA-AAA-001', 'Bumbu', 'BP-009')$$, 'nama_bahan = ''x''');

insert into probe
select tbl, 'select', format('select 1 from public.%I where id_usaha = ''USH-AAA-AAA-001''', tbl) from read_only_view
union all select tbl, 'insert', insert_sql from read_only_view
union all select tbl, 'update', format('update public.%I set %s where id_usaha = ''USH-AAA-AAA-001''', tbl, set_sql)
  from read_only_view
union all select tbl, 'delete', format('delete from public.%I where id_usaha = ''USH-AAA-AAA-001''', tbl)
  from read_only_view;

insert into expect
select v.tbl, x.op, x.actor, replace(replace(x.expected, 'N', v.rows_a::text), 'W', v.write_error)
from read_only_view v cross join (values
  ('select', 'admin_a', 'rows=N'), ('select', 'staff_a', 'rows=0'), ('select', 'admin_b', 'rows=0'),
  ('select', 'staff_b', 'rows=0'), ('select', 'anon', 'error:42501'),
  ('insert', 'admin_a', 'error:W'), ('update', 'admin_a', 'error:W'), ('delete', 'admin_a', 'error:W'),
  ('insert', 'staff_a', 'error:W'), ('delete', 'admin_b', 'error:W'),
  ('insert', 'anon', 'error:W'), ('update', 'anon', 'error:W'), ('delete', 'anon', 'error:W')
) as x (op, actor, expected);

-- feedback: stored for its sender only, who alone reads it back; it names his own business or none.
insert into probe values
  ('feedback', 'select', $$select 1 from public.feedback where id_usaha = 'USH-AAA-AAA-001'$$),
  ('feedback', 'insert own', $$insert into public.feedback (user_id, user_email, id_usaha, kategori, subject, message, rating, created_at) values (auth.uid(), 'x@example.test', 'USH-AAA-AAA-001', 'Saran', 's', 'm', 3, '2025-01-05 10:00')$$),
  ('feedback', 'insert without user', $$insert into public.feedback (kategori, subject, message) values ('Saran', 's', 'm')$$),
  ('feedback', 'insert for business B', $$insert into public.feedback (user_id, id_usaha, kategori, subject, message) values (auth.uid(), 'USH-BBB-BBB-002', 'Saran', 's', 'm')$$),
  ('feedback', 'insert for unknown business', $$insert into public.feedback (user_id, id_usaha, kategori, subject, message) values (auth.uid(), 'USH-ZZZ-ZZZ-999', 'Saran', 's', 'm')$$),
  ('feedback', 'insert as admin_a', $$insert into public.feedback (user_id, kategori, subject, message) values ('a0000000-0000-4000-8000-00000000000a', 'Saran', 's', 'm')$$),
  ('feedback', 'update', $$update public.feedback set message = 'x' where id_usaha = 'USH-AAA-AAA-001'$$),
  ('feedback', 'delete', $$delete from public.feedback where id_usaha = 'USH-AAA-AAA-001'$$);
insert into expect values
  ('feedback', 'select', 'admin_a', 'rows=1'), ('feedback', 'select', 'staff_a', 'rows=1'),
  ('feedback', 'select', 'admin_b', 'rows=0'), ('feedback', 'select', 'anon', 'error:42501'),
  ('feedback', 'insert own', 'staff_a', 'rows=1'), ('feedback', 'insert own', 'admin_a', 'rows=1'),
  ('feedback', 'insert own', 'staff_b', 'error:42501'), ('feedback', 'insert own', 'admin_b', 'error:42501'),
  ('feedback', 'insert for business B', 'staff_b', 'rows=1'), ('feedback', 'insert for business B', 'staff_a', 'error:42501'),
  ('feedback', 'insert for business B', 'admin_a', 'error:42501'),
  ('feedback', 'insert for unknown business', 'staff_a', 'error:42501'),
  ('feedback', 'insert own', 'anon', 'error:42501'),
  ('feedback', 'insert without user', 'staff_a', 'rows=1'), ('feedback', 'insert without user', 'anon', 'error:42501'),
  ('feedback', 'insert as admin_a', 'admin_a', 'rows=1'), ('feedback', 'insert as admin_a', 'staff_a', 'error:42501'),
  ('feedback', 'insert as admin_a', 'admin_b', 'error:42501'),
  ('feedback', 'update', 'admin_a', 'error:42501'), ('feedback', 'update', 'anon', 'error:42501'),
  ('feedback', 'delete', 'admin_a', 'error:42501'), ('feedback', 'delete', 'staff_a', 'error:42501');

-- riwayat_total_hasil: an employee's own history, or his admin's view of it; written by the backend only.
insert into probe values
  ('riwayat_total_hasil', 'select', $$select 1 from public.riwayat_total_hasil where id_usaha = 'USH-AAA-AAA-001'$$),
  ('riwayat_total_hasil', 'insert', $$insert into public.riwayat_total_hasil (user_id, id_usaha, tanggal, total_hasil) values (auth.uid(), 'USH-AAA-AAA-001', '2025-02-01', 1)$$),
  ('riwayat_total_hasil', 'update', $$update public.riwayat_total_hasil set total_hasil = 1 where id_usaha = 'USH-AAA-AAA-001'$$),
  ('riwayat_total_hasil', 'delete', $$delete from public.riwayat_total_hasil where id_usaha = 'USH-AAA-AAA-001'$$);
insert into expect values
  ('riwayat_total_hasil', 'select', 'admin_a', 'rows=2'), ('riwayat_total_hasil', 'select', 'staff_a', 'rows=1'),
  ('riwayat_total_hasil', 'select', 'admin_b', 'rows=0'), ('riwayat_total_hasil', 'select', 'staff_b', 'rows=0'),
  ('riwayat_total_hasil', 'select', 'anon', 'error:42501'),
  ('riwayat_total_hasil', 'insert', 'staff_a', 'error:42501'), ('riwayat_total_hasil', 'insert', 'admin_a', 'error:42501'),
  ('riwayat_total_hasil', 'update', 'admin_a', 'error:42501'), ('riwayat_total_hasil', 'update', 'staff_a', 'error:42501'),
  ('riwayat_total_hasil', 'delete', 'admin_a', 'error:42501'), ('riwayat_total_hasil', 'delete', 'anon', 'error:42501');

-- usaha: registration's narrow anonymous rights, the admin's edit of name and location. The next
-- running number of this fixture is 003; no API role reads a secret's hash.
insert into probe values
  ('usaha', 'select id and name', $$select id_usaha, nama_usaha from public.usaha where id_usaha = 'USH-AAA-AAA-001'$$),
  ('usaha', 'select all columns', $$select * from public.usaha where id_usaha = 'USH-AAA-AAA-001'$$),
  ('usaha', 'select secret hash', $$select kunci_admin_hash from public.usaha where kunci_admin_hash is not null$$),
  ('usaha', 'select every business', $$select id_usaha from public.usaha$$),
  ('usaha', 'insert', $$insert into public.usaha (id_usaha, nama_usaha, lokasi, kunci_admin_hash) values ('USH-BAR-USH-003', 'Baru', 'Sini', pg_temp.kunci_hash('k'))$$),
  ('usaha', 'insert without secret', $$insert into public.usaha (id_usaha, nama_usaha, lokasi) values ('USH-BAR-USH-003', 'Baru', 'Sini')$$),
  ('usaha', 'insert malformed id', $$insert into public.usaha (id_usaha, nama_usaha) values ('ush-bar-ush-10', 'Baru')$$),
  ('usaha', 'insert with timestamp', $$insert into public.usaha (id_usaha, updated_at) values ('USH-BAR-USH-011', now())$$),
  ('usaha', 'update', $$update public.usaha set nama_usaha = 'Ganti', lokasi = 'L', updated_at = '2025-01-01 10:00' where id_usaha = 'USH-AAA-AAA-001'$$),
  ('usaha', 'update id', $$update public.usaha set id_usaha = 'USH-AAA-AAA-009' where id_usaha = 'USH-AAA-AAA-001'$$),
  ('usaha', 'delete', $$delete from public.usaha where id_usaha = 'USH-AAA-AAA-001'$$);
insert into expect values
  ('usaha', 'select id and name', 'admin_a', 'rows=1'), ('usaha', 'select id and name', 'staff_a', 'rows=1'),
  ('usaha', 'select id and name', 'admin_b', 'rows=0'), ('usaha', 'select id and name', 'anon', 'rows=1'),
  ('usaha', 'select all columns', 'admin_a', 'rows=1'), ('usaha', 'select all columns', 'staff_a', 'rows=1'),
  ('usaha', 'select all columns', 'admin_b', 'rows=0'), ('usaha', 'select all columns', 'anon', 'error:42501'),
  ('usaha', 'select secret hash', 'admin_a', 'rows=0'), ('usaha', 'select secret hash', 'staff_a', 'rows=0'),
  ('usaha', 'select secret hash', 'admin_b', 'rows=0'), ('usaha', 'select secret hash', 'anon', 'error:42501'),
  ('usaha', 'select every business', 'staff_b', 'rows=1'), ('usaha', 'select every business', 'anon', 'rows=2'),
  ('usaha', 'insert', 'anon', 'rows=1'), ('usaha', 'insert', 'admin_a', 'error:42501'),
  ('usaha', 'insert', 'staff_b', 'error:42501'), ('usaha', 'insert without secret', 'anon', 'error:42501'),
  ('usaha', 'insert malformed id', 'anon', 'error:42501'), ('usaha', 'insert malformed id', 'postgres', 'error:23514'),
  ('usaha', 'insert with timestamp', 'anon', 'error:42501'),
  ('usaha', 'update', 'admin_a', 'rows=1'), ('usaha', 'update', 'staff_a', 'rows=0'),
  ('usaha', 'update', 'admin_b', 'rows=0'), ('usaha', 'update', 'staff_b', 'rows=0'),
  ('usaha', 'update', 'anon', 'error:42501'),
  ('usaha', 'update id', 'admin_a', 'error:42501'),
  ('usaha', 'delete', 'admin_a', 'error:42501'), ('usaha', 'delete', 'staff_a', 'error:42501'),
  ('usaha', 'delete', 'anon', 'error:42501');

-- profiles: one's own row, the admin's view of his business; the admin sets job titles, points and
-- pay of every profile of it, his own included, staff set none.
insert into probe values
  ('profiles', 'select', $$select 1 from public.profiles where id_usaha = 'USH-AAA-AAA-001'$$),
  ('profiles', 'insert', $$insert into public.profiles (id, nama) select id, 'x' from auth.users where email = 'staff.a@example.test' on conflict do nothing$$),
  ('profiles', 'update staff pay', $$update public.profiles set skor_mato = 7, total_hasil = 70000, jabatan = 'Koki', updated_at = '2025-01-05 10:00' where id = 'a0000000-0000-4000-8000-00000000005a'$$),
  ('profiles', 'update own pay', $$update public.profiles set total_hasil = 1 where id = auth.uid()$$),
  ('profiles', 'update own mato', $$update public.profiles set skor_mato = 99 where id = auth.uid()$$),
  ('profiles', 'update own name only', $$update public.profiles set nama = 'Nama Baru', lokasi = 'Kota' where id = auth.uid()$$),
  ('profiles', 'update admin pay', $$update public.profiles set skor_mato = 3, total_hasil = 30000 where id = 'a0000000-0000-4000-8000-00000000000a'$$),
  ('profiles', 'update own name', $$update public.profiles set nama = 'Nama Baru', lokasi = 'Kota', jabatan = 'Kasir' where id = auth.uid()$$),
  ('profiles', 'update staff name', $$update public.profiles set nama = 'Diganti' where id = 'a0000000-0000-4000-8000-00000000005a'$$),
  ('profiles', 'update own role', $$update public.profiles set role = 'admin_usaha' where id = auth.uid()$$),
  ('profiles', 'update own business', $$update public.profiles set id_usaha = 'USH-BBB-BBB-002' where id = auth.uid()$$),
  ('profiles', 'delete', $$delete from public.profiles where id_usaha = 'USH-AAA-AAA-001'$$);
insert into expect values
  ('profiles', 'select', 'admin_a', 'rows=2'), ('profiles', 'select', 'staff_a', 'rows=1'),
  ('profiles', 'select', 'admin_b', 'rows=0'), ('profiles', 'select', 'staff_b', 'rows=0'),
  ('profiles', 'select', 'anon', 'error:42501'),
  ('profiles', 'insert', 'admin_a', 'error:42501'), ('profiles', 'insert', 'staff_a', 'error:42501'),
  ('profiles', 'insert', 'anon', 'error:42501'),
  ('profiles', 'update staff pay', 'admin_a', 'rows=1'), ('profiles', 'update staff pay', 'staff_a', 'error:42501'),
  ('profiles', 'update staff pay', 'admin_b', 'rows=0'), ('profiles', 'update staff pay', 'staff_b', 'rows=0'),
  ('profiles', 'update staff pay', 'anon', 'error:42501'),
  ('profiles', 'update own pay', 'admin_a', 'rows=1'), ('profiles', 'update own pay', 'staff_a', 'error:42501'),
  ('profiles', 'update own mato', 'admin_a', 'rows=1'), ('profiles', 'update own mato', 'staff_b', 'error:42501'),
  ('profiles', 'update own mato', 'staff_a', 'error:42501'), ('profiles', 'update own mato', 'admin_b', 'rows=1'),
  ('profiles', 'update admin pay', 'admin_a', 'rows=1'), ('profiles', 'update admin pay', 'staff_a', 'rows=0'),
  ('profiles', 'update admin pay', 'admin_b', 'rows=0'),
  ('profiles', 'update own name', 'admin_a', 'rows=1'), ('profiles', 'update own name', 'staff_a', 'error:42501'),
  ('profiles', 'update own name only', 'admin_a', 'rows=1'), ('profiles', 'update own name only', 'staff_a', 'rows=1'),
  ('profiles', 'update own name', 'anon', 'error:42501'),
  ('profiles', 'update staff name', 'admin_a', 'error:42501'), ('profiles', 'update staff name', 'admin_b', 'rows=0'),
  ('profiles', 'update own role', 'staff_a', 'error:42501'), ('profiles', 'update own role', 'admin_a', 'error:42501'),
  ('profiles', 'update own business', 'staff_a', 'error:42501'), ('profiles', 'update own business', 'admin_b', 'error:42501'),
  ('profiles', 'delete', 'admin_a', 'error:42501'), ('profiles', 'delete', 'staff_a', 'error:42501'),
  ('profiles', 'delete', 'anon', 'error:42501');

-- log_aktivitas: the admin reads it; a row speaks only for its writer; nobody edits it.
insert into probe values
  ('log_aktivitas', 'select', $$select 1 from public.log_aktivitas where id_usaha = 'USH-AAA-AAA-001'$$),
  ('log_aktivitas', 'insert own', $$insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas, halaman, detail, waktu) values (auth.uid(), 'n', 'r', 'USH-AAA-AAA-001', 'Login', 'Auth', '', '2025-01-03 10:00')$$),
  ('log_aktivitas', 'insert as admin_a', $$insert into public.log_aktivitas (user_id, id_usaha, aktivitas) values ('a0000000-0000-4000-8000-00000000000a', 'USH-AAA-AAA-001', 'Delete')$$),
  ('log_aktivitas', 'insert without business', $$insert into public.log_aktivitas (user_id, aktivitas) values (auth.uid(), 'Login')$$),
  ('log_aktivitas', 'update', $$update public.log_aktivitas set detail = 'x' where id_usaha = 'USH-AAA-AAA-001'$$),
  ('log_aktivitas', 'delete', $$delete from public.log_aktivitas where id_usaha = 'USH-AAA-AAA-001'$$);
insert into expect values
  ('log_aktivitas', 'select', 'admin_a', 'rows=2'), ('log_aktivitas', 'select', 'staff_a', 'rows=0'),
  ('log_aktivitas', 'select', 'admin_b', 'rows=0'), ('log_aktivitas', 'select', 'staff_b', 'rows=0'),
  ('log_aktivitas', 'select', 'anon', 'error:42501'),
  ('log_aktivitas', 'insert own', 'admin_a', 'rows=1'), ('log_aktivitas', 'insert own', 'staff_a', 'rows=1'),
  ('log_aktivitas', 'insert own', 'admin_b', 'error:42501'), ('log_aktivitas', 'insert own', 'anon', 'error:42501'),
  ('log_aktivitas', 'insert as admin_a', 'admin_a', 'rows=1'), ('log_aktivitas', 'insert as admin_a', 'staff_a', 'error:42501'),
  ('log_aktivitas', 'insert as admin_a', 'admin_b', 'error:42501'),
  ('log_aktivitas', 'insert without business', 'staff_a', 'error:42501'),
  ('log_aktivitas', 'update', 'admin_a', 'error:42501'), ('log_aktivitas', 'update', 'staff_a', 'error:42501'),
  ('log_aktivitas', 'update', 'anon', 'error:42501'),
  ('log_aktivitas', 'delete', 'admin_a', 'error:42501'), ('log_aktivitas', 'delete', 'anon', 'error:42501');

select plan((select count(*)::int + 2 from expect));

select is(pg_temp.outcome(e.actor, p.sql), e.expected, format('%s: %s as %s', e.tbl, e.op, e.actor))
from expect e join probe p using (tbl, op)
order by e.tbl, e.op, e.actor;

-- The matrix covers the whole schema, and no table is left without row-level security.
select is(array(select c.relname::text from pg_class c
                where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'v', 'm', 'p')
                  and not exists (select 1 from pg_depend d where d.objid = c.oid and d.deptype = 'e')
                except select tbl from probe order by 1),
          '{}'::text[], 'every table and view of the schema has probes');
select is(array(select c.relname::text from pg_class c
                where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p') and not c.relrowsecurity
                order by 1),
          '{}'::text[], 'every table has row-level security');

select * from finish();
rollback;
