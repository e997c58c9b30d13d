-- Keys, checks and column conventions the application relies on, the category delete, the
-- take-home history, and what reaches the realtime feed.
begin;
\ir helpers.psql
select plan(33);

-- Business IDs: "USH-", two three-letter codes, and a running number of three digits or more.
create temp table id_case (id text, ok boolean);
insert into id_case values
  ('USH-ABC-DEF-001', true), ('USH-ABC-DEF-1234', true),
  ('USH-ABC-DEF-01', false), ('ush-abc-def-001', false), ('USH-AB-DEF-001', false),
  ('USH-ABC-DEF-001 ', false), ('USH-ABC-DEF-00A', false), ('XUSH-ABC-DEF-001', false), ('USH-ABCDEF-001', false);
select is(pg_temp.outcome('postgres', format('insert into public.usaha (id_usaha) values (%L)', id)),
          case when ok then 'rows=1' else 'error:23514' end,
          format('business ID %L is %s', id, case when ok then 'accepted' else 'refused' end))
from id_case order by id;

-- The purchase save's conflict key: a second save of a business, day and item overwrites it.
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total) values
  ('USH-AAA-AAA-001', '2025-01-02', 'Sayur', 'BP-001', 'Bayam', 2, 'ikat', 5000, 10000),
  ('USH-AAA-AAA-001', '2025-01-03', ' Sayur ', 'BP-001', 'Bayam', 1, 'ikat', 5000, 5000),
  ('USH-AAA-AAA-001', '2025-01-03', 'Bumbu', 'BP-002', 'Garam', 1, 'kg', 8000, 8000),
  ('USH-BBB-BBB-002', '2025-01-02', 'Sayur', 'BP-001', 'Bayam', 1, 'ikat', 5000, 5000);
select pg_temp.act_as('admin_a');
select lives_ok(
  $$insert into public.bahan_pokok as b (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total)
    values ('USH-AAA-AAA-001', '2025-01-02', 'Sayur', 'BP-001', 'Bayam', 1.5, 'ikat', 6000, 9000)
    on conflict (id_usaha, tanggal, id_bahan) do update
      set jenis = excluded.jenis, nama_bahan = excluded.nama_bahan, jumlah = excluded.jumlah,
          satuan = excluded.satuan, harga = excluded.harga, total = excluded.total
    returning b.*$$,
  'the admin upserts a purchase on (id_usaha, tanggal, id_bahan)');
reset role;
select results_eq(
  $$select jumlah, harga, total from public.bahan_pokok
     where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-01-02' and id_bahan = 'BP-001'$$,
  $$values (1.5::numeric, 6000::bigint, 9000::numeric)$$,
  'the upsert replaced the stored row instead of adding one');

-- Removing a category: the admin's own business only, on every day, names compared trimmed.
select pg_temp.act_as('admin_a');
select is(public.delete_jenis_bahan_pokok('USH-AAA-AAA-001', 'Sayur'), 2,
          'the admin removes the category on every day, stored blanks or not');
reset role;
select results_eq(
  $$select id_usaha, jenis from public.bahan_pokok order by id_usaha, jenis$$,
  $$values ('USH-AAA-AAA-001'::text, 'Bumbu'::text), ('USH-BBB-BBB-002', 'Sayur')$$,
  'other categories and other businesses keep their rows');
create temp table delete_case (actor text, args text, expected text);
insert into delete_case values
  ('staff_a', $$'USH-AAA-AAA-001', 'Bumbu'$$, 'error:42501'),
  ('admin_b', $$'USH-AAA-AAA-001', 'Bumbu'$$, 'error:42501'),
  ('staff_b', $$'USH-BBB-BBB-002', 'Sayur'$$, 'error:42501'),
  ('anon',    $$'USH-AAA-AAA-001', 'Bumbu'$$, 'error:42501'),
  ('admin_a', $$null, 'Bumbu'$$, 'error:42501'),
  ('admin_a', $$'USH-AAA-AAA-001', '  '$$, 'error:22023');
select is(pg_temp.outcome(actor, format('select public.delete_jenis_bahan_pokok(%s)', args)), expected,
          format('delete_jenis_bahan_pokok(%s) as %s is refused', args, actor))
from delete_case;
select is((select count(*) from public.bahan_pokok), 2::bigint, 'refused deletions removed nothing');

-- One net-profit row per business and day; a period never ends before it starts.
insert into public.laba_bersih (id_usaha, tanggal) values ('USH-AAA-AAA-001', '2025-01-02');
select throws_ok($$insert into public.laba_bersih (id_usaha, tanggal) values ('USH-AAA-AAA-001', '2025-01-02')$$,
                 '23505', null, 'a second net-profit row for the same day is refused');
select lives_ok($$insert into public.laba_bersih (id_usaha, tanggal) values ('USH-BBB-BBB-002', '2025-01-02')$$,
                'another business may have the same day');
select throws_ok($$insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir) values ('USH-AAA-AAA-001', '2025-02-01', '2025-01-31')$$,
                 '23514', null, 'a period ending before its start is refused');
select lives_ok($$insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir) values ('USH-AAA-AAA-001', '2025-01-31', '2025-01-31')$$,
                'a one-day period is accepted');

-- The current period is found by comparing the stored dates with a local date-time text.
select is((select count(*) from public.income_per_mato
            where tanggal_awal <= '2025-01-31T23:59:59.999' and tanggal_akhir >= '2025-01-31T08:00:00'), 1::bigint,
          'a date-time text on the last day falls inside the period');

-- Column conventions: timestamps the application writes carry no zone, dates are dates.
select is_empty($$
  select table_name || '.' || column_name from information_schema.columns
   where table_schema = 'public' and column_name in ('waktu', 'created_at', 'updated_at')
     and data_type <> 'timestamp without time zone'$$,
  'waktu, created_at and updated_at are timestamps without zone');
select is_empty($$
  select table_name || '.' || column_name from information_schema.columns
   where table_schema = 'public' and (column_name = 'tanggal' or column_name like 'tanggal\_%' or column_name = 'periode')
     and data_type <> 'date'$$,
  'every tanggal column is a date');

-- Views run with the reader's rights; definer functions cannot be fooled by the search path.
select is_empty($$
  select c.relname from pg_class c
   where c.relnamespace = 'public'::regnamespace and c.relkind = 'v'
     and not exists (select 1 from pg_depend d where d.objid = c.oid and d.deptype = 'e')
     and not coalesce(c.reloptions @> array['security_invoker=true'], false)$$,
  'every view is security_invoker');
select is_empty($$
  select p.proname from pg_proc p
   where p.pronamespace = 'public'::regnamespace and p.prosecdef
     and not coalesce(array_to_string(p.proconfig, ',') like '%search_path=%', false)$$,
  'every security definer function pins its search_path');

-- The take-home history: one point per employee and day, from the profile's own update time.
update public.profiles set total_hasil = 100, updated_at = '2025-02-01 09:00' where nama = 'Staff A';
update public.profiles set total_hasil = 150, updated_at = '2025-02-01 17:00' where nama = 'Staff A';
update public.profiles set total_hasil = 120, updated_at = '2025-02-08 09:00' where nama = 'Staff A';
update public.profiles set jabatan = 'Koki', updated_at = '2025-02-09 09:00' where nama = 'Staff A';
select results_eq(
  $$select r.tanggal, r.total_hasil, r.id_usaha from public.riwayat_total_hasil r
      join public.profiles p on p.id = r.user_id where p.nama = 'Staff A' order by r.tanggal$$,
  $$values ('2025-02-01'::date, 150::bigint, 'USH-AAA-AAA-001'::text), ('2025-02-08', 120, 'USH-AAA-AAA-001')$$,
  'the latest amount of each day is kept; other edits add no point');

-- whoami answers with the caller's own identity.
select pg_temp.act_as('staff_a');
select is(public.whoami() ->> 'uid', 'a0000000-0000-4000-8000-00000000005a', 'whoami names the caller');
select is(public.whoami() ->> 'id_usaha', 'USH-AAA-AAA-001', 'whoami gives the caller''s business');
reset role;

-- The realtime feed carries purchases and the activity log.
select is(
  array(select tablename::text from pg_publication_tables where pubname = 'supabase_realtime' order by 1),
  array['bahan_pokok', 'log_aktivitas'],
  'supabase_realtime publishes bahan_pokok and log_aktivitas');

select * from finish();
rollback;
