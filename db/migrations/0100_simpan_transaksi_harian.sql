-- The accumulating save of a day's sales and operating expenses, as one transaction.
--
-- Each group (kind, category, sub-channel, name) of the typed rows is added to what the day already
-- holds for that group: the stored rows of the group are deleted and one row holding their sum plus
-- the typed amount takes their place, carrying the day's note. Done in the client as a read, deletes
-- and an insert, a failure midway lost the deleted totals and two saves at once counted one of them
-- only; here the business and day are locked for the whole save, so saves of one day queue.

create schema if not exists private;
revoke all on schema private from public;

-- Saves already applied, so a save retried after its answer was lost counts once.
create table private.transaksi_harian_simpan (
  id_simpan uuid primary key,
  id_usaha text not null references public.usaha (id_usaha) on delete cascade,
  tanggal date not null,
  disimpan_pada timestamptz not null default now()
);
revoke all on table private.transaksi_harian_simpan from public;

-- p_groups: a JSON array of {"jenis_transaksi", "kategori", "sub_kategori", "custom_label", "jumlah"},
-- jumlah the group's signed typed sum (sales positive, expenses negative).
-- Returns true when applied now, false when p_id_simpan had been applied before.
create function public.simpan_transaksi_harian(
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
    select s.id_usaha, s.tanggal into v_seen from private.transaksi_harian_simpan s where s.id_simpan = p_id_simpan;
    if v_seen.id_usaha is distinct from p_id_usaha or v_seen.tanggal is distinct from p_tanggal then
      raise exception 'ID simpan sudah dipakai untuk usaha atau tanggal lain' using errcode = '22023';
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

revoke all on function public.simpan_transaksi_harian(text, date, timestamp, jsonb, uuid) from public, anon;
grant execute on function public.simpan_transaksi_harian(text, date, timestamp, jsonb, uuid) to authenticated;
