-- Writes of the net-profit pages and of the reports that hold when a request arrives twice or late.
--
-- The net-profit save carries an ID (a repeat answers as the first did) and the newest save number
-- of its range that the client read: a save that arrives after a newer one of an overlapping range
-- is refused instead of putting older rows back. The earlier form stays for clients that send
-- neither and numbers its rows too.
--
-- A report deletes the rows it listed, by their keys, under an ID: sent twice it answers the count
-- the first deleted (so the page reports it and logs it once), and a deletion that arrives late
-- removes no row saved after the report read it. A day's note changes only from the note the report
-- showed (or to the one it sends), under the day's lock the sales save takes.

create schema if not exists private;
revoke all on schema private from public;

-- p_rows: a JSON array of {"tanggal" "yyyy-MM-dd", "penjualan", "beban_pokok_penjualan", "laba_kotor",
-- "beban_usaha", "total_laba_bersih" (numbers), "sewa_penyusutan", "servis_kantor", "nilai_biaya_lain"
-- (whole, not negative), "biaya_lain" (text), "updated_at" (local time stamp text)}, one per day of
-- [p_tanggal_awal, p_tanggal_akhir]. Any "id_usaha" in a row is ignored. Returns the rows stored.
-- p_id_simpan: the save's ID; a repeat stores nothing and answers as the first did. p_versi: the
-- highest "versi" of the range the client read (0 for none); a save that finds a row of its range
-- written by a newer save is refused (40001). Null for either skips its check.
create function public.simpan_laba_bersih(
  p_id_usaha text, p_tanggal_awal date, p_tanggal_akhir date, p_rows jsonb, p_id_simpan uuid, p_versi bigint)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_uid uuid := auth.uid();
  v_days integer;
  v_bad bigint;
  v_covered bigint;
  v_stored integer;
  v_prev jsonb;
  v_versi bigint;
begin
  if v_uid is null or not exists (
       select 1 from public.profiles p
       where p.id = v_uid and p.id_usaha = p_id_usaha and p.role = 'admin_usaha') then
    raise exception 'Hanya admin usaha ini yang dapat menyimpan laba bersihnya' using errcode = '42501';
  end if;
  if p_tanggal_awal is null or p_tanggal_akhir is null then
    raise exception 'Tanggal awal dan akhir wajib diisi' using errcode = '22023';
  end if;
  if p_tanggal_awal > p_tanggal_akhir then
    raise exception 'Rentang tanggal tidak valid' using errcode = '22023';
  end if;
  v_days := p_tanggal_akhir - p_tanggal_awal + 1;
  if jsonb_typeof(p_rows) is distinct from 'array' or jsonb_array_length(p_rows) <> v_days then
    raise exception 'Harus ada tepat satu baris per hari (% hari)', v_days using errcode = '22023';
  end if;

  select x.i into v_bad
  from jsonb_array_elements(p_rows) with ordinality as x (e, i)
  where not coalesce(jsonb_typeof(x.e) = 'object'
                     and jsonb_typeof(x.e -> 'tanggal') = 'string'
                     and jsonb_typeof(x.e -> 'penjualan') = 'number'
                     and jsonb_typeof(x.e -> 'beban_pokok_penjualan') = 'number'
                     and jsonb_typeof(x.e -> 'laba_kotor') = 'number'
                     and jsonb_typeof(x.e -> 'beban_usaha') = 'number'
                     and jsonb_typeof(x.e -> 'total_laba_bersih') = 'number'
                     and private.biaya_tetap_valid(x.e -> 'sewa_penyusutan')
                     and private.biaya_tetap_valid(x.e -> 'servis_kantor')
                     and private.biaya_tetap_valid(x.e -> 'nilai_biaya_lain')
                     and coalesce(jsonb_typeof(x.e -> 'biaya_lain'), 'null') in ('string', 'null')
                     and coalesce(jsonb_typeof(x.e -> 'updated_at'), 'null') in ('string', 'null'), false)
  order by x.i
  limit 1;
  if v_bad is not null then
    raise exception 'Baris ke-% tidak valid: tanggal, angka, atau biaya tetap (bilangan bulat, tidak negatif)', v_bad
      using errcode = '22023';
  end if;

  -- Compared as text with the range's days, so a day that does not exist is simply not one of them.
  select count(distinct x.e ->> 'tanggal') into v_covered
  from jsonb_array_elements(p_rows) as x (e)
  where x.e ->> 'tanggal' in (select to_char(g, 'YYYY-MM-DD')
                              from generate_series(p_tanggal_awal::timestamp, p_tanggal_akhir::timestamp,
                                                   interval '1 day') as g);
  if v_covered <> v_days then
    raise exception 'Harus ada tepat satu baris per hari dari % sampai %', p_tanggal_awal, p_tanggal_akhir
      using errcode = '22023';
  end if;

  if p_id_simpan is not null then
    v_prev := private.simpan_klaim(p_id_simpan, p_id_usaha, 'laba_bersih');
    if v_prev is not null then
      return (v_prev ->> 'disimpan')::integer;
    end if;
  end if;

  -- One save of a business at a time: the next one replaces what this one writes.
  perform pg_advisory_xact_lock(hashtext('simpan_laba_bersih'), hashtext(p_id_usaha));
  if p_versi is not null and exists (
       select 1 from public.laba_bersih l
       where l.id_usaha = p_id_usaha and l.tanggal between p_tanggal_awal and p_tanggal_akhir
         and coalesce(l.versi, 0) > p_versi) then
    raise exception 'Laba bersih periode ini sudah disimpan dari perangkat lain' using errcode = '40001';
  end if;
  v_versi := nextval('private.laba_bersih_versi_seq');

  delete from public.laba_bersih l
  where l.id_usaha = p_id_usaha and l.tanggal between p_tanggal_awal and p_tanggal_akhir;

  insert into public.laba_bersih
    (id_usaha, tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha, sewa_penyusutan, servis_kantor,
     nilai_biaya_lain, biaya_lain, total_laba_bersih, updated_at, versi)
  select p_id_usaha, (x.e ->> 'tanggal')::date, (x.e -> 'penjualan')::numeric,
         (x.e -> 'beban_pokok_penjualan')::numeric, (x.e -> 'laba_kotor')::numeric, (x.e -> 'beban_usaha')::numeric,
         (x.e -> 'sewa_penyusutan')::numeric::bigint, (x.e -> 'servis_kantor')::numeric::bigint,
         (x.e -> 'nilai_biaya_lain')::numeric::bigint, coalesce(x.e ->> 'biaya_lain', ''),
         (x.e -> 'total_laba_bersih')::numeric, (x.e ->> 'updated_at')::timestamp, v_versi
  from jsonb_array_elements(p_rows) as x (e)
  order by 2;
  get diagnostics v_stored = row_count;
  if p_id_simpan is not null then
    perform private.simpan_catat(p_id_simpan, jsonb_build_object('disimpan', v_stored));
  end if;
  return v_stored;
end
$$;

revoke all on function public.simpan_laba_bersih(text, date, date, jsonb, uuid, bigint) from public, anon;
grant execute on function public.simpan_laba_bersih(text, date, date, jsonb, uuid, bigint) to authenticated;

create or replace function public.simpan_laba_bersih(
  p_id_usaha text, p_tanggal_awal date, p_tanggal_akhir date, p_rows jsonb)
returns integer
language sql security definer set search_path = ''
as $$
  select public.simpan_laba_bersih(p_id_usaha, p_tanggal_awal, p_tanggal_akhir, p_rows, null, null)
$$;

-- The checks the deletions share: the caller is the business's admin, the ID is given.
create function private.hapus_boleh(p_id_usaha text, p_id_simpan uuid) returns void
language plpgsql stable set search_path = ''
as $$
begin
  if auth.uid() is null or not exists (
       select 1 from public.profiles p
       where p.id = auth.uid() and p.id_usaha = p_id_usaha and p.role = 'admin_usaha') then
    raise exception 'Hanya admin usaha ini yang dapat menghapus datanya' using errcode = '42501';
  end if;
  if p_id_simpan is null then
    raise exception 'ID simpan wajib diisi' using errcode = '22023';
  end if;
end
$$;
revoke all on function private.hapus_boleh(text, uuid) from public;

-- Each returns the number of rows it deleted.
create function public.hapus_transaksi_harian(p_id_usaha text, p_ids uuid[], p_id_simpan uuid)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_prev jsonb;
  v_n integer;
begin
  perform private.hapus_boleh(p_id_usaha, p_id_simpan);
  v_prev := private.simpan_klaim(p_id_simpan, p_id_usaha, 'hapus_transaksi_harian');
  if v_prev is not null then
    return (v_prev ->> 'dihapus')::integer;
  end if;
  delete from public.transaksi_harian t where t.id_usaha = p_id_usaha and t.id = any(coalesce(p_ids, '{}'));
  get diagnostics v_n = row_count;
  perform private.simpan_catat(p_id_simpan, jsonb_build_object('dihapus', v_n));
  return v_n;
end
$$;

create function public.hapus_income_per_mato(p_id_usaha text, p_ids bigint[], p_id_simpan uuid)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_prev jsonb;
  v_n integer;
begin
  perform private.hapus_boleh(p_id_usaha, p_id_simpan);
  v_prev := private.simpan_klaim(p_id_simpan, p_id_usaha, 'hapus_income_per_mato');
  if v_prev is not null then
    return (v_prev ->> 'dihapus')::integer;
  end if;
  delete from public.income_per_mato i where i.id_usaha = p_id_usaha and i.id = any(coalesce(p_ids, '{}'));
  get diagnostics v_n = row_count;
  perform private.simpan_catat(p_id_simpan, jsonb_build_object('dihapus', v_n));
  return v_n;
end
$$;

-- The days the report listed, as the saves it read left them (p_versi, the highest save number it
-- read): a day saved again since keeps its newer row.
create function public.hapus_laba_bersih(p_id_usaha text, p_tanggal date[], p_versi bigint, p_id_simpan uuid)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_prev jsonb;
  v_n integer;
begin
  perform private.hapus_boleh(p_id_usaha, p_id_simpan);
  v_prev := private.simpan_klaim(p_id_simpan, p_id_usaha, 'hapus_laba_bersih');
  if v_prev is not null then
    return (v_prev ->> 'dihapus')::integer;
  end if;
  perform pg_advisory_xact_lock(hashtext('simpan_laba_bersih'), hashtext(p_id_usaha));
  delete from public.laba_bersih l
  where l.id_usaha = p_id_usaha and l.tanggal = any(coalesce(p_tanggal, '{}'))
    and coalesce(l.versi, 0) <= coalesce(p_versi, 0);
  get diagnostics v_n = row_count;
  perform private.simpan_catat(p_id_simpan, jsonb_build_object('dihapus', v_n));
  return v_n;
end
$$;

revoke all on function public.hapus_transaksi_harian(text, uuid[], uuid), public.hapus_income_per_mato(text, bigint[], uuid),
                       public.hapus_laba_bersih(text, date[], bigint, uuid) from public, anon;
grant execute on function public.hapus_transaksi_harian(text, uuid[], uuid), public.hapus_income_per_mato(text, bigint[], uuid),
                          public.hapus_laba_bersih(text, date[], bigint, uuid) to authenticated;

-- A day's note, from the one the report showed (p_lama; null or blank for none) to p_baru. Refused
-- (40001) when the day holds neither by now: another device changed it, and a note sent late must
-- not put an older text back. A repeat finds its own note and changes the same rows again. Returns
-- the rows changed.
create function public.ubah_keterangan_transaksi(p_id_usaha text, p_tanggal date, p_lama text, p_baru text)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_lama text;
  v_baru text;
  v_notes text[];
  v_n integer;
  ws constant text := E' \t\r\n\f\v';
begin
  if auth.uid() is null or not exists (
       select 1 from public.profiles p
       where p.id = auth.uid() and p.id_usaha = p_id_usaha and p.role = 'admin_usaha') then
    raise exception 'Hanya admin usaha ini yang dapat mengubah keterangannya' using errcode = '42501';
  end if;
  if p_tanggal is null or p_baru is null then
    raise exception 'Tanggal dan keterangan wajib diisi' using errcode = '22023';
  end if;
  v_lama := btrim(coalesce(p_lama, ''), ws);
  v_baru := btrim(p_baru, ws);
  -- The sales save's lock: the note it copies into a day's new rows is the one this leaves.
  perform pg_advisory_xact_lock(hashtext('simpan_transaksi_harian'), hashtext(p_id_usaha || '|' || p_tanggal::text));
  select coalesce(array_agg(distinct btrim(t.keterangan, ws)), '{}') into v_notes
  from public.transaksi_harian t
  where t.id_usaha = p_id_usaha and t.tanggal = p_tanggal and btrim(coalesce(t.keterangan, ''), ws) <> '';
  if not (v_lama = any(v_notes) or v_baru = any(v_notes)
          or (cardinality(v_notes) = 0 and (v_lama = '' or v_baru = ''))) then
    raise exception 'Keterangan tanggal ini sudah diubah dari perangkat lain' using errcode = '40001';
  end if;
  update public.transaksi_harian t set keterangan = p_baru where t.id_usaha = p_id_usaha and t.tanggal = p_tanggal;
  get diagnostics v_n = row_count;
  return v_n;
end
$$;
revoke all on function public.ubah_keterangan_transaksi(text, date, text, text) from public, anon;
grant execute on function public.ubah_keterangan_transaksi(text, date, text, text) to authenticated;

-- The stock report's deletion of the lines it showed, for the period and category it read them for
-- (p_kategori null: every category). p_baris: [{"id_bahan" ("" for the rows stored without an item
-- ID), "awal", "beli", "ambil", "stok_akhir", "total_harga" (numbers as text)}], the line's figures
-- as shown. A line whose item still folds to those figures loses its rows of the period and category;
-- one that changed since (saved again, or its days followed an earlier write) keeps them, and so does
-- an item the report did not list. Under an ID: sent twice it answers the count the first deleted.
-- The deleted rows' later days follow as after any stock write.
create function public.hapus_laporan_stok(p_id_usaha text, p_awal date, p_akhir date, p_kategori text,
                                          p_baris jsonb, p_id_simpan uuid)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_prev jsonb;
  v_n integer;
begin
  perform private.hapus_boleh(p_id_usaha, p_id_simpan);
  if p_awal is null or p_akhir is null or jsonb_typeof(p_baris) is distinct from 'array' then
    raise exception 'Periode dan baris wajib diisi' using errcode = '22023';
  end if;
  v_prev := private.simpan_klaim(p_id_simpan, p_id_usaha, 'hapus_laporan_stok');
  if v_prev is not null then
    return (v_prev ->> 'dihapus')::integer;
  end if;
  -- The lock every stock write of the business takes: the lines are compared with what the writes
  -- before this one left, and none changes them until this one commits.
  perform pg_advisory_xact_lock(hashtext('stok_ikut'), hashtext(p_id_usaha));
  delete from public.laporan_stok s
  where s.id_usaha = p_id_usaha and s.tanggal between p_awal and p_akhir
    and (p_kategori is null or s.kategori = p_kategori)
    and coalesce(s.id_bahan, '') in (
      select r.id_bahan
      from public.laporan_stok_ringkas(p_id_usaha, p_awal, p_akhir, p_kategori) r
      join jsonb_array_elements(p_baris) as x (e) on x.e ->> 'id_bahan' = r.id_bahan
      where round(r.awal, 3) = (x.e ->> 'awal')::numeric and round(r.beli, 3) = (x.e ->> 'beli')::numeric
        and round(r.ambil, 3) = (x.e ->> 'ambil')::numeric
        and round(r.stok_akhir, 3) = (x.e ->> 'stok_akhir')::numeric
        and round(r.total_harga, 3) = (x.e ->> 'total_harga')::numeric);
  get diagnostics v_n = row_count;
  perform private.simpan_catat(p_id_simpan, jsonb_build_object('dihapus', v_n));
  return v_n;
end
$$;
revoke all on function public.hapus_laporan_stok(text, date, date, text, jsonb, uuid) from public, anon;
grant execute on function public.hapus_laporan_stok(text, date, date, text, jsonb, uuid) to authenticated;
