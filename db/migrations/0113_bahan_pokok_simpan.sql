-- A day's purchase save that holds when its answer is lost, comes late or arrives twice, that
-- stores only rows unchanged since the page read them, and that never gives one item's ID to
-- another.
--
-- The page sent every row it held, one bulk upsert: a copy of the day kept on one device put back
-- the values another device had saved since, and two windows handing out the same new ID stored
-- two items under it. simpan_bahan_pokok takes the rows the page changed, each with the version
-- of the day's row it read (0: none) and whether its ID was handed out on the page ("baru"). A
-- new ID someone holds already is numbered anew; a row whose stored version is another stays as
-- stored. The answer names both.

-- Every ID with a purchase row is held (private.bahan_pokok_id), whoever writes the row.
create function private.bahan_pokok_id_pegang() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  insert into private.bahan_pokok_id (id_usaha, id_bahan)
  select distinct b.id_usaha, b.id_bahan from baru b
  on conflict do nothing;
  return null;
end
$$;
revoke all on function private.bahan_pokok_id_pegang() from public, anon, authenticated;

-- An ID whose last purchase row is gone (its category deleted) is free again.
create function private.bahan_pokok_id_lepas() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  delete from private.bahan_pokok_id i
  using (select distinct l.id_usaha, l.id_bahan from lama l) l
  where i.id_usaha = l.id_usaha and i.id_bahan = l.id_bahan
    and not exists (select 1 from public.bahan_pokok b where b.id_usaha = l.id_usaha and b.id_bahan = l.id_bahan);
  return null;
end
$$;
revoke all on function private.bahan_pokok_id_lepas() from public, anon, authenticated;

create trigger bahan_pokok_id_insert after insert on public.bahan_pokok referencing new table as baru
  for each statement execute function private.bahan_pokok_id_pegang();
create trigger bahan_pokok_id_update_baru after update on public.bahan_pokok referencing new table as baru
  for each statement execute function private.bahan_pokok_id_pegang();
create trigger bahan_pokok_id_update_lama after update on public.bahan_pokok referencing old table as lama
  for each statement execute function private.bahan_pokok_id_lepas();
create trigger bahan_pokok_id_delete after delete on public.bahan_pokok referencing old table as lama
  for each statement execute function private.bahan_pokok_id_lepas();

-- p_rows: [{"jenis", "id_bahan", "nama_bahan", "jumlah", "satuan", "harga", "versi", "baru"}]; jumlah
-- a number, harga a whole number, versi the version read (0: no row), baru true for an ID handed
-- out on the page and not stored yet. total is jumlah × harga. Answers {"versi": {item ID: version
-- now}, "ganti": [{"dari", "ke"}] (new IDs that were taken, and the ID each row was stored under),
-- "bentrok": [{"id_bahan", "tersimpan": the stored row or null}]}.
create function public.simpan_bahan_pokok(p_id_usaha text, p_tanggal date, p_rows jsonb, p_id_simpan uuid)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  ws constant text := E' \t\r\n\f\v';
  v_row jsonb;
  v_i bigint;
  v_key text;
  v_dup text;
  v_hasil jsonb;
  v_rows jsonb := '[]';
  v_ganti jsonb := '[]';
  v_id text;
  v_awalan text;
  v_n numeric;
  v_calon text;
  v_tulis jsonb;
  v_bentrok jsonb;
  v_versi jsonb;
begin
  if p_id_usaha is null or p_id_usaha is distinct from public.my_admin_id_usaha() then
    raise exception 'Hanya admin usaha ini yang dapat menyimpan pembeliannya' using errcode = '42501';
  end if;
  if p_tanggal is null or p_id_simpan is null then
    raise exception 'Tanggal dan ID simpan wajib diisi' using errcode = '22023';
  end if;
  if jsonb_typeof(p_rows) is distinct from 'array' or jsonb_array_length(p_rows) = 0 then
    raise exception 'Tidak ada data untuk disimpan' using errcode = '22023';
  end if;
  for v_row in select e from jsonb_array_elements(p_rows) as e loop
    if jsonb_typeof(v_row) is distinct from 'object' or jsonb_typeof(v_row -> 'id_bahan') is distinct from 'string'
       or btrim(v_row ->> 'id_bahan', ws) = '' then
      raise exception 'Setiap baris memerlukan ID bahan: %', v_row using errcode = '22023';
    end if;
    foreach v_key in array array['jumlah', 'harga', 'versi'] loop
      if jsonb_typeof(v_row -> v_key) is distinct from 'number' then
        raise exception '% bahan % bukan angka: %', v_key, v_row ->> 'id_bahan', coalesce(v_row -> v_key, 'null')
          using errcode = '22023';
      end if;
    end loop;
    foreach v_key in array array['harga', 'versi'] loop
      if (v_row ->> v_key)::numeric <> trunc((v_row ->> v_key)::numeric)
         or (v_row ->> v_key)::numeric not between 0 and 9223372036854775807 then
        raise exception '% bahan % bukan bilangan bulat yang dapat disimpan: %', v_key, v_row ->> 'id_bahan',
          v_row -> v_key using errcode = '22023';
      end if;
    end loop;
    if jsonb_typeof(v_row -> 'baru') not in ('boolean', 'null') then
      raise exception 'baru bahan % bukan ya atau tidak: %', v_row ->> 'id_bahan', v_row -> 'baru' using errcode = '22023';
    end if;
    foreach v_key in array array['jenis', 'nama_bahan', 'satuan'] loop
      if jsonb_typeof(v_row -> v_key) not in ('string', 'null') then
        raise exception '% bahan % bukan teks: %', v_key, v_row ->> 'id_bahan', v_row -> v_key using errcode = '22023';
      end if;
    end loop;
  end loop;
  select e ->> 'id_bahan' into v_dup
  from jsonb_array_elements(p_rows) as e group by 1 having count(*) > 1 limit 1;
  if found then
    raise exception 'ID bahan % tercantum lebih dari sekali', v_dup using errcode = '22023';
  end if;

  -- The business's writes of purchases and stock rows go one at a time (migration 0107 takes the
  -- same lock at their first row), new IDs included; a repeat of this save waits here for the first.
  perform pg_advisory_xact_lock(hashtext('stok_ikut'), hashtext(p_id_usaha));
  v_hasil := private.stok_simpan_klaim(p_id_simpan, p_id_usaha, 'bahan_pokok', p_tanggal);
  if v_hasil is not null then
    return v_hasil;
  end if;

  -- New IDs: claimed, or when held already, the next number after the highest of their prefix.
  for v_row, v_i in select e, i from jsonb_array_elements(p_rows) with ordinality as r (e, i) loop
    v_id := v_row ->> 'id_bahan';
    if coalesce((v_row ->> 'baru')::boolean, false) then
      insert into private.bahan_pokok_id (id_usaha, id_bahan) values (p_id_usaha, v_id) on conflict do nothing;
      if not found then
        v_awalan := substring(v_id from '^(.*?)[0-9]+$');
        if v_awalan is null then
          raise exception 'ID bahan % sudah dipakai barang lain', v_id using errcode = '23505';
        end if;
        select coalesce(max(substring(i.id_bahan from length(v_awalan) + 1)::numeric), 0) into v_n
        from private.bahan_pokok_id i
        where i.id_usaha = p_id_usaha and left(i.id_bahan, length(v_awalan)) = v_awalan
          and substring(i.id_bahan from length(v_awalan) + 1) ~ '^[0-9]+$';
        loop
          v_n := v_n + 1;
          v_calon := v_awalan || lpad(v_n::text, greatest(3, length(v_n::text)), '0');
          continue when exists (select 1 from jsonb_array_elements(p_rows) as e where e ->> 'id_bahan' = v_calon);
          insert into private.bahan_pokok_id (id_usaha, id_bahan) values (p_id_usaha, v_calon) on conflict do nothing;
          exit when found;
        end loop;
        v_ganti := v_ganti || jsonb_build_array(jsonb_build_object('dari', v_id, 'ke', v_calon));
        v_row := v_row || jsonb_build_object('id_bahan', v_calon, 'versi', 0);
      end if;
    end if;
    v_rows := v_rows || jsonb_build_array(v_row || jsonb_build_object('i', v_i));
  end loop;

  select coalesce(jsonb_agg(r.e order by (r.e ->> 'i')::bigint)
                    filter (where coalesce(b.versi, 0) = (r.e ->> 'versi')::numeric), '[]'),
         coalesce(jsonb_agg(jsonb_build_object(
                    'id_bahan', r.e ->> 'id_bahan',
                    'tersimpan', case when b.id is not null then
                                   jsonb_build_object('jenis', b.jenis, 'nama_bahan', b.nama_bahan, 'jumlah', b.jumlah,
                                                      'satuan', b.satuan, 'harga', b.harga, 'versi', b.versi) end)
                    order by (r.e ->> 'i')::bigint)
                    filter (where coalesce(b.versi, 0) <> (r.e ->> 'versi')::numeric), '[]')
    into v_tulis, v_bentrok
  from jsonb_array_elements(v_rows) as r (e)
  left join public.bahan_pokok b on b.id_usaha = p_id_usaha and b.tanggal = p_tanggal and b.id_bahan = r.e ->> 'id_bahan';

  insert into public.bahan_pokok as b (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total)
  select p_id_usaha, p_tanggal, e ->> 'jenis', e ->> 'id_bahan', e ->> 'nama_bahan', (e ->> 'jumlah')::numeric,
         e ->> 'satuan', (e ->> 'harga')::bigint, trim_scale((e ->> 'jumlah')::numeric * (e ->> 'harga')::bigint)
  from jsonb_array_elements(v_tulis) as e
  order by (e ->> 'i')::bigint
  on conflict (id_usaha, tanggal, id_bahan) do update
    set jenis = excluded.jenis, nama_bahan = excluded.nama_bahan, jumlah = excluded.jumlah, satuan = excluded.satuan,
        harga = excluded.harga, total = excluded.total
    where (b.jenis, b.nama_bahan, b.jumlah, b.satuan, b.harga, b.total)
          is distinct from (excluded.jenis, excluded.nama_bahan, excluded.jumlah, excluded.satuan, excluded.harga,
                            excluded.total);

  -- Read after the stock days followed the purchases.
  select coalesce(jsonb_object_agg(b.id_bahan, b.versi), '{}') into v_versi
  from public.bahan_pokok b
  where b.id_usaha = p_id_usaha and b.tanggal = p_tanggal
    and b.id_bahan in (select e ->> 'id_bahan' from jsonb_array_elements(v_tulis) as e);
  v_hasil := jsonb_build_object('versi', v_versi, 'ganti', v_ganti, 'bentrok', v_bentrok);
  perform private.stok_simpan_catat(p_id_simpan, v_hasil);
  return v_hasil;
end
$$;
revoke all on function public.simpan_bahan_pokok(text, date, jsonb, uuid) from public, anon;
grant execute on function public.simpan_bahan_pokok(text, date, jsonb, uuid) to authenticated;
