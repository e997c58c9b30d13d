-- Rows sent twice are their own repeat: a registration's business row (stored once, no refusal;
-- another row under that number, or the same after the admin's sign-up spent the secret, is refused
-- as before), and activity-log and feedback rows under their identity, an employee's included.
begin;
\ir helpers.psql
select plan(10);

create function pg_temp.insert_usaha(p_nama text, p_kunci text) returns text
language sql as $$
  select format($q$insert into public.usaha (id_usaha, nama_usaha, lokasi, kunci_admin_hash)
                  values ('USH-KUL-BKS-003', %L, 'Bekasi', %L) returning id_usaha$q$, p_nama, pg_temp.kunci_hash(p_kunci))
$$;

select is(pg_temp.outcome('anon', pg_temp.insert_usaha('Kedai Ulang', 'kunci-c')), 'rows=1', 'the row is inserted');
select pg_temp.run_as('anon', pg_temp.insert_usaha('Kedai Ulang', 'kunci-c'));
select is(pg_temp.outcome('anon', pg_temp.insert_usaha('Kedai Ulang', 'kunci-c')), 'rows=0',
          'its repeat stores nothing and is not refused');
select is((select count(*) from public.usaha where id_usaha = 'USH-KUL-BKS-003'), 1::bigint, 'one row');
select is(pg_temp.outcome('anon', pg_temp.insert_usaha('Kedai Ulang', 'kunci-lain')), 'error:23505',
          'the number with another secret is taken');
select is(pg_temp.outcome('anon', pg_temp.insert_usaha('Kedai Lain', 'kunci-c')), 'error:23505',
          'so is another business under it');

select pg_temp.sign_up('c0000000-0000-4000-8000-00000000000c', 'admin.c@example.test',
                       '{"nama":"Admin C","role":"admin_usaha","id_usaha":"USH-KUL-BKS-003","kunci_admin":"kunci-c"}');
select is(pg_temp.outcome('anon', pg_temp.insert_usaha('Kedai Ulang', 'kunci-c')), 'error:23505',
          'after the admin''s sign-up the repeat is refused');

create function pg_temp.log_row(p_id text) returns text
language sql as $$
  select format($q$insert into public.log_aktivitas (user_id, id_usaha, aktivitas, halaman, detail, waktu, id_log)
                  values ('a0000000-0000-4000-8000-00000000005a', 'USH-AAA-AAA-001', 'Login', 'Auth', 'x', now(), %L)$q$,
                p_id)
$$;
-- Stored as the employee (who may not read the log back), then sent again.
select pg_temp.act_as('staff_a');
insert into public.log_aktivitas (user_id, id_usaha, aktivitas, halaman, detail, waktu, id_log)
values ('a0000000-0000-4000-8000-00000000005a', 'USH-AAA-AAA-001', 'Login', 'Auth', 'x', now(),
        '50000000-0000-4000-8000-000000000001');
select set_config('role', 'none', true);
select is(pg_temp.outcome('staff_a', pg_temp.log_row('50000000-0000-4000-8000-000000000001')), 'rows=0',
          'an employee''s log row sent again stores nothing and is not refused');
select is((select count(*) from public.log_aktivitas where id_log = '50000000-0000-4000-8000-000000000001'),
          1::bigint, 'one log row');

create function pg_temp.feedback_row(p_id text) returns text
language sql as $$
  select format($q$insert into public.feedback (user_id, kategori, subject, message, id_kirim)
                  values ('a0000000-0000-4000-8000-00000000005a', 'Lainnya', 'Judul', 'Pesan panjang', %L)$q$, p_id)
$$;
select pg_temp.run_as('staff_a', pg_temp.feedback_row('60000000-0000-4000-8000-000000000001') || ' returning id_kirim');
select is(pg_temp.outcome('staff_a', pg_temp.feedback_row('60000000-0000-4000-8000-000000000001')), 'rows=0',
          'a feedback sent again stores nothing and is not refused');
select is((select count(*) from public.feedback where id_kirim = '60000000-0000-4000-8000-000000000001'),
          1::bigint, 'one feedback row');

select * from finish();
rollback;
