-- The net-profit save of a range: who may call it, the rows it refuses, what it replaces, and a
-- failure midway.
begin;
\ir helpers.psql
select plan(30);

-- Stored days of business A around the range 2 to 4 January, and one of business B inside it.
insert into public.laba_bersih (id_usaha, tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha,
                                sewa_penyusutan, servis_kantor, nilai_biaya_lain, biaya_lain, total_laba_bersih) values
  ('USH-AAA-AAA-001', '2025-01-01', 10, 0, 10, 0, 0, 0, 0, '', 10),
  ('USH-AAA-AAA-001', '2025-01-02', 20, 0, 20, 0, 5, 0, 0, '', 15),
  ('USH-AAA-AAA-001', '2025-01-04', 40, 0, 40, 0, 0, 0, 7, 'Air', 33),
  ('USH-AAA-AAA-001', '2025-01-05', 50, 0, 50, 0, 0, 0, 0, '', 50),
  ('USH-BBB-BBB-002', '2025-01-03', 30, 0, 30, 0, 0, 0, 0, '', 30);

-- Zero rows, one per day from s to e, as the client builds them.
create function pg_temp.rows(s date, e date) returns jsonb
language sql as $$
  select coalesce(jsonb_agg(jsonb_build_object(
           'tanggal', to_char(d, 'YYYY-MM-DD'), 'penjualan', 0, 'beban_pokok_penjualan', 0, 'laba_kotor', 0,
           'beban_usaha', 0, 'sewa_penyusutan', 0, 'servis_kantor', 0, 'nilai_biaya_lain', 0, 'biaya_lain', '',
           'total_laba_bersih', 0, 'updated_at', '2025-01-05T21:00:00.123') order by d), '[]')
  from generate_series(s::timestamp, e::timestamp, interval '1 day') as d
$$;

create function pg_temp.save(p_usaha text, p_rows jsonb, s text default '2025-01-02', e text default '2025-01-04')
returns text language sql as $$
  select format('select public.simpan_laba_bersih(%L, %L, %L, %L)', p_usaha, s, e, p_rows)
$$;

-- A business's stored days as "day sales sewa servis nilai 'names' total".
create function pg_temp.days(p_usaha text) returns setof text
language sql as $$
  select format('%s %s %s %s %s %L %s', tanggal, penjualan, sewa_penyusutan, servis_kantor, nilai_biaya_lain,
                biaya_lain, total_laba_bersih)
  from public.laba_bersih where id_usaha = p_usaha order by tanggal
$$;
create temp table before_a as select * from pg_temp.days('USH-AAA-AAA-001') as d;

-- Who may save business A's range.
select is(pg_temp.outcome(actor, pg_temp.save('USH-AAA-AAA-001', pg_temp.rows('2025-01-02', '2025-01-04'))),
          expected, 'a save as ' || actor)
from (values ('admin_a', 'rows=1'), ('staff_a', 'error:42501'), ('admin_b', 'error:42501'),
             ('staff_b', 'error:42501'), ('anon', 'error:42501')) as c (actor, expected);
select is(pg_temp.outcome('admin_a', pg_temp.save('USH-BBB-BBB-002', pg_temp.rows('2025-01-02', '2025-01-04'))),
          'error:42501', 'an admin cannot save another business''s range');

-- Input the function refuses, each before it changes anything.
select is(pg_temp.outcome('admin_a', pg_temp.save('USH-AAA-AAA-001', r, s, e)), 'error:22023', why)
from (values
  (pg_temp.rows('2025-01-02', '2025-01-04'), '2025-01-04', '2025-01-02', 'a reversed range'),
  (pg_temp.rows('2025-01-02', '2025-01-04'), null, '2025-01-04', 'a missing start'),
  ('{"tanggal":"2025-01-02"}'::jsonb, '2025-01-02', '2025-01-02', 'rows that are not an array'),
  (pg_temp.rows('2025-01-02', '2025-01-03'), '2025-01-02', '2025-01-04', 'a day without a row'),
  (pg_temp.rows('2025-01-01', '2025-01-04'), '2025-01-02', '2025-01-04', 'a row outside the range'),
  (jsonb_set(pg_temp.rows('2025-01-02', '2025-01-04'), '{2,tanggal}', '"2025-01-02"'), '2025-01-02', '2025-01-04',
   'one day twice and another missing'),
  (jsonb_set(pg_temp.rows('2025-02-27', '2025-03-01'), '{2,tanggal}', '"2025-02-30"'), '2025-02-27', '2025-03-01',
   'a day that does not exist'),
  (jsonb_set(pg_temp.rows('2025-01-02', '2025-01-04'), '{0,tanggal}', '20250102'), '2025-01-02', '2025-01-04',
   'a date that is no text'),
  ('[1, 2, 3]'::jsonb, '2025-01-02', '2025-01-04', 'rows that are not objects'),
  (jsonb_set(pg_temp.rows('2025-01-02', '2025-01-04'), '{1,penjualan}', '"1000"'), '2025-01-02', '2025-01-04',
   'sales as text'),
  (pg_temp.rows('2025-01-02', '2025-01-04') #- '{1,total_laba_bersih}', '2025-01-02', '2025-01-04',
   'a row without its net profit'),
  (jsonb_set(pg_temp.rows('2025-01-02', '2025-01-04'), '{2,sewa_penyusutan}', '1.5'), '2025-01-02', '2025-01-04',
   'a fractional fixed cost'),
  (jsonb_set(pg_temp.rows('2025-01-02', '2025-01-04'), '{2,servis_kantor}', '-1'), '2025-01-02', '2025-01-04',
   'a negative fixed cost'),
  (jsonb_set(pg_temp.rows('2025-01-02', '2025-01-04'), '{2,nilai_biaya_lain}', '9223372036854775808'), '2025-01-02',
   '2025-01-04', 'a fixed cost past the 64-bit range'),
  (jsonb_set(pg_temp.rows('2025-01-02', '2025-01-04'), '{2,biaya_lain}', '["Air"]'), '2025-01-02', '2025-01-04',
   'names that are no text')
) as c (r, s, e, why);
select results_eq($$select * from pg_temp.days('USH-AAA-AAA-001')$$, $$select * from before_a$$,
                  'refused and undone saves left the stored days as they were');

-- The save itself, as business A's admin: days 2 to 4, the fixed costs on the 4th, fractions exact,
-- and a row naming business B, which is stored under A all the same.
select is(pg_temp.run_as('admin_a', pg_temp.save('USH-AAA-AAA-001', jsonb_set(jsonb_set(jsonb_set(jsonb_set(
            pg_temp.rows('2025-01-02', '2025-01-04'),
            '{1}', '{"tanggal":"2025-01-03","penjualan":1000000,"beban_pokok_penjualan":13750.123,
                     "laba_kotor":986249.877,"beban_usaha":150000,"sewa_penyusutan":0,"servis_kantor":0,
                     "nilai_biaya_lain":0,"biaya_lain":"","total_laba_bersih":836249.877,
                     "updated_at":"2025-01-05T21:00:00.123456","id_usaha":"USH-BBB-BBB-002"}'),
            '{2,sewa_penyusutan}', '300000'), '{2,nilai_biaya_lain}', '60000'), '{2,biaya_lain}', '"Air | Lainnya"'))),
          '3', 'the save answers the number of rows stored');
select results_eq($$select * from pg_temp.days('USH-AAA-AAA-001')$$,
  $$values ('2025-01-01 10 0 0 0 '''' 10'),
           ('2025-01-02 0 0 0 0 '''' 0'),
           ('2025-01-03 1000000 0 0 0 '''' 836249.877'),
           ('2025-01-04 0 300000 0 60000 ''Air | Lainnya'' 0'),
           ('2025-01-05 50 0 0 0 '''' 50')$$,
  'the range holds exactly the sent rows; the days around it are untouched');
select results_eq(
  $$select beban_pokok_penjualan, laba_kotor, beban_usaha, updated_at from public.laba_bersih
    where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-01-03'$$,
  $$values (13750.123::numeric, 986249.877::numeric, 150000::numeric, '2025-01-05 21:00:00.123456'::timestamp)$$,
  'amounts are stored as sent, fractions exact, with the row''s time stamp');
select results_eq($$select * from pg_temp.days('USH-BBB-BBB-002')$$, $$values ('2025-01-03 30 0 0 0 '''' 30')$$,
                  'another business is untouched');
select is(pg_temp.run_as('admin_a', pg_temp.save('USH-AAA-AAA-001', pg_temp.rows('2025-01-05', '2025-01-05'),
                                                 '2025-01-05', '2025-01-05')),
          '1', 'a day is a range of one');
select is((select count(*) from public.laba_bersih where id_usaha = 'USH-AAA-AAA-001'), 5::bigint,
          'a save never doubles a day');

-- A failure inside the function, after the range's rows were deleted, undoes the whole save.
create temp table before_failure as select * from pg_temp.days('USH-AAA-AAA-001') as d;
create function pg_temp.fail_on_fourth() returns trigger language plpgsql as $$
begin
  if new.tanggal = '2025-01-04' then
    raise exception 'injected failure';
  end if;
  return new;
end
$$;
create trigger fail_on_fourth before insert on public.laba_bersih
  for each row execute function pg_temp.fail_on_fourth();
select throws_ok(format('select pg_temp.run_as(%L, %L)', 'admin_a',
                        pg_temp.save('USH-AAA-AAA-001', pg_temp.rows('2025-01-01', '2025-01-05'), '2025-01-01', '2025-01-05')),
                 'P0001', 'injected failure', 'the failure reaches the caller');
drop trigger fail_on_fourth on public.laba_bersih;
select results_eq($$select * from pg_temp.days('USH-AAA-AAA-001')$$, $$select * from before_failure$$,
                  'the stored days are as before the failed save');

select * from finish();
rollback;
