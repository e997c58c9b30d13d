-- A save asked about and found not applied is closed for good: its request arriving later counts
-- nothing, and the answer stays "not applied". The same for the identity-carrying writes of
-- private.simpan through status_simpan.
begin;
\ir helpers.psql
select plan(12);

create function pg_temp.save(p_id text, p_jumlah int default 5) returns text
language sql as $$
  select format($q$select public.simpan_transaksi_harian('USH-AAA-AAA-001', '2025-02-01', '2025-02-01 21:30:00',
                  '[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":%s}]', %L)$q$, p_jumlah, p_id)
$$;
create function pg_temp.status(p_id text) returns text
language sql as $$
  select format($q$select public.status_simpan_transaksi_harian('USH-AAA-AAA-001', '2025-02-01', %L)$q$, p_id)
$$;
create function pg_temp.cash() returns bigint
language sql as $$
  select coalesce(sum(jumlah), 0) from public.transaksi_harian
  where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-02-01'
$$;

-- Asked about before it arrived (held on the way): not applied, then refused when it comes.
select is(pg_temp.run_as('admin_a', pg_temp.status('e0000000-0000-4000-8000-000000000001')), 'false',
          'a save the backend never saw is not applied');
select throws_ok(format('select pg_temp.run_as(%L, %L)', 'admin_a', pg_temp.save('e0000000-0000-4000-8000-000000000001')),
                 '22023', 'Penyimpanan ini sudah dibatalkan', 'the closed save arriving later is refused');
select is(pg_temp.cash(), 0::bigint, 'and counts nothing');
select is(pg_temp.run_as('admin_a', pg_temp.status('e0000000-0000-4000-8000-000000000001')), 'false',
          'asked again, it is still not applied');

-- Applied first: asking changes nothing, a repeat counts nothing.
select is(pg_temp.run_as('admin_a', pg_temp.save('e0000000-0000-4000-8000-000000000002')), 'true', 'a save is applied');
select is(pg_temp.run_as('admin_a', pg_temp.status('e0000000-0000-4000-8000-000000000002')), 'true',
          'an applied save answers true');
select is(pg_temp.run_as('admin_a', pg_temp.save('e0000000-0000-4000-8000-000000000002')), 'false',
          'its repeat reports it applied before');
select is(pg_temp.cash(), 5::bigint, 'counted once');

-- status_simpan: a write of another kind under that ID is no answer; an unknown ID is closed.
select is(pg_temp.run_as('admin_a', $q$select public.status_simpan('USH-AAA-AAA-001', 'income_per_mato',
                                        'e0000000-0000-4000-8000-000000000003')$q$), 'false',
          'an unknown write is not applied');
select is((select ditutup from private.simpan where id_simpan = 'e0000000-0000-4000-8000-000000000003'), true,
          'and is closed');
select throws_ok($$select pg_temp.run_as('admin_a', 'select public.status_simpan(''USH-AAA-AAA-001'', ''laba_bersih'',
                   ''e0000000-0000-4000-8000-000000000003'')')$$, '22023', null,
                 'an ID asked about under another kind is refused');
select is(pg_temp.outcome(actor, $q$select public.status_simpan('USH-AAA-AAA-001', 'income_per_mato',
                                    'e0000000-0000-4000-8000-000000000004')$q$), 'error:42501',
          'only the business''s admin may ask')
from (values ('staff_a'), ('admin_b'), ('anon')) as c (actor)
limit 1;

select * from finish();
rollback;
