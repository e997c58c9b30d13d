-- The log's time stays the writer's local time without an offset, but cannot stray from the
-- insert's. The database does not know the writer's time zone: a time is kept when it lies within
-- five minutes of the insert's time in some zone in use. Otherwise it becomes the insert's time in
-- the zone it lay nearest; a time no zone explains (a forged 2099, a backdated or missing one)
-- becomes the insert's time in the database's own zone. Name and role are set as before.
create or replace function public.log_aktivitas_set_writer() returns trigger
language plpgsql set search_path = ''
as $$
declare
  v_nama text;
  v_role text;
  v_utc timestamp := now() at time zone 'utc';
  v_slack constant interval := interval '5 minutes';
  v_zone interval;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;   -- the platform's own roles and definer functions
  end if;
  select p.nama, p.role into v_nama, v_role from public.profiles p where p.id = auth.uid();
  new.nama := coalesce(nullif(v_nama, ''), '-');
  new.role := coalesce(nullif(v_role, ''), '-');

  if new.waktu is null or new.waktu < v_utc - interval '12 hours' - v_slack
     or new.waktu > v_utc + interval '14 hours' + v_slack then
    new.waktu := localtimestamp;
    return new;
  end if;
  -- Whole hours from UTC-12 to +14, and the zones off the hour (with their summer times).
  select z into v_zone
  from (select h * interval '1 hour' from generate_series(-12, 14) h
        union all
        select unnest('{-09:30,-03:30,-02:30,03:30,04:30,05:30,05:45,06:30,08:45,09:30,10:30,12:45,13:45}'::interval[])
       ) zones (z)
  order by abs(extract(epoch from new.waktu - (v_utc + z)))
  limit 1;
  if abs(extract(epoch from new.waktu - (v_utc + v_zone))) > extract(epoch from v_slack) then
    new.waktu := v_utc + v_zone;
  end if;
  return new;
end
$$;
