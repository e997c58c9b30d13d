-- A business is registered signed out, in two calls: the business row, then its admin's account.
-- The row carries the SHA-256 (hex) of a secret the registering client made, and only a sign-up
-- that brings the secret becomes the business's admin: a stranger who sees the row between the
-- two calls, or after a failed sign-up, cannot take it over. The running number of a new row is
-- the next one, so nobody can use up the numbers of everyone after him.

-- The hash comes in with the row but is kept where no API role reaches: the column always reads null.
alter table public.usaha add column kunci_admin_hash text;

create schema if not exists private;
revoke all on schema private from public;

-- Checked at commit: the trigger below stores a business's hash before its row exists.
create table private.usaha_kunci_admin (
  id_usaha text primary key references public.usaha (id_usaha) on delete cascade deferrable initially deferred,
  kunci_admin_hash text not null
    constraint usaha_kunci_admin_hash_format check (kunci_admin_hash ~ '^[0-9a-f]{64}$')
);
revoke all on table private.usaha_kunci_admin from public;

create function public.usaha_simpan_kunci() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.kunci_admin_hash is not null then
    insert into private.usaha_kunci_admin (id_usaha, kunci_admin_hash) values (new.id_usaha, new.kunci_admin_hash)
    on conflict (id_usaha) do update set kunci_admin_hash = excluded.kunci_admin_hash;
    new.kunci_admin_hash := null;
  end if;
  return new;
end
$$;
revoke all on function public.usaha_simpan_kunci() from public, anon, authenticated;

-- Named to fire after usaha_check_nomor, so a refused number stores nothing first.
create trigger usaha_simpan_kunci
  before insert on public.usaha
  for each row execute function public.usaha_simpan_kunci();

-- The running number a new business takes: one above the highest stored, at least three digits.
create function public.usaha_nomor_berikut() returns text
language sql stable security definer set search_path = ''
as $$
  select case when length(n) < 3 then lpad(n, 3, '0') else n end
  from (select (coalesce(max(substring(u.id_usaha from '-([0-9]+)$')::numeric), 0) + 1)::text as n
        from public.usaha u) m
$$;
revoke all on function public.usaha_nomor_berikut() from public;
grant execute on function public.usaha_nomor_berikut() to anon, authenticated, service_role;

-- A signed-out insert brings a secret's hash and takes exactly the next number. Inserts queue on a lock, so of two
-- registrations that computed the same number the later one sees it taken and gets the unique
-- violation the registration answers by generating the ID again.
create function public.usaha_check_nomor() returns trigger
language plpgsql set search_path = ''
as $$
declare
  v_next text;
  v_nomor text := substring(new.id_usaha from '-([0-9]+)$');
begin
  if current_user <> 'anon' then
    return new;   -- the platform's own roles number businesses as they see fit
  end if;
  if new.kunci_admin_hash is null then
    raise exception 'Usaha baru memerlukan kunci admin' using errcode = '42501';
  end if;
  perform pg_advisory_xact_lock(hashtext('usaha_check_nomor'));
  v_next := public.usaha_nomor_berikut();
  if v_nomor is not null and v_nomor::numeric < v_next::numeric then
    raise exception 'Nomor urut % sudah dipakai', v_nomor using errcode = '23505';
  end if;
  if v_nomor is distinct from v_next then
    raise exception 'Nomor urut ID usaha berikutnya adalah %', v_next using errcode = '42501';
  end if;
  return new;
end
$$;
revoke all on function public.usaha_check_nomor() from public, anon, authenticated;

create trigger usaha_check_nomor
  before insert on public.usaha
  for each row execute function public.usaha_check_nomor();

grant insert (kunci_admin_hash) on public.usaha to anon;
drop policy usaha_anon_insert on public.usaha;
create policy usaha_anon_insert on public.usaha for insert to anon
  with check (id_usaha ~ '^USH-[A-Z]{3}-[A-Z]{3}-[0-9]{3,}$');

-- As before, and an admin's sign-up must also bring the secret of its business ("kunci_admin"),
-- which is then spent: the hash is cleared, so the copy left in the account's metadata opens nothing.
create or replace function public.handle_new_user() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  meta jsonb := coalesce(new.raw_user_meta_data, '{}'::jsonb);
  v_nama text := nullif(btrim(meta ->> 'nama'), '');
  v_role text := nullif(btrim(meta ->> 'role'), '');
  v_usaha text := nullif(btrim(meta ->> 'id_usaha'), '');
  v_kunci text := meta ->> 'kunci_admin';
  v_hash text;
begin
  if v_role is null and v_usaha is null then
    insert into public.profiles (id, nama) values (new.id, v_nama);
    return new;
  end if;
  if v_role is null or v_role not in ('admin_usaha', 'staff') then
    raise exception 'Role tidak valid: %', coalesce(v_role, '(kosong)') using errcode = '22023';
  end if;
  if v_usaha is null then
    raise exception 'ID usaha wajib diisi' using errcode = '22023';
  end if;
  -- Locking the business row serialises two admins signing up for it at once.
  perform 1 from public.usaha u where u.id_usaha = v_usaha for update;
  if not found then
    raise exception 'ID usaha tidak ditemukan: %', v_usaha using errcode = '22023';
  end if;
  if v_role = 'admin_usaha' then
    if exists (select 1 from public.profiles p where p.id_usaha = v_usaha and p.role = 'admin_usaha') then
      raise exception 'Usaha % sudah memiliki admin', v_usaha using errcode = '22023';
    end if;
    select k.kunci_admin_hash into v_hash from private.usaha_kunci_admin k where k.id_usaha = v_usaha;
    if v_kunci is null or v_hash is null
       or encode(sha256(convert_to(v_kunci, 'UTF8')), 'hex') <> v_hash then
      raise exception 'Usaha % tidak dapat didaftarkan dengan akun ini', v_usaha using errcode = '42501';
    end if;
    delete from private.usaha_kunci_admin where id_usaha = v_usaha;
  end if;
  insert into public.profiles (id, nama, role, id_usaha) values (new.id, v_nama, v_role, v_usaha);
  return new;
end
$$;
revoke all on function public.handle_new_user() from public, anon, authenticated;
