-- The profiles row that sign-up makes, and the sign-ups it refuses.
begin;
\ir helpers.psql
select plan(23);

-- The fixture's four accounts got the profile their metadata asked for.
select results_eq(
  $$select nama, role, id_usaha from public.profiles order by nama$$,
  $$values ('Admin A', 'admin_usaha', 'USH-AAA-AAA-001'), ('Admin B', 'admin_usaha', 'USH-BBB-BBB-002'),
           ('Staff A', 'staff', 'USH-AAA-AAA-001'), ('Staff B', 'staff', 'USH-BBB-BBB-002')$$,
  'each sign-up made its profile from nama, role and id_usaha');

-- A business with no admin yet (its first registration failed after the business was stored), and
-- one that never had a secret (stored by an operator, or before businesses kept one).
insert into public.usaha (id_usaha, nama_usaha, lokasi, kunci_admin_hash) values
  ('USH-CCC-CCC-003', 'Warung C', 'Kota C', pg_temp.kunci_hash('kunci-c')),
  ('USH-DDD-DDD-004', 'Warung D', 'Kota D', null);

create temp table signup_case (n int, meta jsonb, expected text, why text);
insert into signup_case values
  (1, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-CCC-CCC-003","kunci_admin":"kunci-c"}', 'rows=1', 'admin of a business without one, with its secret'),
  (2, '{"nama":"X","role":"staff","id_usaha":"USH-BBB-BBB-002"}',      'rows=1', 'staff of an existing business'),
  (3, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-AAA-AAA-001"}', 'error:22023', 'a second admin'),
  (4, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-ZZZ-ZZZ-999"}', 'error:22023', 'admin of an unknown business'),
  (5, '{"nama":"X","role":"staff","id_usaha":"USH-ZZZ-ZZZ-999"}',      'error:22023', 'staff of an unknown business'),
  (6, '{"nama":"X","role":"staff"}',                                   'error:22023', 'staff without a business'),
  (7, '{"nama":"X","role":"admin_pusat","id_usaha":"USH-CCC-CCC-003"}', 'error:22023', 'a role registration never offers'),
  (8, '{"nama":"X","role":"superuser","id_usaha":"USH-CCC-CCC-003"}',   'error:22023', 'an unknown role'),
  (9, '{"nama":"X","id_usaha":"USH-AAA-AAA-001"}',                    'error:22023', 'a business without a role'),
  (10, '{"nama":"X","role":"Admin_Usaha","id_usaha":"USH-CCC-CCC-003"}', 'error:22023', 'a role in the wrong case'),
  (11, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-CCC-CCC-003"}', 'error:42501', 'a stranger''s admin sign-up without the secret'),
  (12, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-CCC-CCC-003","kunci_admin":"kunci-a"}', 'error:42501', 'a stranger''s admin sign-up with another secret'),
  (13, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-CCC-CCC-003","kunci_admin":""}', 'error:42501', 'an empty secret'),
  (14, '{"nama":"X","role":"admin_usaha","id_usaha":"USH-DDD-DDD-004","kunci_admin":""}', 'error:42501', 'admin of a business that keeps no secret'),
  (15, '{"nama":"X","role":"staff","id_usaha":"USH-CCC-CCC-003"}', 'rows=1', 'staff need no secret');

select is(pg_temp.outcome('postgres', format(
            $$select pg_temp.sign_up(extensions.gen_random_uuid(), 'case%s@example.test', %L)$$, n, meta)),
          expected, 'sign-up: ' || why)
from signup_case order by n;

-- The creator's sign-up spends the secret: the hash goes, and a second sign-up with the same
-- secret finds the business taken.
select pg_temp.sign_up('c0000000-0000-4000-8000-000000000003', 'pendiri@example.test',
                       '{"nama":"Pendiri","role":"admin_usaha","id_usaha":"USH-CCC-CCC-003","kunci_admin":"kunci-c"}');
select results_eq(
  $$select p.role, p.id_usaha, exists (select 1 from private.usaha_kunci_admin k where k.id_usaha = p.id_usaha)
      from public.profiles p where p.id = 'c0000000-0000-4000-8000-000000000003'$$,
  $$values ('admin_usaha'::text, 'USH-CCC-CCC-003'::text, false)$$,
  'the creator becomes admin and the secret is spent');
select is(pg_temp.outcome('postgres',
            $$select pg_temp.sign_up(extensions.gen_random_uuid(), 'lagi@example.test',
                '{"role":"admin_usaha","id_usaha":"USH-CCC-CCC-003","kunci_admin":"kunci-c"}')$$),
          'error:22023', 'the spent secret makes no second admin');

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
