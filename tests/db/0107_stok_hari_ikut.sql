-- The later stock days of an item follow each write of its history: a stock save, a purchase saved
-- or changed, a deleted stock row or purchase. The worked example by hand, then every later row
-- against a fold written out here from the rules (the stock page's opening and value), over
-- generated months of edits; what a save that changes nothing leaves alone; who may write.
begin;
\ir helpers.psql
select plan(27);

-- The rows a fresh fold gives from p_dari on: each later day opens with the closing of the stored
-- day before it (the day p_dari itself, or the first of an item, keeps its own), buys the day's
-- purchase, keeps its usage, and is valued first-in-first-out from every purchase and every usage
-- stored before it, the day's purchase counting only at a price above 0.
create function pg_temp.lipatan(p_id_usaha text, p_dari date)
returns table (id_bahan text, tanggal date, awal numeric, beli numeric, ambil numeric, stok_akhir numeric,
               total_harga numeric)
language plpgsql as $$
declare
  v_bahan text;
  s record;
  p record;
  v_akhir numeric;
  v_sisa numeric[];
  v_harga numeric[];
  v_perlu numeric;
  v_ambil numeric;
  v_nilai numeric;
  i integer;
begin
  for v_bahan in select distinct l.id_bahan from public.laporan_stok l
                 where l.id_usaha = p_id_usaha and l.tanggal >= p_dari and l.id_bahan <> '' order by 1 loop
    select l.stok_akhir into v_akhir from public.laporan_stok l
    where l.id_usaha = p_id_usaha and l.id_bahan = v_bahan and l.tanggal < p_dari order by l.tanggal desc limit 1;
    for s in select l.* from public.laporan_stok l
             where l.id_usaha = p_id_usaha and l.id_bahan = v_bahan and l.tanggal >= p_dari order by l.tanggal loop
      id_bahan := v_bahan;
      tanggal := s.tanggal;
      ambil := s.ambil;
      awal := case when s.tanggal = p_dari or v_akhir is null then s.awal else v_akhir end;
      beli := coalesce((select b.jumlah from public.bahan_pokok b where b.id_usaha = p_id_usaha
                        and b.id_bahan = v_bahan and b.tanggal = s.tanggal), 0);
      stok_akhir := awal + beli - ambil;
      v_akhir := stok_akhir;
      -- The layers before the day, once all earlier usage is taken from the oldest.
      v_perlu := greatest(coalesce((select sum(l.ambil) from public.laporan_stok l where l.id_usaha = p_id_usaha
                                    and l.id_bahan = v_bahan and l.tanggal < s.tanggal), 0), 0);
      v_sisa := '{}';
      v_harga := '{}';
      for p in select b.jumlah, b.harga from public.bahan_pokok b
               where b.id_usaha = p_id_usaha and b.id_bahan = v_bahan and b.tanggal < s.tanggal and b.jumlah > 0
               order by b.tanggal, b.id loop
        v_ambil := least(v_perlu, p.jumlah);
        v_perlu := v_perlu - v_ambil;
        if p.jumlah - v_ambil > 0 then
          v_sisa := v_sisa || (p.jumlah - v_ambil);
          v_harga := v_harga || p.harga::numeric;
        end if;
      end loop;
      for p in select b.jumlah, b.harga from public.bahan_pokok b
               where b.id_usaha = p_id_usaha and b.id_bahan = v_bahan and b.tanggal = s.tanggal
                 and b.jumlah > 0 and b.harga > 0 loop
        v_sisa := v_sisa || p.jumlah;
        v_harga := v_harga || p.harga::numeric;
      end loop;
      -- The usage the layers could not meet, then the day's own.
      v_perlu := v_perlu + greatest(s.ambil, 0);
      v_nilai := 0;
      for i in 1 .. coalesce(array_length(v_sisa, 1), 0) loop
        v_ambil := least(v_perlu, v_sisa[i]);
        v_perlu := v_perlu - v_ambil;
        v_nilai := v_nilai + (v_sisa[i] - v_ambil) * v_harga[i];
      end loop;
      total_harga := greatest(v_nilai, 0);
      return next;
    end loop;
  end loop;
end
$$;

create function pg_temp.tersimpan(p_id_usaha text, p_dari date)
returns table (id_bahan text, tanggal date, awal numeric, beli numeric, ambil numeric, stok_akhir numeric,
               total_harga numeric)
language sql as $$
  select l.id_bahan, l.tanggal, l.awal, l.beli, l.ambil, l.stok_akhir, l.total_harga from public.laporan_stok l
  where l.id_usaha = p_id_usaha and l.tanggal >= p_dari and l.id_bahan <> '' order by 1, 2
$$;

create function pg_temp.simpan(p_tanggal date, p_kategori text, p_rows jsonb) returns text
language sql as $$
  select pg_temp.run_as('admin_a', format('select public.simpan_laporan_stok(%L, %L, %L, %L)',
                                          'USH-AAA-AAA-001', p_tanggal, p_kategori, p_rows))
$$;

-- The worked example, 2 to 5 March: Tomat bought 10 at 12.000 on the 1st, 5 at 13.000 on the 3rd,
-- 6 at 12.500 on the 4th; used 4, 3, 9 and 1, each day saved in turn as the page saves it.
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga) values
  ('USH-AAA-AAA-001', '2025-03-01', 'Sayur', 'TOM', 'Tomat', 10, 'kg', 12000),
  ('USH-AAA-AAA-001', '2025-03-03', 'Sayur', 'TOM', 'Tomat', 5, 'kg', 13000),
  ('USH-AAA-AAA-001', '2025-03-04', 'Sayur', 'TOM', 'Tomat', 6, 'kg', 12500);
select pg_temp.simpan('2025-03-02', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":10,"beli":0,"ambil":4,"total_harga":72000}]'),
       pg_temp.simpan('2025-03-03', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":6,"beli":5,"ambil":3,"total_harga":101000}]'),
       pg_temp.simpan('2025-03-04', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":8,"beli":6,"ambil":9,"total_harga":62500}]'),
       pg_temp.simpan('2025-03-05', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":5,"beli":0,"ambil":1,"total_harga":50000}]');
select results_eq($$select tanggal, awal, beli, ambil, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-01')$$,
  $$values ('2025-03-02'::date, 10::numeric, 0::numeric, 4::numeric, 6::numeric, 72000::numeric),
           ('2025-03-03', 6, 5, 3, 8, 101000), ('2025-03-04', 8, 6, 9, 5, 62500), ('2025-03-05', 5, 0, 1, 4, 50000)$$,
  'days saved in turn are stored as the page saved them');

-- The 2nd saved again with usage 2: the 3rd opens with 8, holds 10 worth 125.000; the 4th and 5th
-- follow.
select pg_temp.simpan('2025-03-02', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":10,"beli":0,"ambil":2,"total_harga":96000}]');
select results_eq($$select tanggal, awal, beli, ambil, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-01')$$,
  $$values ('2025-03-02'::date, 10::numeric, 0::numeric, 2::numeric, 8::numeric, 96000::numeric),
           ('2025-03-03', 8, 5, 3, 10, 125000), ('2025-03-04', 10, 6, 9, 7, 88000), ('2025-03-05', 7, 0, 1, 6, 75000)$$,
  'an earlier day saved again carries its closing and value through every later day, usage kept');
select results_eq($$select p.tersimpan ->> 'awal', p.sebelum ->> 'stok_akhir' from public.stok_pembuka('USH-AAA-AAA-001', '2025-03-06') p$$,
  $$values (null::text, '6'::text)$$, 'the next day opens from the followed closing');

-- A purchase changed on the 3rd (7 instead of 5) reaches the 3rd's own row and the days after it.
update public.bahan_pokok set jumlah = 7, total = 7 * 13000 where id_bahan = 'TOM' and tanggal = '2025-03-03';
select results_eq($$select tanggal, awal, beli, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-03')$$,
  $$values ('2025-03-03'::date, 8::numeric, 7::numeric, 12::numeric, 151000::numeric),
           ('2025-03-04', 12, 6, 9, 114000), ('2025-03-05', 9, 0, 8, 101000)$$,
  'a changed purchase: the day buys the new quantity, the later days open and value from it');
-- The 4th's row deleted (as the report deletes): the 5th opens from the 3rd and no longer uses the 4th's 9.
select is(pg_temp.outcome('admin_a', $$delete from public.laporan_stok where id_bahan = 'TOM' and tanggal = '2025-03-04'$$),
          'rows=1', 'the report''s deletion of a day');
delete from public.laporan_stok where id_bahan = 'TOM' and tanggal = '2025-03-04';
select results_eq($$select tanggal, awal, beli, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-03')$$,
  $$values ('2025-03-03'::date, 8::numeric, 7::numeric, 12::numeric, 151000::numeric), ('2025-03-05', 12, 0, 11, 214000)$$,
  'a deleted day: the next one opens from the day before it, valued without its usage');
-- A purchase on the 5th through the purchase page's upsert, then deleted again.
select pg_temp.run_as('admin_a', $$insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan,
  jumlah, satuan, harga, total) values ('USH-AAA-AAA-001', '2025-03-05', 'Sayur', 'TOM', 'Tomat', 2, 'kg', 15000, 30000)
  on conflict (id_usaha, tanggal, id_bahan) do update set jumlah = excluded.jumlah returning 'ok'$$);
select results_eq($$select beli, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-05')$$,
  $$values (2::numeric, 13::numeric, 244000::numeric)$$, 'a purchase saved for a stored day');
delete from public.bahan_pokok where id_bahan = 'TOM' and tanggal = '2025-03-05';
select results_eq($$select beli, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-05')$$,
  $$values (0::numeric, 11::numeric, 214000::numeric)$$, 'and deleted again');
select results_eq($$select * from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-02')$$,
                  $$select * from pg_temp.lipatan('USH-AAA-AAA-001', '2025-03-02')$$,
                  'the worked example after all its writes is what the fold gives');

-- A save of the same values rewrites no row; the unchanged item of a save is not carried, the
-- changed one is.
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga) values
  ('USH-AAA-AAA-001', '2025-03-01', 'Sayur', 'KOL', 'Kol', 8, 'kg', 7000);
select pg_temp.simpan('2025-03-02', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":10,"beli":0,"ambil":2,"total_harga":96000},
                                              {"id_bahan":"KOL","nama_bahan":"Kol","satuan":"kg","awal":8,"beli":0,"ambil":1,"total_harga":49000}]'),
       pg_temp.simpan('2025-03-03', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":8,"beli":7,"ambil":3,"total_harga":151000},
                                              {"id_bahan":"KOL","nama_bahan":"Kol","satuan":"kg","awal":7,"beli":0,"ambil":1,"total_harga":42000}]');
create temp table letak as select id, ctid::text as letak from public.laporan_stok where id_usaha = 'USH-AAA-AAA-001';
select pg_temp.simpan('2025-03-02', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":10,"beli":0,"ambil":2,"total_harga":96000},
                                              {"id_bahan":"KOL","nama_bahan":"Kol","satuan":"kg","awal":8,"beli":0,"ambil":1,"total_harga":49000}]');
select is((select count(*) from public.laporan_stok l join letak t on t.id = l.id where l.ctid::text <> t.letak), 0::bigint,
          'a day saved again as stored rewrites no row');
select pg_temp.simpan('2025-03-02', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":10,"beli":0,"ambil":2,"total_harga":96000},
                                              {"id_bahan":"KOL","nama_bahan":"Kol","satuan":"kg","awal":8,"beli":0,"ambil":3,"total_harga":35000}]');
select results_eq($$select l.id_bahan, l.tanggal from public.laporan_stok l join letak t on t.id = l.id
                    where l.ctid::text <> t.letak order by 1, 2$$,
  $$values ('KOL'::text, '2025-03-02'::date), ('KOL', '2025-03-03')$$,
  'only the changed item''s day and its later day are rewritten');
select results_eq($$select stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-03') where id_bahan = 'KOL'$$,
  $$values (4::numeric, 28000::numeric)$$, 'the changed item''s later day follows');

-- A value sent wrong is stored as the fold values it; the usage and opening sent are kept.
select pg_temp.simpan('2025-03-03', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":8,"beli":7,"ambil":3,"total_harga":151000},
                                              {"id_bahan":"KOL","nama_bahan":"Kol","satuan":"kg","awal":50,"beli":9,"ambil":1,"total_harga":1}]');
select results_eq($$select awal, beli, ambil, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-03') where id_bahan = 'KOL'$$,
  $$values (50::numeric, 0::numeric, 1::numeric, 49::numeric, 28000::numeric)$$,
  'the saved day keeps its opening and usage; its purchase and value come from the stored history');

-- Checkpoints hold usage and purchases: a save that changes a day's opening alone leaves the later
-- ones standing, and the rows after them still follow.
select derived.stok_fifo_simpan_titik('USH-AAA-AAA-001', '2025-03-05');
select pg_temp.simpan('2025-03-03', 'Sayur', '[{"id_bahan":"TOM","nama_bahan":"Tomat","satuan":"kg","awal":9,"beli":7,"ambil":3,"total_harga":151000},
                                              {"id_bahan":"KOL","nama_bahan":"Kol","satuan":"kg","awal":50,"beli":0,"ambil":1,"total_harga":28000}]');
select is((select count(*) from derived.stok_fifo_titik where id_usaha = 'USH-AAA-AAA-001' and tanggal = '2025-03-05'),
          2::bigint, 'a changed opening leaves the later checkpoints');
select results_eq($$select * from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-03-03')$$,
                  $$select * from pg_temp.lipatan('USH-AAA-AAA-001', '2025-03-03')$$,
                  'and the later rows follow the new opening');

-- Generated months of business B: three items, decimals, purchases of 0, at price 0 and out of
-- stock, a negative usage, days without rows; then edits of every kind, each followed by the fold
-- from its day. Checkpoints lie here and there, as daily saves leave them.
select setseed(0.111);
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)
select 'USH-BBB-BBB-002', '2025-05-01'::date + d, 'Sayur', 'B' || i, 'Bahan ' || i,
       case when random() < 0.1 then 0 else round((random() * 8)::numeric, 1) end, 'kg',
       case when random() < 0.1 then 0 else 1000 + floor(random() * 9000) end
from generate_series(0, 89) d cross join generate_series(1, 3) i
where random() < 0.4;
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli, ambil,
                                 stok_akhir, total_harga)
select 'USH-BBB-BBB-002', '2025-05-01'::date + d, 'B' || i, 'Sayur', 'Bahan ' || i, 'kg', 0, 0, a.ambil, 0, 0
from generate_series(0, 89) d cross join generate_series(1, 3) i
cross join lateral (select case when d = 30 and i = 2 then -1 else round((random() * 3)::numeric, 2) end as ambil) a
where random() < 0.75;
select results_eq($$select * from pg_temp.tersimpan('USH-BBB-BBB-002', '2025-05-01')$$,
                  $$select * from pg_temp.lipatan('USH-BBB-BBB-002', '2025-05-01')$$,
                  'rows stored in one statement follow each other');
select count(derived.stok_fifo_simpan_titik('USH-BBB-BBB-002', '2025-05-01'::date + d, array['B' || i]))
from generate_series(0, 89, 9) d cross join generate_series(1, 3) i;

create temp table suntingan (no int, hari date, sql_ text);
insert into suntingan values
  (1, '2025-06-10', $$update public.laporan_stok set ambil = ambil + 2.5 where id_usaha = 'USH-BBB-BBB-002' and tanggal = '2025-06-10'$$),
  (2, '2025-05-03', $$update public.bahan_pokok set jumlah = jumlah + 4 where id_usaha = 'USH-BBB-BBB-002' and tanggal = '2025-05-03'$$),
  (3, '2025-05-20', $$delete from public.laporan_stok where id_usaha = 'USH-BBB-BBB-002' and tanggal between '2025-05-20' and '2025-05-24'$$),
  (4, '2025-07-01', $$insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)
                      values ('USH-BBB-BBB-002', '2025-07-01', 'Sayur', 'B1', 'Bahan 1', 40, 'kg', 20000)
                      on conflict (id_usaha, tanggal, id_bahan) do update set jumlah = excluded.jumlah, harga = excluded.harga$$),
  (5, '2025-05-01', $$update public.laporan_stok set awal = 7 where id_usaha = 'USH-BBB-BBB-002' and tanggal = '2025-05-01'$$),
  (6, '2025-05-12', $$delete from public.bahan_pokok where id_usaha = 'USH-BBB-BBB-002' and tanggal = '2025-05-12'$$),
  (7, '2025-06-02', $$update public.bahan_pokok set harga = 0 where id_usaha = 'USH-BBB-BBB-002' and tanggal = '2025-06-02'$$);
create temp table hasil (no int, sama boolean);
do $$
declare
  e record;
begin
  for e in select * from suntingan order by no loop
    execute e.sql_;
    insert into hasil
    select e.no, not exists (select * from pg_temp.tersimpan('USH-BBB-BBB-002', e.hari)
                             except select * from pg_temp.lipatan('USH-BBB-BBB-002', e.hari))
                 and not exists (select * from pg_temp.lipatan('USH-BBB-BBB-002', e.hari)
                                 except select * from pg_temp.tersimpan('USH-BBB-BBB-002', e.hari));
  end loop;
end
$$;
select results_eq($$select no, sama from hasil order by no$$,
  $$values (1, true), (2, true), (3, true), (4, true), (5, true), (6, true), (7, true)$$,
  'after each edit every later row of business B is what the fold gives');
select is((select count(*) from public.laporan_stok where id_usaha = 'USH-BBB-BBB-002' and total_harga > 0) > 30,
          true, 'the generated months hold stock of value');

-- The checkpoints the follow-ups left (a month's last stored day) are the fold of their day
-- without any checkpoint.
create temp table titik_kini as
  select id_bahan, tanggal, dipakai, lapisan, kurang from derived.stok_fifo_titik where id_usaha = 'USH-BBB-BBB-002';
select cmp_ok((select count(*) from titik_kini), '>', 6::bigint, 'the follow-ups left checkpoints');
savepoint tanpa_titik;
delete from derived.stok_fifo_titik;
select results_eq($$select * from titik_kini order by 1, 2$$,
  $$select t.id_bahan, t.tanggal, f.dipakai, f.lapisan, f.kurang from titik_kini t
    cross join lateral derived.stok_fifo('USH-BBB-BBB-002', t.tanggal + 1) f where f.id_bahan = t.id_bahan order by 1, 2$$,
  'every checkpoint is the fold of its day');
rollback to savepoint tanpa_titik;

-- A category deleted with its rows: another category's row of the same item follows.
insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga) values
  ('USH-AAA-AAA-001', '2025-04-01', 'Bumbu', 'MRC', 'Merica', 4, 'kg', 9000),
  ('USH-AAA-AAA-001', '2025-04-02', 'Rempah', 'MRC', 'Merica', 4, 'kg', 11000);
select pg_temp.simpan('2025-04-01', 'Bumbu', '[{"id_bahan":"MRC","nama_bahan":"Merica","satuan":"kg","awal":0,"beli":4,"ambil":1,"total_harga":27000}]'),
       pg_temp.simpan('2025-04-03', 'Rempah', '[{"id_bahan":"MRC","nama_bahan":"Merica","satuan":"kg","awal":7,"beli":0,"ambil":5,"total_harga":22000}]');
select results_eq($$select awal, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-04-03')$$,
  $$values (7::numeric, 2::numeric, 22000::numeric)$$, 'a day saved with another opening keeps it, valued from the purchases');
select is(pg_temp.run_as('admin_a', $$select public.delete_jenis_bahan_pokok('USH-AAA-AAA-001', 'Bumbu')$$), '1',
          'the category''s purchase is deleted');
select results_eq($$select awal, stok_akhir, total_harga from pg_temp.tersimpan('USH-AAA-AAA-001', '2025-04-01')$$,
  $$values (7::numeric, 2::numeric, 0::numeric)$$,
  'the other category''s day keeps its opening (the first day left), valued without the deleted purchase');

-- Only the business's admin writes; the follow-up reaches no other business's rows.
select is(pg_temp.outcome('staff_a', $$update public.laporan_stok set ambil = 0 where id_usaha = 'USH-AAA-AAA-001'$$),
          'rows=0', 'staff change no stock row');
select is(pg_temp.outcome('admin_b', $$update public.bahan_pokok set jumlah = 0 where id_usaha = 'USH-AAA-AAA-001'$$),
          'rows=0', 'another business''s admin changes no purchase');
select is((select count(*) from public.laporan_stok where id_usaha = 'USH-BBB-BBB-002'
           and (awal, stok_akhir) is distinct from (awal, awal + beli - ambil)), 0::bigint,
          'every stored closing is its opening, purchase and usage');
select is(pg_temp.outcome('admin_a', $$select private.stok_ikuti('USH-BBB-BBB-002', '{B1}', '{2025-05-01}')$$),
          'error:42501', 'the follow-up is the backend''s own');

select * from finish();
rollback;
