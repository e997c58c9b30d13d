-- The later days of an item follow in one pass per item, and their rows are rewritten in place.
--
-- A save five years back that changed every item's usage rewrote 150 × 1,824 later rows and took
-- longer than the signed-in role's statement time-out, so it could not be saved at all. The
-- figures stay exactly as 0107 computes them; what changes is how:
-- - each item's later rows are read in day order from its index and folded there (no sort or
--   hash of the whole business), and only the rows whose figures change are written, found again
--   by their place in the table;
-- - the follow-up renews the versions of the rows it changes itself, so no row trigger runs for
--   them;
-- - the stock table keeps room on each page (0027), so a row rewritten stays on its page and no index
--   is touched (a heap-only update). The rows already stored are laid out again with that room.

create or replace function private.stok_ikuti_semua(p_id_usaha text, p_bahan text[], p_dari date[]) returns integer
language plpgsql security definer set search_path = '' set work_mem = '64MB' set jit = off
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
  ), antre as materialized (
    -- The item's queue since its start, oldest first: entry i holds its day, price, and the
    -- running totals of quantity (sampai) and cost (biaya) up to it.
    select m.id_bahan, m.dari, m.kurang, m.dipakai,
           -- What the queue had given before the start beyond the checkpoint's usage.
           m.kurang - greatest(m.dipakai, 0) as selisih,
           m.dipakai + coalesce((select sum(s.ambil) from public.laporan_stok s
                                 where s.id_usaha = p_id_usaha and s.id_bahan = m.id_bahan
                                   and s.tanggal > m.sejak and s.tanggal < m.dari), 0) as dipakai_dari,
           (select s.stok_akhir from public.laporan_stok s
            where s.id_usaha = p_id_usaha and s.id_bahan = m.id_bahan and s.tanggal < m.dari
            order by s.tanggal desc, s.id
            limit 1) as akhir_sebelum,
           q.hari, q.harga, q.sampai, q.biaya
    from mulai m
    cross join lateral (
      select array_agg(e.hari order by e.i) as hari, array_agg(e.harga order by e.i) as harga,
             array_agg(e.sampai order by e.i) as sampai, array_agg(e.biaya order by e.i) as biaya
      from (select e.hari, e.harga, row_number() over k as i, sum(e.jumlah) over k as sampai,
                   sum(e.jumlah * e.harga) over k as biaya
            from (select 0 as urut, m.sejak as hari, l.i as id, (l.e ->> 'jumlah')::numeric as jumlah,
                         (l.e ->> 'harga')::numeric as harga
                  from jsonb_array_elements(m.lapisan) with ordinality as l (e, i)
                  union all
                  select 1, b.tanggal, b.id, b.jumlah, b.harga
                  from public.bahan_pokok b
                  where b.id_usaha = p_id_usaha and b.id_bahan = m.id_bahan and b.tanggal > m.sejak and b.jumlah > 0) e
            window k as (order by e.urut, e.hari, e.id)) e) q
  ), baris as materialized (
    -- Every later row of each item with its figures now; an item's days are unique, so day order
    -- is the order of 0107.
    select r.letak, r.id_bahan, r.tanggal, r.akhir_bulan, c.berubah, r.dipakai, h.awal, h.beli, h.stok_akhir,
           h.total_harga
    from antre q
    cross join lateral (
      select r.*,
             -- Taken from the queue by the day's end, for its value.
             q.selisih + greatest(r.dipakai - r.ambil, 0) + greatest(r.ambil, 0) as diambil,
             case when r.hari_pertama = q.dari or q.akhir_sebelum is null then r.awal_pertama else q.akhir_sebelum end
               as pangkal
      from (select s.ctid as letak, s.id_bahan, s.tanggal, s.ambil, s.awal as awal_lama, s.beli as beli_lama,
                   s.stok_akhir as akhir_lama, s.total_harga as harga_lama,
                   coalesce(b.jumlah, 0) as beli, b.jumlah as jumlah_hari, b.harga as harga_hari,
                   -- One window for all: the usage summed up to the day's end.
                   q.dipakai_dari + sum(s.ambil) over k as dipakai,
                   sum(coalesce(b.jumlah, 0) - s.ambil) over k as gerak,
                   first_value(s.awal) over k as awal_pertama, first_value(s.tanggal) over k as hari_pertama,
                   -- Months compared without a time zone: the same months either way.
                   date_trunc('month', s.tanggal::timestamp) is distinct from
                     date_trunc('month', (lead(s.tanggal) over k)::timestamp) as akhir_bulan
            from public.laporan_stok s
            left join public.bahan_pokok b on b.id_usaha = p_id_usaha and b.id_bahan = q.id_bahan and b.tanggal = s.tanggal
            where s.id_usaha = p_id_usaha and s.id_bahan = q.id_bahan and s.tanggal >= q.dari
            window k as (order by s.tanggal rows unbounded preceding)) r) r
    cross join lateral (
      -- n: the entries bought before the day; k: the first entry the day's end has not emptied.
      select coalesce(width_bucket(r.tanggal - 1, q.hari), 0) as n,
             coalesce(width_bucket(r.diambil, q.sampai), 0) + 1 as k) x
    cross join lateral (
      select trim_scale(r.pangkal + r.gerak - r.beli + r.ambil) as awal, r.beli, trim_scale(r.pangkal + r.gerak) as stok_akhir,
             trim_scale(greatest(
               case when x.k <= x.n then q.harga[x.k] * (q.sampai[x.k] - r.diambil) + q.biaya[x.n] - q.biaya[x.k] else 0 end
               + case when r.jumlah_hari > 0 and r.harga_hari > 0
                      then r.harga_hari * least(r.jumlah_hari, greatest(coalesce(q.sampai[x.n], 0) + r.jumlah_hari - r.diambil, 0))
                      else 0 end, 0)) as total_harga) h
    cross join lateral (
      select (r.awal_lama, r.beli_lama, r.akhir_lama, r.harga_lama) is distinct from (h.awal, h.beli, h.stok_akhir, h.total_harga)
               as berubah) c
  ), ubah as (
    update public.laporan_stok s
       set awal = h.awal, beli = h.beli, stok_akhir = h.stok_akhir, total_harga = h.total_harga,
           versi = nextval('private.stok_versi_seq')
    from baris h
    where h.berubah and s.ctid = h.letak and s.id_usaha = p_id_usaha
    returning 1
  ), titik as (
    -- The write removed the items' checkpoints from its day on; the last stored day of each month
    -- followed holds one again, so later days still open from a month's rows at most. No other
    -- write of the business is open meanwhile (stok_ikut_kunci).
    -- Taken from the queue after the day.
    select r.id_bahan, r.tanggal, r.dipakai, d.diambil, q.harga, q.sampai,
           coalesce(width_bucket(r.tanggal, q.hari), 0) as n,
           coalesce(width_bucket(d.diambil, q.sampai), 0) + 1 as k
    from baris r
    join antre q on q.id_bahan = r.id_bahan
    cross join lateral (select q.selisih + greatest(r.dipakai, 0) as diambil) d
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
revoke all on function private.stok_ikuti_semua(text, text[], date[]) from public, anon, authenticated;

-- Versions: every other write of a stock row still renews its version here (0112).
drop trigger laporan_stok_versi on public.laporan_stok;
create trigger laporan_stok_versi before insert or update on public.laporan_stok
  for each row when (current_setting('lorenta.stok_ikut', true) is distinct from 'on')
  execute function private.stok_versi_baru();
