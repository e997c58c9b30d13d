-- The profiles row that sign-up makes, and the sign-ups it refuses.
begin;
\ir helpers.psql
select plan(16);

-- The fixture's four accounts got the profile their metadata asked for.
select results_eq(
  $$select nama, role, id_usaha from public.profiles order by nama$$,
  $$values ('Admin A', 'admin_usaha', 'USH-AAA-AAA-001'), ('Admin B', 'admin_usaha', 'USH-BBB-BBB-002'),
           ('Staff A', 'staff', 'USH-AAA-AAA-001'), ('Staff B', 'staff', 'USH-BBB-BBB-002')$$,
  'each sign-up made its profile from nama, role and id_usaha');

-- A business with no admin yet (its first registration failed after the business was stored).
insert into public.usaha (id_usaha, nama_usaha, lokasi) values ('USH-CCC-CCC-003', 'Warung C', 'Kota C');

create temp table signup_case (n int, meta jsonb, expected text, why text);
insert into signup_case values
  (1, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-CCC-CCC-003"}', 'rows=1', 'admin of a business without one'),
  (2, '{"nama":"X","role":"staff","id_usaha":"USH-BBB-BBB-002"}',      'rows=1', 'staff of an existing business'),
  (3, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-AAA-AAA-001"}', 'error:22023', 'a second admin'),
  (4, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-ZZZ-ZZZ-999"}', 'error:22023', 'admin of an unknown business'),
  (5, '{"nama":"X","role":"staff","id_usaha":"USH-ZZZ-ZZZ-999"}',      'error:22023', 'staff of an unknown business'),
  (6, '{"nama":"X","role":"staff"}',                                   'error:22023', 'staff without a business'),
  (7, '{"nama":"X","role":"admin_pusat","id_usaha":"USH-CCC-CCC-003"}', 'error:22023', 'a role registration never offers'),
  (8, '{"nama":"X","role":"superuser","id_usaha":"USH-CCC-CCC-003"}',   'error:22023', 'an unknown role'),
  (9, '{"nama":"X","id_usaha":"USH-AAA-AAA-001"}',                    'error:22023', 'a business without a role'),
  (10, '{"nama":"X","role":"Admin_Usaha","id_usaha":"USH-CCC-CCC-003"}', 'error:22023', 'a role in the wrong case');

select is(pg_temp.outcome('postgres', format(
            $$select pg_temp.sign_up(extensions.gen_random_uuid(), 'case%s@example.test', %L)$$, n, meta)),
          expected, 'sign-up: ' || why)
from signup_case order by n;

-- A refused sign-up leaves no account behind.
select throws_ok(
  $$select pg_temp.sign_up('c0000000-0000-4000-8000-000000000001', 'dua@example.test',
                           '{"role":"admin_usaha","id_usaha":"USH-AAA-AAA-001"}')$$,
  '22023', null, 'the trigger refusal aborts the account insert');
select is((select count(*) from auth.users where email = 'dua@example.test'), 0::bigint,
          'no account is left for a refused sign-up');

-- An account with no metadata at all (an operator's test account) gets a profile without rights.
select is(pg_temp.sign_up('c0000000-0000-4000-8000-000000000002', 'kosong@example.test', '{}'),
          'c0000000-0000-4000-8000-000000000002'::uuid, 'an account without metadata is accepted');
select results_eq(
  $$select role, id_usaha from public.profiles where id = 'c0000000-0000-4000-8000-000000000002'$$,
  $$values (null::text, null::text)$$,
  'no metadata gives a profile with neither role nor business');

-- Two admins racing for one business: the unique index holds even if both passed the check.
select throws_ok(
  $$insert into public.profiles (id, role, id_usaha)
    select id, 'admin_usaha', 'USH-AAA-AAA-001' from auth.users where email = 'kosong@example.test'
    on conflict (id) do update set role = excluded.role, id_usaha = excluded.id_usaha$$,
  '23505', null, 'a business never holds two admins');

select * from finish();
rollback;
