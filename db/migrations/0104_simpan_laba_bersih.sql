-- The net-profit save of a day or a period, as one transaction.
--
-- The client sends one row per day of the range, built from the recaps and the fixed costs; the
-- stored rows of the range are replaced by them. Done as a delete and an insert from the client, a
-- failed insert left the range without rows and two saves at once could meet on one day; here the
-- business is locked for the whole save, so saves of one business queue and each replaces the range.

create schema if not exists private;
revoke all on schema private from public;

-- A fixed cost as the rows carry it: a whole, non-negative JSON number that fits a bigint.
create function private.biaya_tetap_valid(v jsonb) returns boolean
language sql immutable set search_path = ''
as $$
  select case when jsonb_typeof(v) = 'number'
              then v::numeric >= 0 and v::numeric = trunc(v::numeric) and v::numeric <= 9223372036854775807
              else false end
$$;
revoke all on function private.biaya_tetap_valid(jsonb) from public;

-- p_rows: a JSON array of {"tanggal" "yyyy-MM-dd", "penjualan", "beban_pokok_penjualan", "laba_kotor",
-- "beban_usaha", "total_laba_bersih" (numbers), "sewa_penyusutan", "servis_kantor", "nilai_biaya_lain"
-- (whole, not negative), "biaya_lain" (text), "updated_at" (local time stamp text)}, one per day of
-- [p_tanggal_awal, p_tanggal_akhir]. Any "id_usaha" in a row is ignored. Returns the rows stored.
create function public.simpan_laba_bersih(
  p_id_usaha text, p_tanggal_awal date, p_tanggal_akhir date, p_rows jsonb)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_uid uuid := auth.uid();
  v_days integer;
  v_bad bigint;
  v_covered bigint;
  v_stored integer;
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

  -- One save of a business at a time: the next one replaces what this one writes.
  perform pg_advisory_xact_lock(hashtext('simpan_laba_bersih'), hashtext(p_id_usaha));

  delete from public.laba_bersih l
  where l.id_usaha = p_id_usaha and l.tanggal between p_tanggal_awal and p_tanggal_akhir;

  insert into public.laba_bersih
    (id_usaha, tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha, sewa_penyusutan, servis_kantor,
     nilai_biaya_lain, biaya_lain, total_laba_bersih, updated_at)
  select p_id_usaha, (x.e ->> 'tanggal')::date, (x.e -> 'penjualan')::numeric,
         (x.e -> 'beban_pokok_penjualan')::numeric, (x.e -> 'laba_kotor')::numeric, (x.e -> 'beban_usaha')::numeric,
         (x.e -> 'sewa_penyusutan')::numeric::bigint, (x.e -> 'servis_kantor')::numeric::bigint,
         (x.e -> 'nilai_biaya_lain')::numeric::bigint, coalesce(x.e ->> 'biaya_lain', ''),
         (x.e -> 'total_laba_bersih')::numeric, (x.e ->> 'updated_at')::timestamp
  from jsonb_array_elements(p_rows) as x (e)
  order by 2;
  get diagnostics v_stored = row_count;
  return v_stored;
end
$$;

revoke all on function public.simpan_laba_bersih(text, date, date, jsonb) from public, anon;
grant execute on function public.simpan_laba_bersih(text, date, date, jsonb) to authenticated;
