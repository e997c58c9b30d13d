-- The purchase page's category deletion that holds when its request arrives late or twice.
--
-- delete_jenis_bahan_pokok removes every row of the category whenever it arrives: held past its
-- client's limit, the page said it failed, the user saved items of the category meanwhile, and
-- the held request then removed them too. hapus_jenis_bahan_pokok runs under an ID its client
-- chose once (a repeat answers as the first did; an ID its client was told was not applied
-- deletes nothing) and removes only what the page showed, as it stood: the day's rows at the
-- version the page read, the other days' rows and stock rows of the items shown at no newer
-- version than the highest stored when the deletion was confirmed. Rows changed or added since
-- stay and are named in the answer. delete_jenis_bahan_pokok stays for older builds. The kind of
-- save it is recorded under is allowed by 0028.

-- As before (0112), and for the category deletion ('hapus_jenis_bahan_pokok', under the day it was
-- made from).
create or replace function public.status_simpan_stok(p_id_usaha text, p_jenis text, p_tanggal date, p_id_simpan uuid)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  v_seen record;
begin
  if p_id_usaha is null or p_id_usaha is distinct from public.my_admin_id_usaha() then
    raise exception 'Hanya admin usaha ini yang dapat menanyakan penyimpanannya' using errcode = '42501';
  end if;
  if p_jenis is null or p_jenis not in ('laporan_stok', 'bahan_pokok', 'hapus_jenis_bahan_pokok')
     or p_tanggal is null or p_id_simpan is null then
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

-- p_tanggal: the day the page showed. p_barang: [{"id_bahan", "versi"}], each item the page showed
-- in the category with the version of its row of that day it read (0: none). p_versi: the highest
-- version of the business's purchase and stock rows when the deletion was confirmed. Answers
-- {"dihapus": purchase rows removed, "bentrok": [{"id_bahan", "nama_bahan"}], the items left}.
create function public.hapus_jenis_bahan_pokok(p_id_usaha text, p_tanggal date, p_jenis text, p_barang jsonb,
                                               p_versi bigint, p_id_simpan uuid)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  ws constant text := E' \t\r\n\f\v';
  v_jenis text := nullif(btrim(p_jenis, ws), '');
  v_hasil jsonb;
  v_n integer;
  v_sisa text[];
  v_bentrok jsonb;
begin
  if p_id_usaha is null or p_id_usaha is distinct from public.my_admin_id_usaha() then
    raise exception 'Hanya admin usaha % yang dapat menghapus kategori', coalesce(p_id_usaha, '-')
      using errcode = '42501';
  end if;
  if v_jenis is null then
    raise exception 'Nama kategori wajib diisi' using errcode = '22023';
  end if;
  if p_tanggal is null or p_versi is null or p_id_simpan is null then
    raise exception 'Tanggal, versi dan ID simpan wajib diisi' using errcode = '22023';
  end if;
  if jsonb_typeof(p_barang) is distinct from 'array' or exists (
       select 1 from jsonb_array_elements(p_barang) as e
       where jsonb_typeof(e) is distinct from 'object' or jsonb_typeof(e -> 'id_bahan') is distinct from 'string'
          or jsonb_typeof(e -> 'versi') is distinct from 'number') then
    raise exception 'Daftar barang tidak valid: setiap barang memerlukan id_bahan dan versi' using errcode = '22023';
  end if;

  -- The lock of every purchase and stock write of the business (0107, 0113): the rows are compared
  -- with what the writes before this one left, and none changes them until this one commits. A
  -- repeat waits here for the first.
  perform pg_advisory_xact_lock(hashtext('stok_ikut'), hashtext(p_id_usaha));
  v_hasil := private.stok_simpan_klaim(p_id_simpan, p_id_usaha, 'hapus_jenis_bahan_pokok', p_tanggal);
  if v_hasil is not null then
    return v_hasil;
  end if;

  -- The items that keep rows: a purchase row not as the page showed it (or of an item it did not
  -- show), or a stock row newer than the confirmation. They keep all their rows, so what is left of
  -- an item stays whole.
  with tampil as (
    select distinct on (e ->> 'id_bahan') e ->> 'id_bahan' as id_bahan, (e ->> 'versi')::numeric as versi
    from jsonb_array_elements(p_barang) as e
    order by e ->> 'id_bahan'
  ), sisa as (
    select distinct on (k.id_bahan) k.id_bahan, k.nama_bahan
    from (
      select b.id_bahan, b.nama_bahan, b.tanggal
      from public.bahan_pokok b
      left join tampil t on t.id_bahan = b.id_bahan
      where b.id_usaha = p_id_usaha and btrim(b.jenis, ws) = v_jenis
        and (t.id_bahan is null
             or (b.tanggal = p_tanggal and b.versi <> t.versi)
             or (b.tanggal <> p_tanggal and b.versi > p_versi))
      union all
      select coalesce(s.id_bahan, ''), s.nama_bahan, s.tanggal
      from public.laporan_stok s
      where s.id_usaha = p_id_usaha and btrim(s.kategori, ws) = v_jenis and s.versi > p_versi
    ) k
    order by k.id_bahan, k.tanggal desc
  )
  select coalesce(array_agg(r.id_bahan), '{}'),
         coalesce(jsonb_agg(jsonb_build_object('id_bahan', r.id_bahan, 'nama_bahan', r.nama_bahan) order by r.id_bahan),
                  '[]')
    into v_sisa, v_bentrok
  from sisa r;

  -- Stock rows before purchases, as delete_jenis_bahan_pokok does (0107).
  delete from public.laporan_stok s
  where s.id_usaha = p_id_usaha and btrim(s.kategori, ws) = v_jenis and coalesce(s.id_bahan, '') <> all (v_sisa);
  delete from public.bahan_pokok b
  where b.id_usaha = p_id_usaha and btrim(b.jenis, ws) = v_jenis and b.id_bahan <> all (v_sisa);
  get diagnostics v_n = row_count;

  v_hasil := jsonb_build_object('dihapus', v_n, 'bentrok', v_bentrok);
  perform private.stok_simpan_catat(p_id_simpan, v_hasil);
  return v_hasil;
end
$$;
revoke all on function public.hapus_jenis_bahan_pokok(text, date, text, jsonb, bigint, uuid) from public, anon;
grant execute on function public.hapus_jenis_bahan_pokok(text, date, text, jsonb, bigint, uuid) to authenticated;
