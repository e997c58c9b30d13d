-- What a row says of its writer beyond his name and role, set in the database from his own session
-- whatever the client sends: the log row's time and the feedback's e-mail.
begin;
\ir helpers.psql

-- Times a client may send, against the insert's time in UTC (u), and what is stored (null: as sent).
create temp table waktu_case (n int, sent timestamp, stored timestamp, why text);
insert into waktu_case
select n, sent, coalesce(stored, sent), why
from (select now() at time zone 'utc' as u) t,
lateral (values
  (1, u + interval '7 hours 0.123456 seconds', null::timestamp, 'keeps local time in UTC+7, to the microsecond'),
  (2, u + interval '5 hours 45 minutes', null, 'keeps local time in UTC+5:45'),
  (3, u - interval '5 hours', null, 'keeps local time in UTC-5'),
  (4, u + interval '8 hours' - interval '4 minutes', null, 'keeps a clock four minutes slow in UTC+8'),
  (5, u + interval '7 hours 20 minutes', u + interval '7 hours', 'mends a clock twenty minutes fast in UTC+7'),
  (6, '2099-12-31 23:59:59', localtimestamp, 'replaces a time far ahead, to sit on top of the log'),
  (7, u - interval '2 days', localtimestamp, 'replaces a backdated time'),
  (8, null, localtimestamp, 'fills in a missing time')) v (n, sent, stored, why);
grant select on waktu_case to authenticated;

select plan((select count(*)::int from waktu_case) + 4);

select pg_temp.act_as('staff_a');
insert into public.log_aktivitas (user_id, id_usaha, aktivitas, waktu)
select auth.uid(), 'USH-AAA-AAA-001', 'waktu ' || n, sent from waktu_case;
reset role;
select is((select l.waktu from public.log_aktivitas l where l.aktivitas = 'waktu ' || c.n), c.stored, 'the log ' || c.why)
from waktu_case c order by c.n;

-- The platform's own rows keep the time they are given.
insert into public.log_aktivitas (user_id, id_usaha, aktivitas, waktu)
values ('a0000000-0000-4000-8000-00000000000a', 'USH-AAA-AAA-001', 'impor', '2020-01-01 08:00');
select is((select waktu from public.log_aktivitas where aktivitas = 'impor'), '2020-01-01 08:00'::timestamp,
          'a row the platform writes keeps its time');

-- Feedback names its sender's e-mail, not the one the client names.
select pg_temp.act_as('staff_a');
insert into public.feedback (user_id, user_email, message) values (auth.uid(), 'admin.a@example.test', 'palsu');
insert into public.feedback (user_id, message) values (auth.uid(), 'tanpa email');
reset role;
select results_eq($$select message, user_email from public.feedback where message in ('palsu', 'tanpa email') order by message$$,
                  $$values ('palsu'::text, 'staff.a@example.test'::text), ('tanpa email', 'staff.a@example.test')$$,
                  'feedback is stored with the sender''s own e-mail');
update auth.users set email = 'staff.a.baru@example.test' where id = 'a0000000-0000-4000-8000-00000000005a';
select pg_temp.act_as('staff_a');
insert into public.feedback (user_id, user_email, message) values (auth.uid(), 'staff.a@example.test', 'setelah ganti');
reset role;
select is((select user_email from public.feedback where message = 'setelah ganti'), 'staff.a.baru@example.test',
          'the e-mail is the account''s as it is now');
insert into public.feedback (user_id, user_email, message)
values ('a0000000-0000-4000-8000-00000000000a', 'dari.impor@example.test', 'impor');
select is((select user_email from public.feedback where message = 'impor'), 'dari.impor@example.test',
          'a row the platform writes keeps its e-mail');

select * from finish();
rollback;
