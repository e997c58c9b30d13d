-- Opening a stock day from a checkpoint instead of the whole history.
--
-- stok_pembuka folded every earlier usage and purchase of each item: years of daily rows for a
-- day's 150 items. The FIFO state before a day depends only on the item's purchases (oldest
-- first) and its usage summed, so it can be kept per item and day and carried on: the layers
-- left at a checkpoint, with the usage of the days after it taken from them and the purchases of
-- those days added behind. Each stock save keeps one for the items it stored; any write of a
-- purchase or stock row on or before a checkpoint's day removes it, so a checkpoint never
-- answers differently from the full fold.

-- Derived rows the API does not serve (only public is exposed), read with the reader's rights.
create schema derived;
grant usage on schema derived to authenticated;

-- The FIFO state of an item after every purchase and stock row up to and including tanggal:
-- dipakai is the usage summed (not clamped at 0), lapisan the purchases still in stock once
-- greatest(dipakai, 0) was taken, oldest first, kurang the usage they could not meet.
create table derived.stok_fifo_titik (
  id_usaha text not null references public.usaha (id_usaha) on delete cascade,
  id_bahan text not null,
  tanggal date not null,
  dipakai numeric not null,
  lapisan jsonb not null,
  kurang numeric not null,
  primary key (id_usaha, id_bahan, tanggal)
);
alter table derived.stok_fifo_titik enable row level security;
revoke all on table derived.stok_fifo_titik from public;
grant select on table derived.stok_fifo_titik to authenticated;
-- Whoever reads the business's stock rows reads the state folded from them.
create policy stok_fifo_titik_select on derived.stok_fifo_titik for select to authenticated
  using (id_usaha = (select public.my_id_usaha()));

-- The FIFO state before p_tanggal of every item known by then (an earlier stock row or a
-- purchase of a quantity above 0): (id_bahan, dipakai, lapisan, kurang) as in stok_fifo_titik.
-- Starts from the item's latest checkpoint before the day, or from nothing. Usage can only grow
-- the amount taken, except where stored usage is negative; when the sum fell below what the
-- checkpoint had taken, the item is folded from its first purchase.
create function derived.stok_fifo(p_id_usaha text, p_tanggal date)
returns table (id_bahan text, dipakai numeric, lapisan jsonb, kurang numeric)
language sql stable security invoker set search_path = ''
as $$
  with recursive dicatat (id_bahan) as (
    -- Item IDs one index probe each, not one per row: the next ID above the last one.
    select min(s.id_bahan) from public.laporan_stok s
    where s.id_usaha = p_id_usaha and s.tanggal < p_tanggal and s.id_bahan > ''
    union all
    select (select min(s.id_bahan) from public.laporan_stok s
            where s.id_usaha = p_id_usaha and s.tanggal < p_tanggal and s.id_bahan > d.id_bahan)
    from dicatat d where d.id_bahan is not null
  ), dibeli (id_bahan) as (
    select min(b.id_bahan) from public.bahan_pokok b
    where b.id_usaha = p_id_usaha and b.tanggal < p_tanggal and b.jumlah > 0 and b.id_bahan > ''
    union all
    select (select min(b.id_bahan) from public.bahan_pokok b
            where b.id_usaha = p_id_usaha and b.tanggal < p_tanggal and b.jumlah > 0 and b.id_bahan > d.id_bahan)
    from dibeli d where d.id_bahan is not null
  ), bahan as (
    select d.id_bahan from dicatat d where d.id_bahan is not null
    union
    select d.id_bahan from dibeli d where d.id_bahan is not null
  ), titik as materialized (
    -- Materialized, so that sejak reaches the index scans below as a plain value: under row-level
    -- security an expression there would only filter.
    select i.id_bahan, t.tanggal, coalesce(t.tanggal, '-infinity'::date) as sejak, t.dipakai, t.lapisan, t.kurang
    from bahan i
    left join lateral (
      select t.tanggal, t.dipakai, t.lapisan, t.kurang
      from derived.stok_fifo_titik t
      where t.id_usaha = p_id_usaha and t.id_bahan = i.id_bahan and t.tanggal < p_tanggal
      order by t.tanggal desc
      limit 1) t on true
  ), pakai as (
    select t.id_bahan, t.tanggal, t.dipakai, t.lapisan, t.kurang, coalesce(t.dipakai, 0) + coalesce(u.ambil, 0) as total
    from titik t
    left join lateral (
      select sum(s.ambil) as ambil
      from public.laporan_stok s
      where s.id_usaha = p_id_usaha and s.id_bahan = t.id_bahan and s.tanggal > t.sejak and s.tanggal < p_tanggal) u
      on true
  ), mulai as (
    -- ambil: what is still to be taken from the start's layers and the purchases after it.
    select p.id_bahan, p.total,
           case when ok then p.tanggal else '-infinity'::date end as dari,
           case when ok then p.lapisan else '[]'::jsonb end as lapisan,
           case when ok then greatest(p.total, 0) - greatest(p.dipakai, 0) + p.kurang
                else greatest(p.total, 0) end as ambil
    from pakai p
    cross join lateral (select p.tanggal is not null and greatest(p.total, 0) >= greatest(p.dipakai, 0) as ok) c
  ), antre as (
    select m.id_bahan, m.ambil, q.urut, q.tanggal, q.id, q.jumlah, q.harga,
           sum(q.jumlah) over (partition by m.id_bahan order by q.urut, q.tanggal, q.id) as sampai
    from mulai m
    cross join lateral (
      select 0 as urut, null::date as tanggal, l.i as id, (l.e ->> 'jumlah')::numeric as jumlah, l.e -> 'harga' as harga
      from jsonb_array_elements(m.lapisan) with ordinality as l (e, i)
      union all
      select 1, b.tanggal, b.id, b.jumlah, to_jsonb(b.harga)
      from public.bahan_pokok b
      where b.id_usaha = p_id_usaha and b.id_bahan = m.id_bahan and b.tanggal > m.dari and b.tanggal < p_tanggal
        and b.jumlah > 0) q
  ), sisa as (
    -- FIFO leaves of each batch what its running total exceeds the amount taken by, at most its
    -- own quantity.
    select a.id_bahan,
           jsonb_agg(jsonb_build_object('jumlah', least(a.jumlah, a.sampai - a.ambil), 'harga', a.harga)
                     order by a.urut, a.tanggal, a.id) filter (where a.sampai > a.ambil) as lapisan,
           sum(a.jumlah) as antre
    from antre a
    group by a.id_bahan
  )
  select m.id_bahan, m.total, coalesce(s.lapisan, '[]'::jsonb), greatest(m.ambil - coalesce(s.antre, 0), 0)
  from mulai m
  left join sisa s on s.id_bahan = m.id_bahan
$$;
revoke all on function derived.stok_fifo(text, date) from public;
grant execute on function derived.stok_fifo(text, date) to authenticated;

-- Same answers as before (0102); the layers and the deficit now come from derived.stok_fifo.
create or replace function public.stok_pembuka(p_id_usaha text, p_tanggal date)
returns table (id_bahan text, sebelum jsonb, tersimpan jsonb, lapisan jsonb, kurang numeric)
language sql stable security invoker set search_path = ''
as $$
  with fifo as (
    select f.id_bahan, f.lapisan, f.kurang from derived.stok_fifo(p_id_usaha, p_tanggal) f
  ), bahan as (
    select f.id_bahan from fifo f
    union
    select s.id_bahan
    from public.laporan_stok s
    where s.id_usaha = p_id_usaha and s.tanggal = p_tanggal and s.id_bahan <> ''
  )
  select i.id_bahan,
         prev.row,
         today.row,
         coalesce(f.lapisan, '[]'::jsonb),
         coalesce(f.kurang, 0)
  from bahan i
  left join fifo f on f.id_bahan = i.id_bahan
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

-- Writers of purchases and stock rows hold the business's lock shared until they commit (see
-- stok_fifo_lupakan); a checkpoint is written only under it exclusively. So no checkpoint is folded
-- while a write it cannot see is open, and a write that commits after it removes it.
-- Keeps the state after p_tanggal of the items p_bahan (null: every item known by then) and drops
-- their earlier checkpoints of the same month: one a month is enough to start any day quickly.
-- Writes nothing, and answers 0, while another transaction writes the business's rows.
create function derived.stok_fifo_simpan_titik(p_id_usaha text, p_tanggal date, p_bahan text[] default null)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  n integer;
begin
  if not pg_try_advisory_xact_lock(hashtext('stok_fifo_titik'), hashtext(p_id_usaha)) then
    return 0;
  end if;
  insert into derived.stok_fifo_titik as t (id_usaha, id_bahan, tanggal, dipakai, lapisan, kurang)
  select p_id_usaha, f.id_bahan, p_tanggal, f.dipakai, f.lapisan, f.kurang
  from derived.stok_fifo(p_id_usaha, p_tanggal + 1) f
  where p_bahan is null or f.id_bahan = any (p_bahan)
  on conflict (id_usaha, id_bahan, tanggal) do update
    set dipakai = excluded.dipakai, lapisan = excluded.lapisan, kurang = excluded.kurang;
  get diagnostics n = row_count;
  delete from derived.stok_fifo_titik t
  where t.id_usaha = p_id_usaha and (p_bahan is null or t.id_bahan = any (p_bahan))
    and t.tanggal >= date_trunc('month', p_tanggal::timestamp)::date and t.tanggal < p_tanggal;
  return n;
end
$$;
revoke all on function derived.stok_fifo_simpan_titik(text, date, text[]) from public;

-- Checkpoints for the rows a business already has: the end of each month, and the day before its
-- latest day. Answers the number written.
create function derived.stok_fifo_isi(p_id_usaha text) returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_awal date;
  v_akhir date;
  v_hari date;
  n integer := 0;
begin
  select min(x.awal), max(x.akhir) into v_awal, v_akhir
  from (select min(s.tanggal) as awal, max(s.tanggal) as akhir from public.laporan_stok s where s.id_usaha = p_id_usaha
        union all
        select min(b.tanggal), max(b.tanggal) from public.bahan_pokok b where b.id_usaha = p_id_usaha) x;
  if v_akhir is null then
    return 0;
  end if;
  for v_hari in
    select (g + interval '1 month' - interval '1 day')::date
    from generate_series(date_trunc('month', v_awal::timestamp), (v_akhir - 1)::timestamp, interval '1 month') g
    where (g + interval '1 month' - interval '1 day')::date < v_akhir - 1
    union all
    select v_akhir - 1
    order by 1
  loop
    n := n + derived.stok_fifo_simpan_titik(p_id_usaha, v_hari);
  end loop;
  return n;
end
$$;
revoke all on function derived.stok_fifo_isi(text) from public;

-- A write of purchases or stock rows: every checkpoint of an item from the earliest day written.
create function derived.stok_fifo_lupakan() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if tg_op in ('INSERT', 'UPDATE') then
    perform pg_advisory_xact_lock_shared(hashtext('stok_fifo_titik'), hashtext(w.id_usaha)) from (select distinct id_usaha from baru) w;
    delete from derived.stok_fifo_titik t
    using (select r.id_usaha, r.id_bahan, min(r.tanggal) as dari from baru r group by 1, 2) w
    where t.id_usaha = w.id_usaha and t.id_bahan = w.id_bahan and t.tanggal >= w.dari;
  end if;
  if tg_op in ('UPDATE', 'DELETE') then
    perform pg_advisory_xact_lock_shared(hashtext('stok_fifo_titik'), hashtext(w.id_usaha)) from (select distinct id_usaha from lama) w;
    delete from derived.stok_fifo_titik t
    using (select r.id_usaha, r.id_bahan, min(r.tanggal) as dari from lama r group by 1, 2) w
    where t.id_usaha = w.id_usaha and t.id_bahan = w.id_bahan and t.tanggal >= w.dari;
  end if;
  return null;
end
$$;
revoke all on function derived.stok_fifo_lupakan() from public;

create function derived.stok_fifo_kosongkan() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  delete from derived.stok_fifo_titik;
  return null;
end
$$;
revoke all on function derived.stok_fifo_kosongkan() from public;

do $$
declare
  t text;
begin
  foreach t in array array['bahan_pokok', 'laporan_stok'] loop
    execute format('create trigger %I after insert on public.%I referencing new table as baru
                      for each statement execute function derived.stok_fifo_lupakan()', t || '_fifo_insert', t);
    execute format('create trigger %I after update on public.%I referencing old table as lama new table as baru
                      for each statement execute function derived.stok_fifo_lupakan()', t || '_fifo_update', t);
    execute format('create trigger %I after delete on public.%I referencing old table as lama
                      for each statement execute function derived.stok_fifo_lupakan()', t || '_fifo_delete', t);
    execute format('create trigger %I after truncate on public.%I
                      for each statement execute function derived.stok_fifo_kosongkan()', t || '_fifo_truncate', t);
  end loop;
end
$$;

-- The save as before (0102), then a checkpoint of the items it stored.
alter function public.simpan_laporan_stok(text, date, text, jsonb) rename to simpan_laporan_stok_baris;
alter function public.simpan_laporan_stok_baris(text, date, text, jsonb) set schema private;
revoke all on function private.simpan_laporan_stok_baris(text, date, text, jsonb) from public, anon, authenticated;

create function public.simpan_laporan_stok(p_id_usaha text, p_tanggal date, p_kategori text, p_rows jsonb)
returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  n integer;
begin
  n := private.simpan_laporan_stok_baris(p_id_usaha, p_tanggal, p_kategori, p_rows);
  perform derived.stok_fifo_simpan_titik(p_id_usaha, p_tanggal,
                                         array(select e ->> 'id_bahan' from jsonb_array_elements(p_rows) as e));
  return n;
end
$$;
revoke all on function public.simpan_laporan_stok(text, date, text, jsonb) from public, anon;
grant execute on function public.simpan_laporan_stok(text, date, text, jsonb) to authenticated;

select derived.stok_fifo_isi(u.id_usaha) from public.usaha u;
