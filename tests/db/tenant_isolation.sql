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

create temp table probe (tbl text, op text, sql text, primary key (tbl, op));
create temp table expect (tbl text, op text, actor text, expected text);

-- Tables of business data: the business reads, its admin writes, nobody else touches them.
create temp table business_table (tbl text primary key, rows_a int, insert_sql text, set_sql text);
insert into business_table values
  ('transaksi_harian', 2,
   $$insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah)
     values ('USH-AAA-AAA-001', '2025-01-03', 'penjualan', 'Cash', 1)$$,
   'keterangan = ''x''');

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
  ('select', 'staff_a', 'rows=N'), ('insert', 'staff_a', 'error:42501'), ('update', 'staff_a', 'rows=0'),
  ('delete', 'staff_a', 'rows=0'), ('move to B', 'staff_a', 'rows=0'),
  ('select', 'admin_b', 'rows=0'), ('insert', 'admin_b', 'error:42501'), ('update', 'admin_b', 'rows=0'),
  ('delete', 'admin_b', 'rows=0'), ('move to B', 'admin_b', 'rows=0'),
  ('select', 'staff_b', 'rows=0'), ('insert', 'staff_b', 'error:42501'), ('update', 'staff_b', 'rows=0'),
  ('delete', 'staff_b', 'rows=0'),
  ('select', 'anon', 'error:42501'), ('insert', 'anon', 'error:42501'), ('update', 'anon', 'error:42501'),
  ('delete', 'anon', 'error:42501')
) as x (op, actor, expected);

-- usaha: registration's narrow anonymous rights, the admin's edit of name and location.
insert into probe values
  ('usaha', 'select id and name', $$select id_usaha, nama_usaha from public.usaha where id_usaha = 'USH-AAA-AAA-001'$$),
  ('usaha', 'select all columns', $$select * from public.usaha where id_usaha = 'USH-AAA-AAA-001'$$),
  ('usaha', 'select every business', $$select id_usaha from public.usaha$$),
  ('usaha', 'insert', $$insert into public.usaha (id_usaha, nama_usaha, lokasi) values ('USH-BAR-USH-010', 'Baru', 'Sini')$$),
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
  ('usaha', 'select every business', 'staff_b', 'rows=1'), ('usaha', 'select every business', 'anon', 'rows=2'),
  ('usaha', 'insert', 'anon', 'rows=1'), ('usaha', 'insert', 'admin_a', 'error:42501'),
  ('usaha', 'insert', 'staff_b', 'error:42501'),
  ('usaha', 'insert malformed id', 'anon', 'error:42501'), ('usaha', 'insert malformed id', 'postgres', 'error:23514'),
  ('usaha', 'insert with timestamp', 'anon', 'error:42501'),
  ('usaha', 'update', 'admin_a', 'rows=1'), ('usaha', 'update', 'staff_a', 'rows=0'),
  ('usaha', 'update', 'admin_b', 'rows=0'), ('usaha', 'update', 'staff_b', 'rows=0'),
  ('usaha', 'update', 'anon', 'error:42501'),
  ('usaha', 'update id', 'admin_a', 'error:42501'),
  ('usaha', 'delete', 'admin_a', 'error:42501'), ('usaha', 'delete', 'staff_a', 'error:42501'),
  ('usaha', 'delete', 'anon', 'error:42501');

-- profiles: one's own row, the admin's view of his business, and the fields nobody sets himself.
insert into probe values
  ('profiles', 'select', $$select 1 from public.profiles where id_usaha = 'USH-AAA-AAA-001'$$),
  ('profiles', 'insert', $$insert into public.profiles (id, nama) select id, 'x' from auth.users where email = 'staff.a@example.test' on conflict do nothing$$),
  ('profiles', 'update staff pay', $$update public.profiles set skor_mato = 7, total_hasil = 70000, jabatan = 'Koki', updated_at = '2025-01-05 10:00' where id = 'a0000000-0000-4000-8000-00000000005a'$$),
  ('profiles', 'update own pay', $$update public.profiles set total_hasil = 1 where id = auth.uid()$$),
  ('profiles', 'update own mato', $$update public.profiles set skor_mato = 99 where id = auth.uid()$$),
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
  ('profiles', 'update own pay', 'admin_a', 'error:42501'), ('profiles', 'update own pay', 'staff_a', 'error:42501'),
  ('profiles', 'update own mato', 'admin_a', 'error:42501'), ('profiles', 'update own mato', 'staff_b', 'error:42501'),
  ('profiles', 'update own name', 'admin_a', 'rows=1'), ('profiles', 'update own name', 'staff_a', 'rows=1'),
  ('profiles', 'update own name', 'anon', 'error:42501'),
  ('profiles', 'update staff name', 'admin_a', 'error:42501'), ('profiles', 'update staff name', 'admin_b', 'rows=0'),
  ('profiles', 'update own role', 'staff_a', 'error:42501'), ('profiles', 'update own role', 'admin_a', 'error:42501'),
  ('profiles', 'update own business', 'staff_a', 'error:42501'), ('profiles', 'update own business', 'admin_b', 'error:42501'),
  ('profiles', 'delete', 'admin_a', 'error:42501'), ('profiles', 'delete', 'staff_a', 'error:42501'),
  ('profiles', 'delete', 'anon', 'error:42501');

-- log_aktivitas: the business reads it; a row speaks only for its writer; nobody edits it.
insert into probe values
  ('log_aktivitas', 'select', $$select 1 from public.log_aktivitas where id_usaha = 'USH-AAA-AAA-001'$$),
  ('log_aktivitas', 'insert own', $$insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas, halaman, detail, waktu) values (auth.uid(), 'n', 'r', 'USH-AAA-AAA-001', 'Login', 'Auth', '', '2025-01-03 10:00')$$),
  ('log_aktivitas', 'insert as admin_a', $$insert into public.log_aktivitas (user_id, id_usaha, aktivitas) values ('a0000000-0000-4000-8000-00000000000a', 'USH-AAA-AAA-001', 'Delete')$$),
  ('log_aktivitas', 'insert without business', $$insert into public.log_aktivitas (user_id, aktivitas) values (auth.uid(), 'Login')$$),
  ('log_aktivitas', 'update', $$update public.log_aktivitas set detail = 'x' where id_usaha = 'USH-AAA-AAA-001'$$),
  ('log_aktivitas', 'delete', $$delete from public.log_aktivitas where id_usaha = 'USH-AAA-AAA-001'$$);
insert into expect values
  ('log_aktivitas', 'select', 'admin_a', 'rows=2'), ('log_aktivitas', 'select', 'staff_a', 'rows=2'),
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
