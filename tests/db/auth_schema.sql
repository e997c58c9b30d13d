-- The local auth schema: the request identity the policies read, the account columns the
-- auth server writes, and what the API roles may reach.
begin;
\ir helpers.psql
select plan(12);

-- The identity comes from the claims the server sets for the request.
select is(auth.uid(), null, 'no claims, no user');
select set_config('request.jwt.claims',
  '{"sub":"a0000000-0000-4000-8000-00000000005a","role":"authenticated","email":"staff.a@example.test"}', true);
select is(auth.uid(), 'a0000000-0000-4000-8000-00000000005a'::uuid, 'auth.uid() is the sub claim');
select is(auth.role(), 'authenticated', 'auth.role() is the role claim');
select is(auth.email(), 'staff.a@example.test', 'auth.email() is the email claim');
select is(auth.jwt() ->> 'sub', 'a0000000-0000-4000-8000-00000000005a', 'auth.jwt() holds every claim');
select set_config('request.jwt.claims', '', true);

-- Passwords are bcrypt through pgcrypto; confirmation follows the e-mail confirmation time.
select ok((select encrypted_password = extensions.crypt('rahasia123', encrypted_password)
             and encrypted_password like '$2a$%'
           from auth.users where email = 'staff.a@example.test'), 'the stored password is a bcrypt hash');
insert into auth.users (email) values ('baru@example.test');
select results_eq(
  $$select id is not null, confirmed_at, raw_user_meta_data from auth.users where email = 'baru@example.test'$$,
  $$values (true, null::timestamptz, '{}'::jsonb)$$,
  'a new account gets an id, empty metadata and no confirmation');
update auth.users set email_confirmed_at = '2025-01-02 10:00+00' where email = 'baru@example.test';
select is((select confirmed_at from auth.users where email = 'baru@example.test'), '2025-01-02 10:00+00'::timestamptz,
          'confirming the e-mail confirms the account');
select throws_ok($$insert into auth.users (email) values ('baru@example.test')$$, '23505', null,
                 'an e-mail address belongs to one account');

-- Removing an account removes its profile, identities, sessions and refresh tokens.
insert into auth.identities (provider_id, user_id, identity_data, provider)
  select id::text, id, jsonb_build_object('sub', id::text, 'email', email), 'email' from auth.users
   where email = 'staff.a@example.test';
with s as (insert into auth.sessions (user_id) select id from auth.users where email = 'staff.a@example.test' returning id, user_id)
insert into auth.refresh_tokens (token, user_id, session_id) select 'tok-1', user_id::text, id from s;
delete from auth.users where email = 'staff.a@example.test';
select is((select count(*) from public.profiles where nama = 'Staff A')
          + (select count(*) from auth.identities where email = 'staff.a@example.test')
          + (select count(*) from auth.sessions s left join auth.users u on u.id = s.user_id where u.id is null)
          + (select count(*) from auth.refresh_tokens where token = 'tok-1'), 0::bigint,
          'nothing of a removed account stays behind');

-- The API roles reach no auth table, and the anonymous role no public table but usaha.
select is_empty($$
  select r.rolname || ' ' || c.relname from pg_class c cross join pg_roles r
   where c.relnamespace = 'auth'::regnamespace and c.relkind = 'r' and r.rolname in ('anon', 'authenticated')
     and has_table_privilege(r.oid, c.oid, 'select, insert, update, delete')$$,
  'anon and authenticated have no right on the auth tables');
select is_empty($$
  select c.relname from pg_class c
   where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'v', 'S') and c.relname <> 'usaha'
     and not exists (select 1 from pg_depend d where d.objid = c.oid and d.deptype = 'e')
     and (has_table_privilege('anon', c.oid, 'select, insert, update, delete, truncate, references, trigger')
          or (c.relkind = 'S' and has_sequence_privilege('anon', c.oid, 'usage, select, update')))$$,
  'the anonymous role holds no right on any other table, view or sequence');

select * from finish();
rollback;
