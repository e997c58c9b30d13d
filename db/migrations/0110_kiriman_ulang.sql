-- Rows sent twice (their answer lost, the client's network layer sends them again by itself) are
-- their own repeat and store nothing the second time.
--
-- A registration's business row sent twice (its answer lost, the client's network layer sends it
-- again) met its own row and was refused as a taken number, so the page registered a second
-- business or showed an error for the one it had just made. The same row again, with the hash of
-- the same secret, is its own repeat: it stores nothing and answers as the first did. The hash is
-- spent at the admin's sign-up, so after that a repeat is refused as before.
create function public.usaha_ulang_sama() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.kunci_admin_hash is null then
    return new;
  end if;
  -- The lock of usaha_check_nomor: the first insert of the row has committed, or is undone, before this looks.
  perform pg_advisory_xact_lock(hashtext('usaha_check_nomor'));
  if exists (select 1 from public.usaha u join private.usaha_kunci_admin k on k.id_usaha = u.id_usaha
             where u.id_usaha = new.id_usaha and k.kunci_admin_hash = new.kunci_admin_hash
               and u.nama_usaha is not distinct from new.nama_usaha and u.lokasi is not distinct from new.lokasi) then
    return null;
  end if;
  return new;
end
$$;
revoke all on function public.usaha_ulang_sama() from public, anon, authenticated;

-- Named to fire before usaha_check_nomor, which would refuse the repeat's number.
create trigger usaha_cek_ulang
  before insert on public.usaha
  for each row execute function public.usaha_ulang_sama();

-- Activity-log and feedback rows carry an identity their client chose (id_log, id_kirim): the same
-- row sent again stores nothing and answers as the first did. Done here rather than by an upsert,
-- whose conflict check would need the writer to read the rows back, which an employee may not do
-- with the log. The lock makes a repeat that arrives while the first is still running wait for it.
create function public.log_aktivitas_sekali() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.id_log is null then
    return new;
  end if;
  perform pg_advisory_xact_lock(hashtext('log_aktivitas'), hashtext(new.id_log::text));
  if exists (select 1 from public.log_aktivitas l where l.id_log = new.id_log) then
    return null;
  end if;
  return new;
end
$$;
revoke all on function public.log_aktivitas_sekali() from public, anon, authenticated;
create trigger log_aktivitas_sekali
  before insert on public.log_aktivitas
  for each row execute function public.log_aktivitas_sekali();

create function public.feedback_sekali() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.id_kirim is null then
    return new;
  end if;
  perform pg_advisory_xact_lock(hashtext('feedback'), hashtext(new.id_kirim::text));
  if exists (select 1 from public.feedback f where f.id_kirim = new.id_kirim) then
    return null;
  end if;
  return new;
end
$$;
revoke all on function public.feedback_sekali() from public, anon, authenticated;
create trigger feedback_sekali
  before insert on public.feedback
  for each row execute function public.feedback_sekali();
