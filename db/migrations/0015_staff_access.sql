-- Anyone may register as an employee of a business, so an employee is trusted with nothing but his
-- own: his profile, his business's name and location, his take-home history, the log rows and the
-- feedback he writes. The business's books and its log are its admin's.

do $$
declare
  t text;
begin
  foreach t in array array['transaksi_harian', 'bahan_pokok', 'laporan_stok', 'laba_bersih', 'income_per_mato',
                           'log_aktivitas'] loop
    execute format('drop policy %I on public.%I', t || '_select', t);
    execute format('create policy %I on public.%I for select to authenticated
                      using (id_usaha = (select public.my_admin_id_usaha()))', t || '_select', t);
  end loop;
end
$$;

-- The log names its writer as his profile does, whatever the client sends; an empty name or role
-- reads "-", as the application has always written it.
create function public.log_aktivitas_set_writer() returns trigger
language plpgsql set search_path = ''
as $$
declare
  v_nama text;
  v_role text;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;   -- the platform's own roles and definer functions
  end if;
  select p.nama, p.role into v_nama, v_role from public.profiles p where p.id = auth.uid();
  new.nama := coalesce(nullif(v_nama, ''), '-');
  new.role := coalesce(nullif(v_role, ''), '-');
  return new;
end
$$;
revoke all on function public.log_aktivitas_set_writer() from public, anon, authenticated;

create trigger log_aktivitas_set_writer
  before insert on public.log_aktivitas
  for each row execute function public.log_aktivitas_set_writer();

-- The admin of a business sets the job title, mato points and pay of every profile of it, his own
-- included (his points count in the business's total); nobody else sets them. Name and location
-- are the owner's own. Role, business and id are never granted for update.
create or replace function public.profiles_guard_update() returns trigger
language plpgsql
as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;   -- the platform's own roles and definer functions
  end if;
  if (new.jabatan, new.skor_mato, new.nilai_per_mata, new.pendapatan, new.pinjaman, new.bon_makan, new.bon_gudang,
      new.pot_absen, new.absen, new.uang_servis, new.total_mingguan, new.hasil, new.total_hasil)
     is distinct from
     (old.jabatan, old.skor_mato, old.nilai_per_mata, old.pendapatan, old.pinjaman, old.bon_makan, old.bon_gudang,
      old.pot_absen, old.absen, old.uang_servis, old.total_mingguan, old.hasil, old.total_hasil)
     and not coalesce(old.id_usaha = public.my_admin_id_usaha(), false) then
    raise exception 'Jabatan, skor mato dan gaji hanya dapat diubah oleh admin usaha' using errcode = '42501';
  end if;
  if old.id is distinct from auth.uid() and (new.nama, new.lokasi) is distinct from (old.nama, old.lokasi) then
    raise exception 'Nama dan lokasi hanya dapat diubah oleh pemilik akun' using errcode = '42501';
  end if;
  return new;
end
$$;

-- Feedback names the sender's own business or none.
drop policy feedback_insert on public.feedback;
create policy feedback_insert on public.feedback for insert to authenticated
  with check (user_id = (select auth.uid())
              and (id_usaha is null or id_usaha = (select public.my_id_usaha())));
