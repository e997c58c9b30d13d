-- Asking whether a save was applied: who may ask and the answers.
begin;
\ir helpers.psql
select plan(8);

create function pg_temp.status(p_usaha text, p_id text, p_tanggal text default '2025-01-02') returns text
language sql as $$
  select format($q$select public.status_simpan_transaksi_harian(%L, %L, %L)$q$, p_usaha, p_tanggal, p_id)
$$;
create function pg_temp.answer(p_actor text, p_sql text) returns text
language plpgsql as $$
declare
  v text;
begin
  perform pg_temp.act_as(p_actor);
  execute p_sql into v;
  perform set_config('role', 'none', true);
  return v;
end
$$;

select is(pg_temp.answer('admin_a', $q$select public.simpan_transaksi_harian('USH-AAA-AAA-001', '2025-01-02',
  '2025-01-02 21:30:00', '[{"jenis_transaksi":"penjualan","kategori":"Cash","jumlah":5}]',
  'd0000000-0000-4000-8000-000000000001')$q$), 'true', 'a save is applied');

select is(pg_temp.answer('admin_a', pg_temp.status('USH-AAA-AAA-001', 'd0000000-0000-4000-8000-000000000001')), 'true',
          'an applied save answers true');
select is(pg_temp.answer('admin_a', pg_temp.status('USH-AAA-AAA-001', 'd0000000-0000-4000-8000-000000000099')), 'false',
          'a save never applied answers false');
select throws_ok($$select pg_temp.answer('admin_a', pg_temp.status('USH-AAA-AAA-001',
                   'd0000000-0000-4000-8000-000000000001', '2025-01-03'))$$,
                 '22023', null, 'an ID asked about under another day is refused');

-- Only the business's admin may ask: the answer tells whether money was counted.
select is(pg_temp.outcome(actor, pg_temp.status('USH-AAA-AAA-001', 'd0000000-0000-4000-8000-000000000001')),
          expected, 'asking as ' || actor)
from (values ('staff_a', 'error:42501'), ('admin_b', 'error:42501'), ('staff_b', 'error:42501'),
             ('anon', 'error:42501')) as c (actor, expected);

select * from finish();
rollback;
