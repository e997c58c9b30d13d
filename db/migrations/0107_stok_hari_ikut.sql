-- The later stock days of an item follow every write of its history.
--
-- A stock day opens from the latest earlier day, so an edit of an earlier day, a changed purchase
-- or a deleted stock row left every later stored day of the item with an opening, closing and value
-- taken from history that is no longer there. Now each write of purchases or stock rows carries the
-- items it touched through their later days in the same transaction: each later day keeps its stored
-- usage; its opening is the closing of the stored day before it, its purchase the day's bahan_pokok
-- row, its closing follows from those, and its value is the first-in-first-out value the stock page
-- computes for it. The day written itself keeps the opening it was stored with.

-- Folds the stored rows of p_bahan from p_dari on (parallel arrays; an item named twice follows
-- from its earliest day) and stores what differs. Answers the number of rows changed.
--
-- The FIFO state before an item's day starts from its latest checkpoint before it (migration 0106)
-- and adds the purchases after it as a queue: entry i holds its day, price, and the running totals
-- of quantity (sampai) and cost (biaya) up to it. What a day has used by its end (the usage before
-- it, at least 0, plus its own) empties the queue's entries whose running total it reaches, part of
-- the first one it does not; what is left is valued from the running cost. The day's own purchase
-- counts only at a price above 0, as the stock page values it; later days hold it at any price.
create function private.stok_ikuti(p_id_usaha text, p_bahan text[], p_dari date[]) returns integer
language plpgsql security definer set search_path = '' set work_mem = '64MB'
as $$
declare
  n integer;
begin
  -- The rows changed here change no usage or purchase, so they start no follow-up of their own.
  perform set_config('lorenta.stok_ikut', 'on', true);
  with w as (
    select u.id_bahan, min(u.dari) as dari
    from unnest(p_bahan, p_dari) as u (id_bahan, dari)
    where u.id_bahan <> '' and u.dari is not null
    group by 1
  ), mulai as materialized (
    -- A checkpoint is left out when usage after it is negative: it could give back what the
    -- checkpoint has already taken from the layers, which only the whole history knows.
    select w.id_bahan, w.dari, coalesce(t.tanggal, '-infinity'::date) as sejak, coalesce(t.dipakai, 0) as dipakai,
           coalesce(t.lapisan, '[]'::jsonb) as lapisan, coalesce(t.kurang, 0) as kurang
    from w
    left join lateral (
      select t.tanggal, t.dipakai, t.lapisan, t.kurang
      from derived.stok_fifo_titik t
      where t.id_usaha = p_id_usaha and t.id_bahan = w.id_bahan and t.tanggal < w.dari
        and not exists (select 1 from public.laporan_stok s
                        where s.id_usaha = p_id_usaha and s.id_bahan = w.id_bahan and s.tanggal > t.tanggal
                          and s.ambil < 0)
      order by t.tanggal desc
      limit 1) t on true
  ), dasar as materialized (
    -- The usage summed up to the first day followed, and the closing of the stored day before it.
    select m.*,
           m.dipakai + coalesce((select sum(s.ambil) from public.laporan_stok s
                                 where s.id_usaha = p_id_usaha and s.id_bahan = m.id_bahan
                                   and s.tanggal > m.sejak and s.tanggal < m.dari), 0) as dipakai_dari,
           (select s.stok_akhir from public.laporan_stok s
            where s.id_usaha = p_id_usaha and s.id_bahan = m.id_bahan and s.tanggal < m.dari
            order by s.tanggal desc, s.id
            limit 1) as akhir_sebelum
    from mulai m
  ), beli as materialized (
    -- The item's purchases after its start, read once for the queue and for each day's purchase.
    select m.id_bahan, b.tanggal, b.id, b.jumlah, b.harga
    from mulai m
    join public.bahan_pokok b on b.id_usaha = p_id_usaha and b.id_bahan = m.id_bahan and b.tanggal > m.sejak
  ), antre as (
    select q.id_bahan, q.hari, q.harga, row_number() over k as i,
           sum(q.jumlah) over k as sampai, sum(q.jumlah * q.harga) over k as biaya
    from (select m.id_bahan, 0 as urut, m.sejak as hari, l.i as id, (l.e ->> 'jumlah')::numeric as jumlah,
                 (l.e ->> 'harga')::numeric as harga
          from mulai m cross join lateral jsonb_array_elements(m.lapisan) with ordinality as l (e, i)
          union all
          select b.id_bahan, 1, b.tanggal, b.id, b.jumlah, b.harga from beli b where b.jumlah > 0) q
    window k as (partition by q.id_bahan order by q.urut, q.hari, q.id)
  ), baris as (
    select r.*,
           -- Taken from the queue: by the day's end for its value, and after the day for a checkpoint.
           r.kurang - greatest(r.dipakai_titik, 0) + greatest(r.dipakai_sebelum, 0) + greatest(r.ambil, 0) as diambil,
           r.kurang - greatest(r.dipakai_titik, 0) + greatest(r.dipakai_sebelum + r.ambil, 0) as diambil_sesudah
    from (select s.id, s.id_bahan, s.tanggal, s.ambil, coalesce(b.jumlah, 0) as beli, b.jumlah as jumlah_hari,
                 b.harga as harga_hari, d.kurang, d.dipakai as dipakai_titik,
                 d.dipakai_dari + coalesce(sum(s.ambil) over (partition by s.id_bahan order by s.tanggal, s.id
                                                              rows between unbounded preceding and 1 preceding), 0)
                   as dipakai_sebelum,
                 sum(coalesce(b.jumlah, 0) - s.ambil) over (partition by s.id_bahan order by s.tanggal, s.id
                                                            rows unbounded preceding) as gerak,
                 first_value(case when s.tanggal = d.dari or d.akhir_sebelum is null then s.awal else d.akhir_sebelum end)
                   over (partition by s.id_bahan order by s.tanggal, s.id) as pangkal,
                 date_trunc('month', s.tanggal) is distinct from
                   date_trunc('month', lead(s.tanggal) over (partition by s.id_bahan order by s.tanggal, s.id))
                   as akhir_bulan
          from dasar d
          join public.laporan_stok s on s.id_usaha = p_id_usaha and s.id_bahan = d.id_bahan and s.tanggal >= d.dari
          left join beli b on b.id_bahan = s.id_bahan and b.tanggal = s.tanggal) r
  ), susun as (
    select a.id_bahan, array_agg(a.hari order by a.i) as hari, array_agg(a.harga order by a.i) as harga,
           array_agg(a.sampai order by a.i) as sampai, array_agg(a.biaya order by a.i) as biaya
    from antre a
    group by 1
  ), hitung as (
    -- n: the entries bought before the day; k: the first entry the day's end has not emptied.
    select r.id, trim_scale(r.pangkal + r.gerak - r.beli + r.ambil) as awal, r.beli,
           trim_scale(r.pangkal + r.gerak) as stok_akhir,
           trim_scale(greatest(
             case when x.k <= x.n then q.harga[x.k] * (q.sampai[x.k] - r.diambil) + q.biaya[x.n] - q.biaya[x.k] else 0 end
             + case when r.jumlah_hari > 0 and r.harga_hari > 0
                    then r.harga_hari * least(r.jumlah_hari, greatest(coalesce(q.sampai[x.n], 0) + r.jumlah_hari - r.diambil, 0))
                    else 0 end, 0)) as total_harga
    from baris r
    left join susun q on q.id_bahan = r.id_bahan
    cross join lateral (select coalesce(width_bucket(r.tanggal - 1, q.hari), 0) as n,
                               coalesce(width_bucket(r.diambil, q.sampai), 0) + 1 as k) x
  ), ubah as (
    update public.laporan_stok s
       set awal = h.awal, beli = h.beli, stok_akhir = h.stok_akhir, total_harga = h.total_harga
    from hitung h
    where s.id = h.id
      and (s.awal, s.beli, s.stok_akhir, s.total_harga) is distinct from (h.awal, h.beli, h.stok_akhir, h.total_harga)
    returning 1
  ), titik as (
    -- The write removed the items' checkpoints from its day on; the last stored day of each month
    -- followed holds one again, so later days still open from a month's rows at most. No other
    -- write of the business is open meanwhile (stok_ikut_kunci).
    select r.id_bahan, r.tanggal, r.dipakai_sebelum + r.ambil as dipakai, r.diambil_sesudah as diambil, q.harga,
           q.sampai, coalesce(width_bucket(r.tanggal, q.hari), 0) as n,
           coalesce(width_bucket(r.diambil_sesudah, q.sampai), 0) + 1 as k
    from baris r
    left join susun q on q.id_bahan = r.id_bahan
    where r.akhir_bulan
  ), simpan_titik as (
    insert into derived.stok_fifo_titik as t (id_usaha, id_bahan, tanggal, dipakai, lapisan, kurang)
    select p_id_usaha, c.id_bahan, c.tanggal, c.dipakai,
           coalesce((select jsonb_agg(jsonb_build_object('jumlah', trim_scale(c.sampai[i] - case when i = c.k then c.diambil
                                                                                                 else c.sampai[i - 1] end),
                                                         'harga', c.harga[i]) order by i)
                     from generate_series(c.k, c.n) as i), '[]'::jsonb),
           trim_scale(greatest(c.diambil - coalesce(c.sampai[c.n], 0), 0))
    from titik c
    on conflict (id_usaha, id_bahan, tanggal) do update
      set dipakai = excluded.dipakai, lapisan = excluded.lapisan, kurang = excluded.kurang
    returning 1
  )
  select count(*) into n from ubah;
  perform set_config('lorenta.stok_ikut', '', true);
  return n;
end
$$;
revoke all on function private.stok_ikuti(text, text[], date[]) from public, anon, authenticated;

-- Every write of a business's purchases or stock rows holds the business until it commits, from
-- its first row: a follow-up reads the rows it folds only once no other write of them is open, and
-- no two writes of one business wait on each other's rows.
create function private.stok_ikut_kunci() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  perform pg_advisory_xact_lock(hashtext('stok_ikut'), hashtext(case when tg_op = 'DELETE' then old.id_usaha
                                                                    else new.id_usaha end));
  return case when tg_op = 'DELETE' then old else new end;
end
$$;
revoke all on function private.stok_ikut_kunci() from public, anon, authenticated;

-- After a statement: the items whose usage, purchase, opening, closing or value it changed, each
-- followed from the earliest day it touched. A purchase of quantity 0 moves nothing.
create function private.stok_ikut_tulis() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  v_sentuh jsonb;   -- [{id_usaha, id_bahan, tanggal}] of the rows the statement changed
  r record;
begin
  if current_setting('lorenta.stok_ikut', true) = 'on' then
    return null;
  end if;
  -- Each query names only columns of its own table: plpgsql plans a statement when it first runs.
  if tg_op = 'INSERT' and tg_table_name = 'laporan_stok' then
    select jsonb_agg(jsonb_build_array(b.id_usaha, b.id_bahan, b.tanggal)) into v_sentuh from baru b;
  elsif tg_op = 'INSERT' then
    select jsonb_agg(jsonb_build_array(b.id_usaha, b.id_bahan, b.tanggal)) into v_sentuh from baru b
    where b.jumlah <> 0;
  elsif tg_op = 'DELETE' and tg_table_name = 'laporan_stok' then
    select jsonb_agg(jsonb_build_array(l.id_usaha, l.id_bahan, l.tanggal)) into v_sentuh from lama l;
  elsif tg_op = 'DELETE' then
    select jsonb_agg(jsonb_build_array(l.id_usaha, l.id_bahan, l.tanggal)) into v_sentuh from lama l
    where l.jumlah <> 0;
  -- An update: the rows it changed, as they were and as they are (set differences, not a join on
  -- id, which transition tables could only do row by row).
  elsif tg_table_name = 'laporan_stok' then
    select jsonb_agg(jsonb_build_array(c.id_usaha, c.id_bahan, c.tanggal)) into v_sentuh
    from ((select l.id, l.id_usaha, l.tanggal, l.id_bahan, l.awal, l.beli, l.ambil, l.stok_akhir, l.total_harga from lama l
           except
           select b.id, b.id_usaha, b.tanggal, b.id_bahan, b.awal, b.beli, b.ambil, b.stok_akhir, b.total_harga from baru b)
          union all
          (select b.id, b.id_usaha, b.tanggal, b.id_bahan, b.awal, b.beli, b.ambil, b.stok_akhir, b.total_harga from baru b
           except
           select l.id, l.id_usaha, l.tanggal, l.id_bahan, l.awal, l.beli, l.ambil, l.stok_akhir, l.total_harga from lama l)) c;
  else
    select jsonb_agg(jsonb_build_array(c.id_usaha, c.id_bahan, c.tanggal)) into v_sentuh
    from ((select l.id, l.id_usaha, l.tanggal, l.id_bahan, l.jumlah, l.harga from lama l
           except
           select b.id, b.id_usaha, b.tanggal, b.id_bahan, b.jumlah, b.harga from baru b)
          union all
          (select b.id, b.id_usaha, b.tanggal, b.id_bahan, b.jumlah, b.harga from baru b
           except
           select l.id, l.id_usaha, l.tanggal, l.id_bahan, l.jumlah, l.harga from lama l)) c;
  end if;
  for r in
    select t.id_usaha, array_agg(t.id_bahan) as bahan, array_agg(t.dari) as dari
    from (select e ->> 0 as id_usaha, e ->> 1 as id_bahan, min((e ->> 2)::date) as dari
          from jsonb_array_elements(coalesce(v_sentuh, '[]')) as e
          where e ->> 1 <> ''
          group by 1, 2) t
    group by 1
  loop
    perform private.stok_ikuti(r.id_usaha, r.bahan, r.dari);
  end loop;
  return null;
end
$$;
revoke all on function private.stok_ikut_tulis() from public, anon, authenticated;

do $$
declare
  t text;
begin
  foreach t in array array['bahan_pokok', 'laporan_stok'] loop
    execute format('create trigger %I before insert or update or delete on public.%I for each row
                      when (current_setting(''lorenta.stok_ikut'', true) is distinct from ''on'')
                      execute function private.stok_ikut_kunci()', t || '_ikut_kunci', t);
    execute format('create trigger %I after insert on public.%I referencing new table as baru
                      for each statement execute function private.stok_ikut_tulis()', t || '_ikut_insert', t);
    execute format('create trigger %I after update on public.%I referencing old table as lama new table as baru
                      for each statement execute function private.stok_ikut_tulis()', t || '_ikut_update', t);
    execute format('create trigger %I after delete on public.%I referencing old table as lama
                      for each statement execute function private.stok_ikut_tulis()', t || '_ikut_delete', t);
  end loop;
end
$$;

-- A checkpoint holds usage and purchases only: a row whose other columns change (above all the
-- follow-up's own) leaves it standing. The rows an update changed are found by set differences.
create or replace function derived.stok_fifo_lupakan() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  v_rows jsonb;   -- [{id_usaha, id_bahan, tanggal}] of the rows whose usage or purchase the statement wrote
begin
  if current_setting('lorenta.stok_ikut', true) = 'on' then
    return null;
  end if;
  if tg_op = 'INSERT' then
    select jsonb_agg(jsonb_build_array(b.id_usaha, b.id_bahan, b.tanggal)) into v_rows from baru b;
  elsif tg_op = 'DELETE' then
    select jsonb_agg(jsonb_build_array(l.id_usaha, l.id_bahan, l.tanggal)) into v_rows from lama l;
  elsif tg_table_name = 'laporan_stok' then
    select jsonb_agg(jsonb_build_array(c.id_usaha, c.id_bahan, c.tanggal)) into v_rows
    from ((select l.id, l.id_usaha, l.id_bahan, l.tanggal, l.ambil from lama l
           except select b.id, b.id_usaha, b.id_bahan, b.tanggal, b.ambil from baru b)
          union all
          (select b.id, b.id_usaha, b.id_bahan, b.tanggal, b.ambil from baru b
           except select l.id, l.id_usaha, l.id_bahan, l.tanggal, l.ambil from lama l)) c;
  else
    select jsonb_agg(jsonb_build_array(c.id_usaha, c.id_bahan, c.tanggal)) into v_rows
    from ((select l.id, l.id_usaha, l.id_bahan, l.tanggal, l.jumlah, l.harga from lama l
           except select b.id, b.id_usaha, b.id_bahan, b.tanggal, b.jumlah, b.harga from baru b)
          union all
          (select b.id, b.id_usaha, b.id_bahan, b.tanggal, b.jumlah, b.harga from baru b
           except select l.id, l.id_usaha, l.id_bahan, l.tanggal, l.jumlah, l.harga from lama l)) c;
  end if;
  if v_rows is null then
    return null;
  end if;
  perform pg_advisory_xact_lock_shared(hashtext('stok_fifo_titik'), hashtext(w.id_usaha))
  from (select distinct e ->> 0 as id_usaha from jsonb_array_elements(v_rows) as e) w;
  delete from derived.stok_fifo_titik t
  using (select e ->> 0 as id_usaha, e ->> 1 as id_bahan, min((e ->> 2)::date) as dari
         from jsonb_array_elements(v_rows) as e group by 1, 2) w
  where t.id_usaha = w.id_usaha and t.id_bahan = w.id_bahan and t.tanggal >= w.dari;
  return null;
end
$$;

-- A day's save replaces its rows in place: a row saved again as it was stored changes nothing, so
-- only the items whose day did change are followed through their later days. Same arguments,
-- checks and answer as before (0102).
create or replace function private.simpan_laporan_stok_baris(p_id_usaha text, p_tanggal date, p_kategori text,
                                                             p_rows jsonb)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  ws constant text := E' \t\r\n\f\v';
  v_kategori text;
  v_row jsonb;
  v_key text;
  v_dup text;
begin
  if p_id_usaha is null or p_id_usaha is distinct from public.my_admin_id_usaha() then
    raise exception 'Hanya admin usaha ini yang dapat menyimpan laporan stoknya' using errcode = '42501';
  end if;
  if p_tanggal is null then
    raise exception 'Tanggal wajib diisi' using errcode = '22023';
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
    foreach v_key in array array['awal', 'beli', 'ambil', 'total_harga'] loop
      if jsonb_typeof(v_row -> v_key) is distinct from 'number' then
        raise exception '% bahan % bukan angka: %', v_key, v_row ->> 'id_bahan', coalesce(v_row -> v_key, 'null')
          using errcode = '22023';
      end if;
    end loop;
  end loop;
  select e ->> 'id_bahan' into v_dup
  from jsonb_array_elements(p_rows) as e group by 1 having count(*) > 1 limit 1;
  if found then
    raise exception 'ID bahan % tercantum lebih dari sekali', v_dup using errcode = '22023';
  end if;

  -- One save of a business and day at a time: the next one replaces what this one stored.
  perform pg_advisory_xact_lock(hashtext('simpan_laporan_stok'), hashtext(p_id_usaha || '|' || p_tanggal::text));

  -- The day's rows of the category that the save no longer lists.
  delete from public.laporan_stok s
  where s.id_usaha = p_id_usaha and s.tanggal = p_tanggal
    and (v_kategori is null or btrim(coalesce(s.kategori, ''), ws) = v_kategori)
    and (s.id_bahan is null or s.id_bahan not in (select e ->> 'id_bahan' from jsonb_array_elements(p_rows) as e));

  insert into public.laporan_stok as s
    (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil, stok_akhir, total_harga)
  select p_id_usaha, p_tanggal, e ->> 'id_bahan',
         coalesce(v_kategori, btrim(coalesce(e ->> 'kategori', ''), ws)),
         e ->> 'nama_bahan', coalesce(e ->> 'satuan', ''),
         (e ->> 'awal')::numeric, (e ->> 'beli')::numeric, (e ->> 'ambil')::numeric,
         (e ->> 'awal')::numeric + (e ->> 'beli')::numeric - (e ->> 'ambil')::numeric,
         (e ->> 'total_harga')::numeric
  from jsonb_array_elements(p_rows) with ordinality as r (e, i)
  order by r.i
  on conflict (id_usaha, tanggal, id_bahan) do update
    set kategori = excluded.kategori, nama_bahan = excluded.nama_bahan, satuan = excluded.satuan,
        awal = excluded.awal, beli = excluded.beli, ambil = excluded.ambil, stok_akhir = excluded.stok_akhir,
        total_harga = excluded.total_harga
    where (s.kategori, s.nama_bahan, s.satuan, s.awal, s.beli, s.ambil, s.stok_akhir, s.total_harga)
          is distinct from (excluded.kategori, excluded.nama_bahan, excluded.satuan, excluded.awal, excluded.beli,
                            excluded.ambil, excluded.stok_akhir, excluded.total_harga);
  return jsonb_array_length(p_rows);
end
$$;

-- Removing a category removes its stock rows before its purchases, so the purchases' follow-up
-- finds no rows of the category left to carry. Same answers as before (0106).
create or replace function public.delete_jenis_bahan_pokok(p_id_usaha text, p_jenis text) returns integer
language plpgsql security invoker set search_path = ''
as $$
declare
  n integer;
  ws constant text := E' \t\r\n\f\v';
begin
  if p_id_usaha is null or p_id_usaha is distinct from public.my_admin_id_usaha() then
    raise exception 'Hanya admin usaha % yang dapat menghapus kategori', coalesce(p_id_usaha, '-')
      using errcode = '42501';
  end if;
  if nullif(btrim(p_jenis, ws), '') is null then
    raise exception 'Nama kategori wajib diisi' using errcode = '22023';
  end if;
  delete from public.laporan_stok s
   where s.id_usaha = p_id_usaha and btrim(s.kategori, ws) = btrim(p_jenis, ws);
  delete from public.bahan_pokok b
   where b.id_usaha = p_id_usaha and btrim(b.jenis, ws) = btrim(p_jenis, ws);
  get diagnostics n = row_count;
  return n;
end
$$;
