-- Settling a save whose answer was lost. Asked about a save it holds no record of, the backend
-- now closes that ID: should the request still arrive (held on the way, after the client gave up
-- on it) it stores nothing. "Not applied" is then final, so the client may release the rows and
-- save them anew under a new ID without counting them twice.
--
-- The same for the other identity-carrying writes, in private.simpan: a write claims its ID first
-- (a repeat gets the first answer back), records its answer at the end, and status_simpan closes an
-- ID it does not know.

-- A sales save found not applied when asked is kept, closed (its record lives with its function).
alter table private.transaksi_harian_simpan add column diterapkan boolean not null default true;

create or replace function public.simpan_transaksi_harian(
  p_id_usaha text, p_tanggal date, p_created_at timestamp, p_groups jsonb, p_id_simpan uuid)
returns boolean
language plpgsql security definer set search_path = ''
as $$
declare
  v_uid uuid := auth.uid();
  v_group jsonb;
  v_jenis text;
  v_kategori text;
  v_sub text;
  v_label text;
  v_typed bigint;
  v_stored numeric;
  v_total numeric;
  v_note text;
  v_seen record;
  ws constant text := E' \t\r\n\f\v';
begin
  if v_uid is null or not exists (
       select 1 from public.profiles p
       where p.id = v_uid and p.id_usaha = p_id_usaha and p.role = 'admin_usaha') then
    raise exception 'Hanya admin usaha ini yang dapat menyimpan transaksinya' using errcode = '42501';
  end if;
  if p_tanggal is null or p_created_at is null or p_id_simpan is null then
    raise exception 'Tanggal, waktu simpan dan ID simpan wajib diisi' using errcode = '22023';
  end if;
  if jsonb_typeof(p_groups) is distinct from 'array' or jsonb_array_length(p_groups) = 0 then
    raise exception 'Tidak ada data untuk disimpan' using errcode = '22023';
  end if;

  -- One save of a business and day at a time; the next one reads the totals this one writes.
  perform pg_advisory_xact_lock(hashtext('simpan_transaksi_harian'), hashtext(p_id_usaha || '|' || p_tanggal::text));

  insert into private.transaksi_harian_simpan (id_simpan, id_usaha, tanggal)
  values (p_id_simpan, p_id_usaha, p_tanggal)
  on conflict (id_simpan) do nothing;
  if not found then
    select s.id_usaha, s.tanggal, s.diterapkan into v_seen
    from private.transaksi_harian_simpan s where s.id_simpan = p_id_simpan;
    if v_seen.id_usaha is distinct from p_id_usaha or v_seen.tanggal is distinct from p_tanggal then
      raise exception 'ID simpan sudah dipakai untuk usaha atau tanggal lain' using errcode = '22023';
    end if;
    if not v_seen.diterapkan then
      -- Given up by its client, which was told it was not applied: it never counts.
      raise exception 'Penyimpanan ini sudah dibatalkan' using errcode = '22023';
    end if;
    return false;
  end if;

  select btrim(t.keterangan, ws) into v_note
  from public.transaksi_harian t
  where t.id_usaha = p_id_usaha and t.tanggal = p_tanggal and btrim(coalesce(t.keterangan, ''), ws) <> ''
  order by t.created_at nulls last, t.id
  limit 1;

  for v_group in select e from jsonb_array_elements(p_groups) as e loop
    v_jenis := v_group ->> 'jenis_transaksi';
    if v_jenis is null or v_jenis not in ('penjualan', 'beban_usaha') then
      raise exception 'Jenis transaksi tidak dikenal: %', coalesce(v_jenis, '(kosong)') using errcode = '22023';
    end if;
    v_kategori := btrim(coalesce(v_group ->> 'kategori', ''), ws);
    if v_kategori = '' then
      raise exception 'Kategori wajib diisi' using errcode = '22023';
    end if;
    v_sub := case when v_jenis = 'penjualan' then nullif(btrim(v_group ->> 'sub_kategori', ws), '') end;
    v_label := nullif(btrim(v_group ->> 'custom_label', ws), '');
    if jsonb_typeof(v_group -> 'jumlah') is distinct from 'number'
       or (v_group ->> 'jumlah')::numeric <> trunc((v_group ->> 'jumlah')::numeric) then
      raise exception 'Jumlah bukan bilangan bulat: %', v_group -> 'jumlah' using errcode = '22023';
    end if;
    if (v_group ->> 'jumlah')::numeric not between -9223372036854775808 and 9223372036854775807 then
      raise exception 'Jumlah melebihi batas: %', v_group -> 'jumlah' using errcode = '22003';
    end if;
    v_typed := (v_group ->> 'jumlah')::bigint;

    -- Exactly the stored rows whose group key is this group's: an absent and an empty sub-channel
    -- or name are the same, names compare without surrounding blanks.
    with gone as (
      delete from public.transaksi_harian t
      where t.id_usaha = p_id_usaha and t.tanggal = p_tanggal and t.jenis_transaksi = v_jenis
        and coalesce(t.kategori, '') = v_kategori
        and coalesce(t.sub_kategori, '') = coalesce(v_sub, '')
        and btrim(coalesce(t.custom_label, ''), ws) = coalesce(v_label, '')
      returning t.jumlah)
    select coalesce(sum(g.jumlah), 0) into v_stored from gone g;

    v_total := v_stored + v_typed;
    if v_total not between -9223372036854775808 and 9223372036854775807 then
      raise exception 'Jumlah % • % melebihi batas yang dapat disimpan', v_jenis, v_kategori using errcode = '22003';
    end if;

    insert into public.transaksi_harian
      (id, id_usaha, tanggal, jenis_transaksi, kategori, sub_kategori, custom_label, jumlah, created_at, created_by,
       keterangan)
    values
      (gen_random_uuid(), p_id_usaha, p_tanggal, v_jenis, v_kategori, v_sub, v_label, v_total::bigint, p_created_at,
       v_uid, v_note);
  end loop;
  return true;
end
$$;

create or replace function public.status_simpan_transaksi_harian(p_id_usaha text, p_tanggal date, p_id_simpan uuid)
returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  v_seen record;
begin
  if auth.uid() is null or not exists (
       select 1 from public.profiles p
       where p.id = auth.uid() and p.id_usaha = p_id_usaha and p.role = 'admin_usaha') then
    raise exception 'Hanya admin usaha ini yang dapat menyimpan transaksinya' using errcode = '42501';
  end if;
  if p_tanggal is null or p_id_simpan is null then
    raise exception 'Tanggal dan ID simpan wajib diisi' using errcode = '22023';
  end if;

  -- A save still running on the server finishes (or is undone) before the answer.
  perform pg_advisory_xact_lock(hashtext('simpan_transaksi_harian'), hashtext(p_id_usaha || '|' || p_tanggal::text));

  insert into private.transaksi_harian_simpan (id_simpan, id_usaha, tanggal, diterapkan)
  values (p_id_simpan, p_id_usaha, p_tanggal, false)
  on conflict (id_simpan) do nothing;
  if found then
    return false;   -- and never will be
  end if;
  select s.id_usaha, s.tanggal, s.diterapkan into v_seen
  from private.transaksi_harian_simpan s where s.id_simpan = p_id_simpan;
  if v_seen.id_usaha is distinct from p_id_usaha or v_seen.tanggal is distinct from p_tanggal then
    raise exception 'ID simpan sudah dipakai untuk usaha atau tanggal lain' using errcode = '22023';
  end if;
  return v_seen.diterapkan;
end
$$;

-- Claims p_id for a write of kind p_jenis of business p_id_usaha. Null: claimed now, the caller
-- goes on and records its answer with simpan_catat. Otherwise the answer of the write that claimed
-- it first, which the caller returns without writing anything. A second arrival while the first
-- still runs waits for it (the key's lock). An ID given up by its client is refused.
create function private.simpan_klaim(p_id uuid, p_id_usaha text, p_jenis text) returns jsonb
language plpgsql set search_path = ''
as $$
declare
  v_seen record;
begin
  if p_id is null then
    raise exception 'ID simpan wajib diisi' using errcode = '22023';
  end if;
  insert into private.simpan (id_simpan, id_usaha, jenis) values (p_id, p_id_usaha, p_jenis)
  on conflict (id_simpan) do nothing;
  if found then
    return null;
  end if;
  select s.id_usaha, s.jenis, s.hasil, s.ditutup into v_seen from private.simpan s where s.id_simpan = p_id;
  if v_seen.id_usaha is distinct from p_id_usaha or v_seen.jenis is distinct from p_jenis then
    raise exception 'ID simpan sudah dipakai untuk data lain' using errcode = '22023';
  end if;
  if v_seen.ditutup then
    raise exception 'Penyimpanan ini sudah dibatalkan' using errcode = '22023';
  end if;
  return v_seen.hasil;
end
$$;
revoke all on function private.simpan_klaim(uuid, text, text) from public;

create function private.simpan_catat(p_id uuid, p_hasil jsonb) returns jsonb
language sql set search_path = ''
as $$
  update private.simpan set hasil = p_hasil where id_simpan = p_id returning hasil
$$;
revoke all on function private.simpan_catat(uuid, jsonb) from public;

-- Whether a write of kind p_jenis under p_id_simpan was applied, for a client whose write ended
-- without an answer. One the backend holds no record of is closed here, so the answer is final.
create function public.status_simpan(p_id_usaha text, p_jenis text, p_id_simpan uuid)
returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  v_seen record;
begin
  if auth.uid() is null or not exists (
       select 1 from public.profiles p
       where p.id = auth.uid() and p.id_usaha = p_id_usaha and p.role = 'admin_usaha') then
    raise exception 'Hanya admin usaha ini yang dapat menanyakan penyimpanannya' using errcode = '42501';
  end if;
  if p_id_simpan is null or p_jenis is null then
    raise exception 'Jenis dan ID simpan wajib diisi' using errcode = '22023';
  end if;
  -- Waits for a write of that ID still running, through its key.
  insert into private.simpan (id_simpan, id_usaha, jenis, ditutup) values (p_id_simpan, p_id_usaha, p_jenis, true)
  on conflict (id_simpan) do nothing;
  if found then
    return false;
  end if;
  select s.id_usaha, s.jenis, s.ditutup into v_seen from private.simpan s where s.id_simpan = p_id_simpan;
  if v_seen.id_usaha is distinct from p_id_usaha or v_seen.jenis is distinct from p_jenis then
    raise exception 'ID simpan sudah dipakai untuk data lain' using errcode = '22023';
  end if;
  return not v_seen.ditutup;
end
$$;
revoke all on function public.status_simpan(text, text, uuid) from public, anon;
grant execute on function public.status_simpan(text, text, uuid) to authenticated;
