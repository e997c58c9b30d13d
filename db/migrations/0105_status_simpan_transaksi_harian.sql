-- Whether a day's save was applied, for a client whose save ended without an answer (its time
-- limit, a lost connection). The client keeps the save's ID and groups until this says: applied
-- means they are counted, not applied means the same save may be sent again under the same ID.
--
-- It waits for the day's lock, so a save still running on the server is finished (or undone)
-- before the answer: "not applied" is never said of a save that is about to commit.
create function public.status_simpan_transaksi_harian(p_id_usaha text, p_tanggal date, p_id_simpan uuid)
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

  perform pg_advisory_xact_lock(hashtext('simpan_transaksi_harian'), hashtext(p_id_usaha || '|' || p_tanggal::text));

  select s.id_usaha, s.tanggal into v_seen from private.transaksi_harian_simpan s where s.id_simpan = p_id_simpan;
  if not found then
    return false;
  end if;
  if v_seen.id_usaha is distinct from p_id_usaha or v_seen.tanggal is distinct from p_tanggal then
    raise exception 'ID simpan sudah dipakai untuk usaha atau tanggal lain' using errcode = '22023';
  end if;
  return true;
end
$$;
revoke all on function public.status_simpan_transaksi_harian(text, date, uuid) from public, anon;
grant execute on function public.status_simpan_transaksi_harian(text, date, uuid) to authenticated;
