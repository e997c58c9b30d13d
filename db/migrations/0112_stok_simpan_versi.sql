-- A stock day's save that holds when its answer is lost, comes late or arrives twice, and never
-- stores over a row that changed after the page read it.
--
-- The save carries an ID its client chose once (a repeat answers as the first did, an ID its
-- client gave up on stores nothing) and, per row, the version of the day's stored row the page
-- read (0: none). A row whose stored version is another is left as stored and named in the
-- answer; the page says so and opens the day again. status_simpan_stok tells a client whose save
-- ended without an answer whether it was applied, before it saves that day again.

-- Every change of a purchase or stock row renews its version; a write that changes nothing keeps
-- it. The version a client sends is never taken.
create function private.stok_versi_baru() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if tg_op = 'UPDATE' then
    new.versi := old.versi;
    if new is not distinct from old then
      return new;
    end if;
  end if;
  new.versi := nextval('private.stok_versi_seq');
  return new;
end
$$;
revoke all on function private.stok_versi_baru() from public, anon, authenticated;

create trigger bahan_pokok_versi before insert or update on public.bahan_pokok
  for each row execute function private.stok_versi_baru();
create trigger laporan_stok_versi before insert or update on public.laporan_stok
  for each row execute function private.stok_versi_baru();

-- Claims p_id for a save of kind p_jenis, business and day. Null: claimed now, the caller saves
-- and records its answer (stok_simpan_catat). Otherwise the answer of the save that claimed it,
-- which the caller returns without writing. A repeat while the first still runs waits for it (the
-- key). An ID that names other data, or that its client was told was not applied, is refused.
create function private.stok_simpan_klaim(p_id uuid, p_id_usaha text, p_jenis text, p_tanggal date) returns jsonb
language plpgsql set search_path = ''
as $$
declare
  v_seen record;
begin
  insert into private.stok_simpan (id_simpan, id_usaha, jenis, tanggal) values (p_id, p_id_usaha, p_jenis, p_tanggal)
  on conflict (id_simpan) do nothing;
  if found then
    return null;
  end if;
  select s.id_usaha, s.jenis, s.tanggal, s.hasil, s.ditutup into v_seen from private.stok_simpan s where s.id_simpan = p_id;
  if (v_seen.id_usaha, v_seen.jenis, v_seen.tanggal) is distinct from (p_id_usaha, p_jenis, p_tanggal) then
    raise exception 'ID simpan sudah dipakai untuk data lain' using errcode = '22023';
  end if;
  if v_seen.ditutup then
    raise exception 'Penyimpanan ini sudah dibatalkan' using errcode = '22023';
  end if;
  return v_seen.hasil;
end
$$;
revoke all on function private.stok_simpan_klaim(uuid, text, text, date) from public, anon, authenticated;

create function private.stok_simpan_catat(p_id uuid, p_hasil jsonb) returns jsonb
language sql set search_path = ''
as $$
  update private.stok_simpan set hasil = p_hasil where id_simpan = p_id returning hasil
$$;
revoke all on function private.stok_simpan_catat(uuid, jsonb) from public, anon, authenticated;

-- Whether the save p_id_simpan of kind p_jenis ('laporan_stok' or 'bahan_pokok') for the day was
-- applied: its answer, or null when it was not. A save still running is waited for (through its
-- key); one the backend holds no record of is closed here, so "not applied" stays true.
create function public.status_simpan_stok(p_id_usaha text, p_jenis text, p_tanggal date, p_id_simpan uuid)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  v_seen record;
begin
  if p_id_usaha is null or p_id_usaha is distinct from public.my_admin_id_usaha() then
    raise exception 'Hanya admin usaha ini yang dapat menanyakan penyimpanannya' using errcode = '42501';
  end if;
  if p_jenis is null or p_jenis not in ('laporan_stok', 'bahan_pokok') or p_tanggal is null or p_id_simpan is null then
    raise exception 'Jenis, tanggal dan ID simpan wajib diisi' using errcode = '22023';
  end if;
  insert into private.stok_simpan (id_simpan, id_usaha, jenis, tanggal, ditutup)
  values (p_id_simpan, p_id_usaha, p_jenis, p_tanggal, true)
  on conflict (id_simpan) do nothing;
  if found then
    return null;
  end if;
  select s.id_usaha, s.jenis, s.tanggal, s.hasil, s.ditutup into v_seen
  from private.stok_simpan s where s.id_simpan = p_id_simpan;
  if (v_seen.id_usaha, v_seen.jenis, v_seen.tanggal) is distinct from (p_id_usaha, p_jenis, p_tanggal) then
    raise exception 'ID simpan sudah dipakai untuk data lain' using errcode = '22023';
  end if;
  return case when v_seen.ditutup then null else v_seen.hasil end;
end
$$;
revoke all on function public.status_simpan_stok(text, text, date, uuid) from public, anon;
grant execute on function public.status_simpan_stok(text, text, date, uuid) to authenticated;

-- As before (0106), the stored row of the day with its version.
create or replace function public.stok_pembuka(p_id_usaha text, p_tanggal date)
returns table (id_bahan text, sebelum jsonb, tersimpan jsonb, lapisan jsonb, kurang numeric)
language sql stable security invoker set search_path = ''
as $$
  with fifo as (
    select f.id_bahan, f.lapisan, f.kurang from derived.stok_fifo(p_id_usaha, p_tanggal) f
  ), bahan as (
    select f.id_bahan from fifo f
    union
    select s.id_bahan
    from public.laporan_stok s
    where s.id_usaha = p_id_usaha and s.tanggal = p_tanggal and s.id_bahan <> ''
  )
  select i.id_bahan,
         prev.row,
         today.row,
         coalesce(f.lapisan, '[]'::jsonb),
         coalesce(f.kurang, 0)
  from bahan i
  left join fifo f on f.id_bahan = i.id_bahan
  left join lateral (
    select jsonb_build_object('tanggal', s.tanggal, 'kategori', s.kategori, 'nama_bahan', s.nama_bahan,
                              'satuan', s.satuan, 'stok_akhir', s.stok_akhir) as row
    from public.laporan_stok s
    where s.id_usaha = p_id_usaha and s.id_bahan = i.id_bahan and s.tanggal < p_tanggal
    order by s.tanggal desc, s.id
    limit 1) prev on true
  left join lateral (
    select jsonb_build_object('kategori', s.kategori, 'nama_bahan', s.nama_bahan, 'satuan', s.satuan,
                              'awal', s.awal, 'beli', s.beli, 'ambil', s.ambil, 'stok_akhir', s.stok_akhir,
                              'total_harga', s.total_harga, 'versi', s.versi) as row
    from public.laporan_stok s
    where s.id_usaha = p_id_usaha and s.id_bahan = i.id_bahan and s.tanggal = p_tanggal
    order by s.id
    limit 1) today on true
  order by i.id_bahan
$$;

-- The page's save: p_rows as before (0102), each row with "versi", the version of the day's row it
-- read (0: it read none). Rows whose stored version is the one read are stored, the others stay
-- as they are. Rows of the day without an item ID go, as before; rows of other items stay. Answers
-- {"disimpan": rows stored, "versi": {item ID: version now}, "bentrok": [{"id_bahan", "nama_bahan"}]}.
create function public.simpan_laporan_stok(p_id_usaha text, p_tanggal date, p_kategori text, p_rows jsonb,
                                           p_id_simpan uuid)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  ws constant text := E' \t\r\n\f\v';
  v_kategori text;
  v_row jsonb;
  v_key text;
  v_dup text;
  v_hasil jsonb;
  v_tulis jsonb;
  v_bentrok jsonb;
  v_versi jsonb;
begin
  if p_id_usaha is null or p_id_usaha is distinct from public.my_admin_id_usaha() then
    raise exception 'Hanya admin usaha ini yang dapat menyimpan laporan stoknya' using errcode = '42501';
  end if;
  if p_tanggal is null or p_id_simpan is null then
    raise exception 'Tanggal dan ID simpan wajib diisi' using errcode = '22023';
  end if;
  if p_kategori is not null then
    v_kategori := btrim(p_kategori, ws);
    if v_kategori = '' then
      raise exception 'Kategori wajib diisi' using errcode = '22023';
    end if;
  end if;
  if jsonb_typeof(p_rows) is distinct from 'array' or jsonb_array_length(p_rows) = 0 then
    raise exception 'Tidak ada data bahan untuk disimpan' using errcode = '22023';
  end if;
  for v_row in select e from jsonb_array_elements(p_rows) as e loop
    if jsonb_typeof(v_row) is distinct from 'object' or jsonb_typeof(v_row -> 'id_bahan') is distinct from 'string'
       or btrim(v_row ->> 'id_bahan', ws) = '' then
      raise exception 'Setiap baris memerlukan ID bahan: %', v_row using errcode = '22023';
    end if;
    foreach v_key in array array['awal', 'beli', 'ambil', 'total_harga', 'versi'] loop
      if jsonb_typeof(v_row -> v_key) is distinct from 'number' then
        raise exception '% bahan % bukan angka: %', v_key, v_row ->> 'id_bahan', coalesce(v_row -> v_key, 'null')
          using errcode = '22023';
      end if;
    end loop;
    if (v_row ->> 'versi')::numeric < 0 or (v_row ->> 'versi')::numeric <> trunc((v_row ->> 'versi')::numeric) then
      raise exception 'versi bahan % tidak dikenal: %', v_row ->> 'id_bahan', v_row -> 'versi' using errcode = '22023';
    end if;
  end loop;
  select e ->> 'id_bahan' into v_dup
  from jsonb_array_elements(p_rows) as e group by 1 having count(*) > 1 limit 1;
  if found then
    raise exception 'ID bahan % tercantum lebih dari sekali', v_dup using errcode = '22023';
  end if;

  -- The business's writes of purchases and stock rows go one at a time (migration 0107 takes the
  -- same lock at their first row); a repeat of this save waits here for the first.
  perform pg_advisory_xact_lock(hashtext('stok_ikut'), hashtext(p_id_usaha));
  v_hasil := private.stok_simpan_klaim(p_id_simpan, p_id_usaha, 'laporan_stok', p_tanggal);
  if v_hasil is not null then
    return v_hasil;
  end if;

  select coalesce(jsonb_agg(r.e order by r.i) filter (where coalesce(s.versi, 0) = (r.e ->> 'versi')::numeric), '[]'),
         coalesce(jsonb_agg(jsonb_build_object('id_bahan', r.e ->> 'id_bahan',
                                               'nama_bahan', coalesce(s.nama_bahan, r.e ->> 'nama_bahan')) order by r.i)
                    filter (where coalesce(s.versi, 0) <> (r.e ->> 'versi')::numeric), '[]')
    into v_tulis, v_bentrok
  from jsonb_array_elements(p_rows) with ordinality as r (e, i)
  left join public.laporan_stok s
    on s.id_usaha = p_id_usaha and s.tanggal = p_tanggal and s.id_bahan = r.e ->> 'id_bahan';

  delete from public.laporan_stok s
  where s.id_usaha = p_id_usaha and s.tanggal = p_tanggal and btrim(coalesce(s.id_bahan, ''), ws) = ''
    and (v_kategori is null or btrim(coalesce(s.kategori, ''), ws) = v_kategori);

  insert into public.laporan_stok as s
    (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil, stok_akhir, total_harga)
  select p_id_usaha, p_tanggal, e ->> 'id_bahan',
         coalesce(v_kategori, btrim(coalesce(e ->> 'kategori', ''), ws)),
         e ->> 'nama_bahan', coalesce(e ->> 'satuan', ''),
         (e ->> 'awal')::numeric, (e ->> 'beli')::numeric, (e ->> 'ambil')::numeric,
         (e ->> 'awal')::numeric + (e ->> 'beli')::numeric - (e ->> 'ambil')::numeric,
         (e ->> 'total_harga')::numeric
  from jsonb_array_elements(v_tulis) with ordinality as r (e, i)
  order by r.i
  on conflict (id_usaha, tanggal, id_bahan) do update
    set kategori = excluded.kategori, nama_bahan = excluded.nama_bahan, satuan = excluded.satuan,
        awal = excluded.awal, beli = excluded.beli, ambil = excluded.ambil, stok_akhir = excluded.stok_akhir,
        total_harga = excluded.total_harga
    where (s.kategori, s.nama_bahan, s.satuan, s.awal, s.beli, s.ambil, s.stok_akhir, s.total_harga)
          is distinct from (excluded.kategori, excluded.nama_bahan, excluded.satuan, excluded.awal, excluded.beli,
                            excluded.ambil, excluded.stok_akhir, excluded.total_harga);
  if jsonb_array_length(v_tulis) > 0 then
    perform derived.stok_fifo_simpan_titik(p_id_usaha, p_tanggal,
                                           array(select e ->> 'id_bahan' from jsonb_array_elements(v_tulis) as e));
  end if;

  -- Read after the later days followed: the day's own row may have been carried too.
  select coalesce(jsonb_object_agg(s.id_bahan, s.versi), '{}') into v_versi
  from public.laporan_stok s
  where s.id_usaha = p_id_usaha and s.tanggal = p_tanggal
    and s.id_bahan in (select e ->> 'id_bahan' from jsonb_array_elements(v_tulis) as e);
  v_hasil := jsonb_build_object('disimpan', jsonb_array_length(v_tulis), 'versi', v_versi, 'bentrok', v_bentrok);
  perform private.stok_simpan_catat(p_id_simpan, v_hasil);
  return v_hasil;
end
$$;
revoke all on function public.simpan_laporan_stok(text, date, text, jsonb, uuid) from public, anon;
grant execute on function public.simpan_laporan_stok(text, date, text, jsonb, uuid) to authenticated;
