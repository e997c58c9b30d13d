-- Opening a day on the stock page and saving it.
--
-- The page used to read every earlier snapshot, purchase and usage of the listed items to find the
-- opening stock and the first-in-first-out layers, and replaced a day's rows by a delete and an
-- insert of its own: a failed insert lost the day, and two saves at once stored every item twice.
-- stok_pembuka answers the opening state in one read; simpan_laporan_stok replaces in one
-- transaction, with one row per item and day.

-- Rows that broke the one-row-per-item-and-day rule before it was kept: moved aside, not lost.
-- The row of each item and day with the lowest id stays, the one the page opened later days from.
create table private.laporan_stok_ganda (like public.laporan_stok);
alter table private.laporan_stok_ganda add column dipindah_pada timestamptz not null default now();
revoke all on table private.laporan_stok_ganda from public;

with gone as (
  delete from public.laporan_stok s
  where s.id_bahan is not null and exists (
    select 1 from public.laporan_stok t
    where t.id_usaha = s.id_usaha and t.tanggal = s.tanggal and t.id_bahan = s.id_bahan and t.id < s.id)
  returning s.*)
insert into private.laporan_stok_ganda select g.* from gone g;

-- ambil rides along so the usage before a day is summed from the index alone.
create unique index laporan_stok_usaha_tanggal_bahan_key on public.laporan_stok (id_usaha, tanggal, id_bahan)
  include (ambil);

-- Per item of the business known before p_tanggal (an earlier snapshot or a purchase of a quantity
-- above 0) or stored on p_tanggal itself:
--   sebelum:   the latest snapshot before the day (tanggal, kategori, nama_bahan, satuan, stok_akhir)
--   tersimpan: the item's row stored for the day (kategori, nama_bahan, satuan, awal, beli, ambil,
--              stok_akhir, total_harga)
--   lapisan:   the purchases before the day still in stock once all earlier usage is taken from the
--              oldest first: [{jumlah, harga}], oldest first
--   kurang:    the earlier usage those purchases could not meet
-- Rows without an item ID name no item and are left out.
create function public.stok_pembuka(p_id_usaha text, p_tanggal date)
returns table (id_bahan text, sebelum jsonb, tersimpan jsonb, lapisan jsonb, kurang numeric)
language sql stable security invoker set search_path = ''
as $$
  with pakai as (
    select s.id_bahan, greatest(sum(s.ambil), 0) as dipakai
    from public.laporan_stok s
    where s.id_usaha = p_id_usaha and s.tanggal < p_tanggal and s.id_bahan <> ''
    group by s.id_bahan
  ), beli as (
    -- Running totals of the purchases against the item's whole usage: FIFO leaves of each purchase
    -- what its running total exceeds the usage by, at most its own quantity.
    select b.id_bahan, b.tanggal, b.id, b.jumlah, b.harga, coalesce(p.dipakai, 0) as dipakai,
           sum(b.jumlah) over (partition by b.id_bahan order by b.tanggal, b.id) as sampai
    from public.bahan_pokok b
    left join pakai p on p.id_bahan = b.id_bahan
    where b.id_usaha = p_id_usaha and b.tanggal < p_tanggal and b.jumlah > 0 and b.id_bahan <> ''
  ), sisa as (
    select b.id_bahan,
           jsonb_agg(jsonb_build_object('jumlah', least(b.jumlah, b.sampai - b.dipakai), 'harga', b.harga)
                     order by b.tanggal, b.id) filter (where b.sampai > b.dipakai) as lapisan,
           sum(b.jumlah) as dibeli
    from beli b
    group by b.id_bahan
  ), bahan as (
    select p.id_bahan from pakai p
    union select t.id_bahan from sisa t
    union select s.id_bahan
          from public.laporan_stok s
          where s.id_usaha = p_id_usaha and s.tanggal = p_tanggal and s.id_bahan <> ''
  )
  select i.id_bahan,
         prev.row,
         today.row,
         coalesce(sisa.lapisan, '[]'::jsonb),
         greatest(coalesce(p.dipakai, 0) - coalesce(sisa.dibeli, 0), 0)
  from bahan i
  left join pakai p on p.id_bahan = i.id_bahan
  left join sisa on sisa.id_bahan = i.id_bahan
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
                              'total_harga', s.total_harga) as row
    from public.laporan_stok s
    where s.id_usaha = p_id_usaha and s.id_bahan = i.id_bahan and s.tanggal = p_tanggal
    order by s.id
    limit 1) today on true
  order by i.id_bahan
$$;
revoke all on function public.stok_pembuka(text, date) from public, anon;
grant execute on function public.stok_pembuka(text, date) to authenticated;

-- Replaces a day's stock rows of one category (p_kategori null: of every category) with p_rows,
-- a JSON array of {"id_bahan", "kategori", "nama_bahan", "satuan", "awal", "beli", "ambil",
-- "total_harga"}; "kategori" is read only when p_kategori is null. Any other row of the day for an
-- item stored here goes too, so each item keeps one row a day. Returns the number of rows stored.
create function public.simpan_laporan_stok(p_id_usaha text, p_tanggal date, p_kategori text, p_rows jsonb)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  ws constant text := E' \t\r\n\f\v';
  v_kategori text;
  v_row jsonb;
  v_key text;
  v_dup text;
  n integer;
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

  delete from public.laporan_stok s
  where s.id_usaha = p_id_usaha and s.tanggal = p_tanggal
    and (v_kategori is null or btrim(coalesce(s.kategori, ''), ws) = v_kategori
         or s.id_bahan in (select e ->> 'id_bahan' from jsonb_array_elements(p_rows) as e));

  insert into public.laporan_stok
    (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil, stok_akhir, total_harga)
  select p_id_usaha, p_tanggal, e ->> 'id_bahan',
         coalesce(v_kategori, btrim(coalesce(e ->> 'kategori', ''), ws)),
         e ->> 'nama_bahan', coalesce(e ->> 'satuan', ''),
         (e ->> 'awal')::numeric, (e ->> 'beli')::numeric, (e ->> 'ambil')::numeric,
         (e ->> 'awal')::numeric + (e ->> 'beli')::numeric - (e ->> 'ambil')::numeric,
         (e ->> 'total_harga')::numeric
  from jsonb_array_elements(p_rows) with ordinality as r (e, i)
  order by r.i;
  get diagnostics n = row_count;
  return n;
end
$$;
revoke all on function public.simpan_laporan_stok(text, date, text, jsonb) from public, anon;
grant execute on function public.simpan_laporan_stok(text, date, text, jsonb) to authenticated;
