-- The income-per-mato save: who may call it, one row however often it arrives, a closed ID, and a
-- save that comes after a newer one of an overlapping period.
begin;
\ir helpers.psql
select plan(12);

create function pg_temp.save(p_id text, p_versi bigint, p_awal text default '2025-03-01',
                             p_akhir text default '2025-03-31', p_usaha text default 'USH-AAA-AAA-001') returns text
language sql as $$
  select format($q$select public.simpan_income_per_mato(%L, %L, %L, 1000, 500, 500, 10, 50,
                  '2025-03-31 20:00:00', %L, %s)$q$, p_usaha, p_awal, p_akhir, p_id, p_versi)
$$;
create function pg_temp.rows() returns bigint
language sql as $$ select count(*) from public.income_per_mato where id_usaha = 'USH-AAA-AAA-001' $$;

select is(pg_temp.outcome(actor, pg_temp.save('f0000000-0000-4000-8000-000000000001', 0)), expected,
          'a save as ' || actor)
from (values ('admin_a', 'rows=1'), ('staff_a', 'error:42501'), ('admin_b', 'error:42501'), ('anon', 'error:42501'))
  as c (actor, expected);
select is(pg_temp.outcome('admin_a', pg_temp.save('f0000000-0000-4000-8000-000000000001', 0, '2025-03-31', '2025-03-01')),
          'error:22023', 'a start after the end is refused');

create temp table first_id as
  select pg_temp.run_as('admin_a', pg_temp.save('f0000000-0000-4000-8000-000000000002', 0))::bigint as id;
select is(pg_temp.run_as('admin_a', pg_temp.save('f0000000-0000-4000-8000-000000000002', 0))::bigint,
          (select id from first_id), 'a repeat answers the row the first stored');
select is(pg_temp.rows(), 1::bigint, 'and stores nothing');

-- A save read before that row, of an overlapping period, comes too late.
select is(pg_temp.outcome('admin_a', pg_temp.save('f0000000-0000-4000-8000-000000000003', 0, '2025-03-15', '2025-04-15')),
          'error:40001', 'a save older than an overlapping row is refused');
select is(pg_temp.outcome('admin_a', pg_temp.save('f0000000-0000-4000-8000-000000000003',
                                                   (select id from first_id), '2025-03-15', '2025-04-15')),
          'rows=1', 'one that read it is stored');
select is(pg_temp.outcome('admin_a', pg_temp.save('f0000000-0000-4000-8000-000000000004', 0, '2025-05-01', '2025-05-31')),
          'rows=1', 'so is one of a period no newer row overlaps');

-- Given up by its client (asked about and found not applied), it stores nothing when it arrives.
select is(pg_temp.run_as('admin_a', $q$select public.status_simpan('USH-AAA-AAA-001', 'income_per_mato',
                                        'f0000000-0000-4000-8000-000000000005')$q$), 'false', 'asked before it arrived');
select is(pg_temp.outcome('admin_a', pg_temp.save('f0000000-0000-4000-8000-000000000005', 1000000, '2025-07-01',
                                                   '2025-07-31')), 'error:22023', 'the closed save is refused');

select * from finish();
rollback;
