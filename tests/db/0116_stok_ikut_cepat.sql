-- The later days' follow-up, rewritten for speed, stores exactly what the follow-up before it
-- stored: over a generated history (several items, purchases on some days, at price 0 and of 0,
-- usage with decimals and once negative, days without rows, checkpoints here and there) each edit
-- is made once with the earlier follow-up and once with this one, and every stock row and
-- checkpoint of the business must come out the same. Versions move exactly on the rows that changed.
begin;
\ir helpers.psql
select plan(5);

-- The earlier follow-up, word for word (migration 0107), as the oracle.
create function pg_temp.pakai_lama() returns void
language plpgsql as $oracle$
begin
  execute $lama$
create or replace function private.stok_ikuti_semua(p_id_usaha text, p_bahan text[], p_dari date[]) returns integer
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
  $lama$;
end
$oracle$;

-- Everything the follow-up stores for business B: its stock rows and its checkpoints.
create function pg_temp.keadaan() returns jsonb
language sql as $$
  select jsonb_build_object(
    'baris', (select jsonb_agg(jsonb_build_array(l.id_bahan, l.tanggal, l.awal, l.beli, l.ambil, l.stok_akhir,
                                                 l.total_harga) order by l.id_bahan, l.tanggal)
              from public.laporan_stok l where l.id_usaha = 'USH-BBB-BBB-002'),
    'titik', (select jsonb_agg(jsonb_build_array(t.id_bahan, t.tanggal, t.dipakai, t.lapisan, t.kurang)
                               order by t.id_bahan, t.tanggal)
              from derived.stok_fifo_titik t where t.id_usaha = 'USH-BBB-BBB-002'))
$$;

-- What p_sql leaves behind with the earlier follow-up (p_lama) or this one; undone afterwards.
create function pg_temp.hasil(p_sql text, p_lama boolean) returns jsonb
language plpgsql as $$
begin
  begin
    if p_lama then
      perform pg_temp.pakai_lama();
    end if;
    execute p_sql;
    raise exception using errcode = 'LT002', message = pg_temp.keadaan()::text;
  exception
    when sqlstate 'LT002' then return sqlerrm::jsonb;
  end;
end
$$;

-- Four items over 150 days: a purchase on about a third of the days (some of 0, some at price 0),
-- a stock row on most days with usage to two decimals, one negative usage.
select setseed(0.4242);
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)
select 'USH-BBB-BBB-002', '2025-01-01'::date + d, 'Sayur', 'C' || i, 'Bahan ' || i,
       case when random() < 0.08 then 0 else round((random() * 12)::numeric, 2) end, 'kg',
       case when random() < 0.08 then 0 else 500 + floor(random() * 9500) end
from generate_series(0, 149) d cross join generate_series(1, 4) i
where random() < 0.35;
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil,
                                 stok_akhir, total_harga)
select 'USH-BBB-BBB-002', '2025-01-01'::date + d, 'C' || i, 'Sayur', 'Bahan ' || i, 'kg',
       case when d = 0 then 3 else 0 end, 0, a.ambil, 0, 0
from generate_series(0, 149) d cross join generate_series(1, 4) i
cross join lateral (select case when d = 70 and i = 3 then -1.5 else round((random() * 4)::numeric, 2) end as ambil) a
where random() < 0.8;
-- Checkpoints as daily saves leave them, on some days of some items.
select count(derived.stok_fifo_simpan_titik('USH-BBB-BBB-002', '2025-01-01'::date + d, array['C' || i]))
from generate_series(3, 149, 11) d cross join generate_series(1, 4) i where (d + i) % 3 <> 0;

create temp table suntingan (no int, sql_ text);
insert into suntingan values
  (1, $$update public.laporan_stok set ambil = ambil + 1 where id_usaha = 'USH-BBB-BBB-002' and tanggal = '2025-01-01'$$),
  (2, $$update public.laporan_stok set ambil = ambil + 0.25 where id_usaha = 'USH-BBB-BBB-002' and id_bahan = 'C2'
        and tanggal = '2025-02-14'$$),
  (3, $$update public.bahan_pokok set jumlah = jumlah + 3.5 where id_usaha = 'USH-BBB-BBB-002' and tanggal between '2025-01-05' and '2025-01-20'$$),
  (4, $$delete from public.laporan_stok where id_usaha = 'USH-BBB-BBB-002' and tanggal between '2025-03-01' and '2025-03-04'$$),
  (5, $$insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)
        values ('USH-BBB-BBB-002', '2025-02-02', 'Sayur', 'C4', 'Bahan 4', 60, 'kg', 7000)
        on conflict (id_usaha, tanggal, id_bahan) do update set jumlah = excluded.jumlah, harga = excluded.harga$$),
  (6, $$update public.bahan_pokok set harga = 0 where id_usaha = 'USH-BBB-BBB-002' and tanggal between '2025-04-01' and '2025-04-10'$$),
  (7, $$delete from public.bahan_pokok where id_usaha = 'USH-BBB-BBB-002' and id_bahan = 'C1' and tanggal < '2025-02-01'$$),
  (8, $$update public.laporan_stok set awal = 9 where id_usaha = 'USH-BBB-BBB-002' and tanggal = '2025-01-01'$$),
  (9, $$update public.laporan_stok set ambil = ambil * 2 where id_usaha = 'USH-BBB-BBB-002' and tanggal > '2025-03-20'
        and tanggal < '2025-03-25'$$),
  (10, $$select pg_temp.run_as('admin_b', $q$select public.simpan_laporan_stok('USH-BBB-BBB-002', '2025-01-02', null,
         (select jsonb_agg(jsonb_build_object('id_bahan', l.id_bahan, 'nama_bahan', l.nama_bahan, 'satuan', l.satuan,
                                              'awal', l.awal, 'beli', l.beli, 'ambil', l.ambil + 0.5, 'total_harga', 0,
                                              'versi', l.versi))
          from public.laporan_stok l where l.id_usaha = 'USH-BBB-BBB-002' and l.tanggal = '2025-01-02'),
         gen_random_uuid())$q$)$$);

-- Each edit with both follow-ups, then kept (with this one) for the next.
create temp table banding (no int, sama boolean, berubah int, versi_tepat boolean);
do $$
declare
  e record;
  v_lama jsonb;
  v_baru jsonb;
begin
  for e in select * from suntingan order by no loop
    v_lama := pg_temp.hasil(e.sql_, true);
    v_baru := pg_temp.hasil(e.sql_, false);
    create temp table sebelum on commit drop as
      select id, versi, (awal, beli, ambil, stok_akhir, total_harga)::text as angka
      from public.laporan_stok where id_usaha = 'USH-BBB-BBB-002';
    execute e.sql_;
    insert into banding
    select e.no, v_lama = v_baru and v_baru = pg_temp.keadaan(),
           count(*) filter (where b.angka <> l.angka),
           bool_and((b.versi <> l.versi) = (b.angka <> l.angka))
    from sebelum b
    join (select id, versi, (awal, beli, ambil, stok_akhir, total_harga)::text as angka from public.laporan_stok) l
      on l.id = b.id;
    drop table sebelum;
  end loop;
end
$$;

select results_eq($$select no, sama from banding order by no$$,
  $$select no, true from suntingan order by no$$,
  'after every edit each stock row and checkpoint is what the earlier follow-up stored');
select is((select min(berubah) > 0 from banding where no in (1, 3, 5, 8, 10)), true,
          'the edits moved later rows');
select is((select bool_and(versi_tepat) from banding), true,
          'a row''s version is renewed exactly when its figures change');
select cmp_ok((select count(*) from derived.stok_fifo_titik where id_usaha = 'USH-BBB-BBB-002'), '>', 8::bigint,
              'the history holds checkpoints');
select is((select count(*) from public.laporan_stok where id_usaha = 'USH-BBB-BBB-002' and total_harga > 0) > 100,
          true, 'the generated history holds stock of value');

select * from finish();
rollback;
