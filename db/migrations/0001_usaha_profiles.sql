-- Businesses (tenants) and the people who belong to them.

create table public.usaha (
  id_usaha text primary key
    constraint usaha_id_usaha_format check (id_usaha ~ '^USH-[A-Z]{3}-[A-Z]{3}-[0-9]{3,}$'),
  nama_usaha text,
  lokasi text,
  updated_at timestamp
);

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  nama text,
  role text constraint profiles_role_known check (role in ('admin_usaha', 'staff', 'admin_pusat')),
  id_usaha text references public.usaha (id_usaha),
  lokasi text,
  jabatan text,
  skor_mato bigint not null default 0,
  nilai_per_mata bigint not null default 0,
  pendapatan bigint not null default 0,
  pinjaman bigint not null default 0,
  bon_makan bigint not null default 0,
  bon_gudang bigint not null default 0,
  pot_absen bigint not null default 0,
  absen bigint not null default 0,
  uang_servis bigint not null default 0,
  total_mingguan bigint not null default 0,
  hasil bigint not null default 0,
  total_hasil bigint not null default 0,
  updated_at timestamp
);
create index profiles_id_usaha_idx on public.profiles (id_usaha);
-- One admin per business; the sign-up trigger gives the readable refusal, this holds under races.
create unique index profiles_one_admin_per_usaha on public.profiles (id_usaha) where role = 'admin_usaha';

-- Who is asking, for the policies. They read profiles, whose own policies would otherwise
-- recurse, hence security definer; search_path is pinned so no caller object can stand in.
create function public.my_id_usaha() returns text
language sql stable security definer set search_path = ''
as $$
  select p.id_usaha from public.profiles p where p.id = auth.uid()
$$;

-- The caller's business when he is its admin, else null.
create function public.my_admin_id_usaha() returns text
language sql stable security definer set search_path = ''
as $$
  select p.id_usaha from public.profiles p where p.id = auth.uid() and p.role = 'admin_usaha'
$$;

revoke all on function public.my_id_usaha(), public.my_admin_id_usaha() from public, anon;
grant execute on function public.my_id_usaha(), public.my_admin_id_usaha() to authenticated, service_role;

-- The profiles row of a new account, from its sign-up metadata. An admin only for an existing
-- business that has no admin yet, staff only for an existing business; any other role is
-- refused, which refuses the sign-up itself. An account created without any of the metadata
-- gets an empty profile that grants nothing.
create function public.handle_new_user() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  meta jsonb := coalesce(new.raw_user_meta_data, '{}'::jsonb);
  v_nama text := nullif(btrim(meta ->> 'nama'), '');
  v_role text := nullif(btrim(meta ->> 'role'), '');
  v_usaha text := nullif(btrim(meta ->> 'id_usaha'), '');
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
  if v_role = 'admin_usaha' and exists (
       select 1 from public.profiles p where p.id_usaha = v_usaha and p.role = 'admin_usaha') then
    raise exception 'Usaha % sudah memiliki admin', v_usaha using errcode = '22023';
  end if;
  insert into public.profiles (id, nama, role, id_usaha) values (new.id, v_nama, v_role, v_usaha);
  return new;
end
$$;
revoke all on function public.handle_new_user() from public, anon, authenticated;

create trigger on_auth_user_created
  after insert on auth.users
  for each row execute function public.handle_new_user();

-- Nobody changes his own mato points or pay; an admin changing someone else's row changes only
-- the job title, mato points and pay. Role, business and id are never granted for update.
create function public.profiles_guard_update() returns trigger
language plpgsql
as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;   -- the platform's own roles and definer functions
  end if;
  if old.id = auth.uid() then
    if (new.skor_mato, new.nilai_per_mata, new.pendapatan, new.pinjaman, new.bon_makan, new.bon_gudang,
        new.pot_absen, new.absen, new.uang_servis, new.total_mingguan, new.hasil, new.total_hasil)
       is distinct from
       (old.skor_mato, old.nilai_per_mata, old.pendapatan, old.pinjaman, old.bon_makan, old.bon_gudang,
        old.pot_absen, old.absen, old.uang_servis, old.total_mingguan, old.hasil, old.total_hasil) then
      raise exception 'Skor mato dan gaji sendiri tidak dapat diubah' using errcode = '42501';
    end if;
  elsif (new.nama, new.lokasi) is distinct from (old.nama, old.lokasi) then
    raise exception 'Nama dan lokasi hanya dapat diubah oleh pemilik akun' using errcode = '42501';
  end if;
  return new;
end
$$;

create trigger profiles_guard_update
  before update on public.profiles
  for each row execute function public.profiles_guard_update();

-- Access. The hosted platform grants everything by default, so each table starts from nothing.
alter table public.usaha enable row level security;
alter table public.profiles enable row level security;
revoke all on table public.usaha, public.profiles from anon, authenticated;

-- Registration happens before the account exists: the anonymous role may read the IDs and
-- names of businesses (to number a new one and to check an employee's) and add a business.
grant select (id_usaha, nama_usaha) on public.usaha to anon;
grant insert (id_usaha, nama_usaha, lokasi) on public.usaha to anon;
create policy usaha_anon_select on public.usaha for select to anon using (true);
create policy usaha_anon_insert on public.usaha for insert to anon
  with check (id_usaha ~ '^USH-[A-Z]{3}-[A-Z]{3}-[0-9]{3,}$');

grant select on public.usaha to authenticated;
grant update (nama_usaha, lokasi, updated_at) on public.usaha to authenticated;
create policy usaha_select_own on public.usaha for select to authenticated
  using (id_usaha = (select public.my_id_usaha()));
create policy usaha_update_admin on public.usaha for update to authenticated
  using (id_usaha = (select public.my_admin_id_usaha()))
  with check (id_usaha = (select public.my_admin_id_usaha()));

-- A user sees his own row; an admin sees every row of his business.
grant select on public.profiles to authenticated;
grant update (nama, lokasi, jabatan, skor_mato, nilai_per_mata, pendapatan, pinjaman, bon_makan,
              bon_gudang, pot_absen, absen, uang_servis, total_mingguan, hasil, total_hasil, updated_at)
  on public.profiles to authenticated;
create policy profiles_select on public.profiles for select to authenticated
  using (id = (select auth.uid()) or id_usaha = (select public.my_admin_id_usaha()));
create policy profiles_update on public.profiles for update to authenticated
  using (id = (select auth.uid()) or id_usaha = (select public.my_admin_id_usaha()))
  with check (id = (select auth.uid()) or id_usaha = (select public.my_admin_id_usaha()));
