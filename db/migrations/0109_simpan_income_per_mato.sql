-- The income-per-mato save as one call under an ID the client chose: sent twice (its answer lost)
-- it stores one row and answers with that row both times. It carries the highest row ID of the
-- business the client read before it: a save that arrives after a newer save of an overlapping
-- period was stored (it came too late) is refused rather than adding a stale row beside it.
-- Returns the ID of the stored row.
create function public.simpan_income_per_mato(
  p_id_usaha text, p_tanggal_awal date, p_tanggal_akhir date, p_total_laba_bersih bigint,
  p_bagian_karyawan bigint, p_bagian_direksi bigint, p_total_mato bigint, p_income_per_mato bigint,
  p_created_at timestamp, p_id_simpan uuid, p_versi bigint)
returns bigint
language plpgsql security definer set search_path = ''
as $$
declare
  v_prev jsonb;
  v_id bigint;
begin
  if auth.uid() is null or not exists (
       select 1 from public.profiles p
       where p.id = auth.uid() and p.id_usaha = p_id_usaha and p.role = 'admin_usaha') then
    raise exception 'Hanya admin usaha ini yang dapat menyimpan income per mato' using errcode = '42501';
  end if;
  if p_tanggal_awal is null or p_tanggal_akhir is null or p_created_at is null then
    raise exception 'Tanggal dan waktu simpan wajib diisi' using errcode = '22023';
  end if;
  if p_tanggal_awal > p_tanggal_akhir then
    raise exception 'Rentang tanggal tidak valid' using errcode = '22023';
  end if;

  v_prev := private.simpan_klaim(p_id_simpan, p_id_usaha, 'income_per_mato');
  if v_prev is not null then
    return (v_prev ->> 'id')::bigint;
  end if;

  perform pg_advisory_xact_lock(hashtext('simpan_income_per_mato'), hashtext(p_id_usaha));
  if exists (select 1 from public.income_per_mato i
             where i.id_usaha = p_id_usaha and i.id > coalesce(p_versi, 0)
               and i.tanggal_awal <= p_tanggal_akhir and i.tanggal_akhir >= p_tanggal_awal) then
    raise exception 'Income per mato periode ini sudah disimpan dari perangkat lain' using errcode = '40001';
  end if;

  insert into public.income_per_mato
    (id_usaha, tanggal_awal, tanggal_akhir, total_laba_bersih, bagian_karyawan, bagian_direksi, total_mato,
     income_per_mato, created_at)
  values
    (p_id_usaha, p_tanggal_awal, p_tanggal_akhir, coalesce(p_total_laba_bersih, 0), coalesce(p_bagian_karyawan, 0),
     coalesce(p_bagian_direksi, 0), coalesce(p_total_mato, 0), coalesce(p_income_per_mato, 0), p_created_at)
  returning id into v_id;
  perform private.simpan_catat(p_id_simpan, jsonb_build_object('id', v_id));
  return v_id;
end
$$;
revoke all on function public.simpan_income_per_mato(text, date, date, bigint, bigint, bigint, bigint, bigint, timestamp,
                                                     uuid, bigint) from public, anon;
grant execute on function public.simpan_income_per_mato(text, date, date, bigint, bigint, bigint, bigint, bigint,
                                                        timestamp, uuid, bigint) to authenticated;
