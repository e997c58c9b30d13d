-- The accumulating save of a day: what it adds, which stored rows it replaces, who may call it,
-- a retried save, and a failure midway.
begin;
\ir helpers.psql
select plan(26);

-- Business A's day: two rows of one expense group, a sales group kept in three spellings of
-- "no sub-channel, no name", a named e-wallet group, another channel, and a note on one row.
insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, sub_kategori, custom_label, jumlah,
                                     keterangan, created_at) values
  ('USH-AAA-AAA-001', '2025-01-02', 'beban_usaha', 'Listrik, Telepon & PAM', null, null, -10000, null, '2025-01-02 10:00'),
  ('USH-AAA-AAA-001', '2025-01-02', 'beban_usaha', 'Listrik, Telepon & PAM', null, null, -20000, '  ramai  ', '2025-01-02 11:00'),
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'Cash', null, null, 100000, null, '2025-01-02 10:00'),
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'Cash', '', '', 50000, '', '2025-01-02 10:00'),
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'E-Wallet', null, ' QRIS ', 7000, null, '2025-01-02 10:00'),
  ('USH-AAA-AAA-001', '2025-01-02', 'penjualan', 'E-Wallet', 'OVO', null, 3000, null, '2025-01-02 10:00'),
  ('USH-AAA-AAA-001', '2025-01-03', 'penjualan', 'Cash', null, null, 999, null, '2025-01-03 10:00'),
  ('USH-BBB-BBB-002', '2025-01-02', 'penjualan', 'Cash', null, null, 555, null, '2025-01-02 10:00');

-- The day's groups as (kind, category, sub-channel, name, sum, rows) for one business and day.
create function pg_temp.day(p_usaha text, p_tanggal date)
returns table (jenis text, kategori text, sub text, label text, total numeric, n bigint)
language sql as $$
  select jenis_transaksi, kategori, coalesce(sub_kategori, ''), btrim(coalesce(custom_label, '')), sum(jumlah), count(*)
  from public.transaksi_harian where id_usaha = p_usaha and tanggal = p_tanggal
  group by 1, 2, 3, 4 order by 1, 2, 3, 4
$$;

create temp table before_a as select * from pg_temp.day('USH-AAA-AAA-001', '2025-01-02');

create function pg_temp.save(p_usaha text, p_groups text, p_id text default 'c0000000-0000-4000-8000-000000000001',
                             p_tanggal text default '2025-01-02')
returns text language sql as $$
  select format($q$select public.simpan_transaksi_harian(%L, %L, '2025-01-02 21:30:00', %L, %L)$q$,
                p_usaha, p_tanggal, p_groups, p_id)
$$;

-- Who may save business A's day.
select is(pg_temp.outcome(actor, pg_temp.save('USH-AAA-AAA-001',
            '[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":1}]')), expected, 'a save as ' || actor)
from (values ('admin_a', 'rows=1'), ('staff_a', 'error:42501'), ('admin_b', 'error:42501'),
             ('staff_b', 'error:42501'), ('anon', 'error:42501')) as c (actor, expected);
select results_eq($$select * from pg_temp.day('USH-AAA-AAA-001', '2025-01-02')$$, $$select * from before_a$$,
                  'refused and undone saves left the day as it was');

-- Input the function refuses, each before it changes anything.
select is(pg_temp.outcome('admin_a', pg_temp.save('USH-AAA-AAA-001', groups)), expected, why)
from (values
  ('[]', 'error:22023', 'no groups'),
  ('{"jenis_transaksi":"penjualan"}', 'error:22023', 'groups that are not an array'),
  ('[{"jenis_transaksi":"hutang","kategori":"Cash","jumlah":1}]', 'error:22023', 'an unknown kind'),
  ('[{"jenis_transaksi":"penjualan","kategori":"  ","jumlah":1}]', 'error:22023', 'a blank category'),
  ('[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":1.5}]', 'error:22023', 'a fractional amount'),
  ('[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":"1"}]', 'error:22023', 'an amount as text'),
  ('[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":9223372036854775808}]', 'error:22003',
   'an amount past the 64-bit range'),
  ('[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":9223372036854775807}]', 'error:22003',
   'a stored total pushed past the 64-bit range')
) as c (groups, expected, why);

-- The save itself, as business A's admin.
select is(pg_temp.run_as('admin_a', $q$select public.simpan_transaksi_harian('USH-AAA-AAA-001', '2025-01-02', '2025-01-02 21:30:00',
  '[{"jenis_transaksi":"penjualan","kategori":"Cash","sub_kategori":null,"custom_label":null,"jumlah":25000},
    {"jenis_transaksi":"penjualan","kategori":"E-Wallet","sub_kategori":null,"custom_label":"QRIS","jumlah":3000},
    {"jenis_transaksi":"beban_usaha","kategori":"Listrik, Telepon & PAM","jumlah":-20000},
    {"jenis_transaksi":"beban_usaha","kategori":"Lainnya","custom_label":" Parkir ","jumlah":-500}]',
  'c0000000-0000-4000-8000-000000000002')$q$)::boolean, true, 'a first save is applied');

select results_eq($$select * from pg_temp.day('USH-AAA-AAA-001', '2025-01-02')$$,
  $$values ('beban_usaha', 'Lainnya', '', 'Parkir', -500::numeric, 1::bigint),
           ('beban_usaha', 'Listrik, Telepon & PAM', '', '', -50000, 1),
           ('penjualan', 'Cash', '', '', 175000, 1),
           ('penjualan', 'E-Wallet', '', 'QRIS', 10000, 1),
           ('penjualan', 'E-Wallet', 'OVO', '', 3000, 1)$$,
  'each group holds one row of stored plus typed; the other channel is untouched');
select results_eq(
  $$select distinct keterangan, created_at, created_by, custom_label from public.transaksi_harian
    where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-01-02' and created_at = '2025-01-02 21:30:00'
    order by custom_label$$,
  $$values ('ramai', '2025-01-02 21:30:00'::timestamp, 'a0000000-0000-4000-8000-00000000000a'::uuid, 'Parkir'),
           ('ramai', '2025-01-02 21:30:00', 'a0000000-0000-4000-8000-00000000000a', 'QRIS'),
           ('ramai', '2025-01-02 21:30:00', 'a0000000-0000-4000-8000-00000000000a', null)$$,
  'new rows carry the trimmed note, the save''s one time, the caller and trimmed names');
select is((select count(*) from public.transaksi_harian where created_at = '2025-01-02 21:30:00'), 4::bigint,
          'one row per group');
select results_eq($$select * from pg_temp.day('USH-AAA-AAA-001', '2025-01-03')$$,
                  $$values ('penjualan', 'Cash', '', '', 999::numeric, 1::bigint)$$, 'another day is untouched');
select results_eq($$select sum(jumlah) from public.transaksi_harian where id_usaha = 'USH-BBB-BBB-002'$$,
                  $$values (555::numeric)$$, 'another business is untouched');

-- The same save again, as after a lost answer: remembered, not counted twice.
select is(pg_temp.run_as('admin_a', $q$select public.simpan_transaksi_harian('USH-AAA-AAA-001', '2025-01-02', '2025-01-02 21:31:00',
  '[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":25000}]', 'c0000000-0000-4000-8000-000000000002')$q$)::boolean,
  false, 'a retried save reports it was applied before');
select results_eq($$select total from pg_temp.day('USH-AAA-AAA-001', '2025-01-02') where kategori = 'Cash'$$,
                  $$values (175000::numeric)$$, 'a retried save adds nothing');
select throws_ok($$select pg_temp.run_as('admin_a', $q$select public.simpan_transaksi_harian('USH-AAA-AAA-001', '2025-01-03', '2025-01-02 21:31:00',
  '[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":1}]', 'c0000000-0000-4000-8000-000000000002')$q$)$$,
  '22023', null, 'a save ID is bound to its business and day');

-- A failure inside the function, after the first group's rows were replaced, undoes the whole save.
create function pg_temp.fail_on_debit() returns trigger language plpgsql as $$
begin
  if new.kategori = 'Debit' then
    raise exception 'injected failure';
  end if;
  return new;
end
$$;
create trigger fail_on_debit before insert on public.transaksi_harian
  for each row execute function pg_temp.fail_on_debit();
create temp table before_failure as select * from pg_temp.day('USH-AAA-AAA-001', '2025-01-02');
select throws_ok($$select pg_temp.run_as('admin_a', $q$select public.simpan_transaksi_harian('USH-AAA-AAA-001', '2025-01-02', '2025-01-02 22:00:00',
  '[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":1},
    {"jenis_transaksi":"penjualan","kategori":"Debit","jumlah":1}]', 'c0000000-0000-4000-8000-000000000003')$q$)$$,
  'P0001', 'injected failure', 'the failure reaches the caller');
drop trigger fail_on_debit on public.transaksi_harian;
select results_eq($$select * from pg_temp.day('USH-AAA-AAA-001', '2025-01-02')$$, $$select * from before_failure$$,
                  'the stored totals are as before the failed save');
select is(pg_temp.run_as('admin_a', $q$select public.simpan_transaksi_harian('USH-AAA-AAA-001', '2025-01-02', '2025-01-02 22:01:00',
  '[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":1}]', 'c0000000-0000-4000-8000-000000000003')$q$)::boolean,
  true, 'the ID of a failed save is not remembered');

select * from finish();
rollback;
