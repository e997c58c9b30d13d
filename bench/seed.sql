-- Years of daily use of two businesses of the same size, for the benchmarks.
-- psql -v days=1825 -f bench/seed.sql   (deterministic: a fixed random seed)
-- Every user's password is "bench-password".
\set ON_ERROR_STOP on
\if :{?days}
\else
  \set days 1825
\endif

begin;
select setseed(0.4242) as seeded \gset

create temporary table bench_usaha (n int, id_usaha text, nama text, lokasi text) on commit drop;
insert into bench_usaha values
  (1, 'USH-BEN-MAL-001', 'Bench Satu', 'Malang'),
  (2, 'USH-BEN-SUR-002', 'Bench Dua', 'Surabaya');
insert into public.usaha (id_usaha, nama_usaha, lokasi, updated_at, kunci_admin_hash)
  select id_usaha, nama, lokasi, localtimestamp(0), encode(sha256(convert_to('bench-kunci', 'UTF8')), 'hex')
  from bench_usaha;

-- Ten users each: the admin first (the sign-up trigger makes their profiles from the metadata).
insert into auth.users (id, aud, role, email, encrypted_password, email_confirmed_at,
                        raw_app_meta_data, raw_user_meta_data)
select extensions.gen_random_uuid(), 'authenticated', 'authenticated',
       format('user%s@usaha%s.bench', i, u.n),
       extensions.crypt('bench-password', extensions.gen_salt('bf', 4)), now(),
       '{"provider":"email","providers":["email"]}',
       jsonb_build_object('nama', format('Pengguna %s-%s', u.n, i),
                          'role', case when i = 1 then 'admin_usaha' else 'staff' end,
                          'id_usaha', u.id_usaha, 'kunci_admin', 'bench-kunci')
from bench_usaha u cross join generate_series(1, 10) i
order by u.n, i;
update public.profiles p set skor_mato = 1 + (abs(hashtext(p.id::text)) % 12),
                             jabatan = case when p.role = 'admin_usaha' then 'Pemilik' else 'Karyawan' end
where p.id_usaha in (select id_usaha from bench_usaha);

create temporary table bench_days on commit drop as
  select d::date as tanggal
  from generate_series(current_date - (:days - 1), current_date, interval '1 day') d;

-- About eight sales and expense groups a day.
insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, sub_kategori,
                                     custom_label, jumlah, keterangan, created_at)
select u.id_usaha, d.tanggal, g.jenis, g.kategori, g.sub, null,
       case when g.jenis = 'penjualan' then 1 else -1 end * (50000 + floor(random() * 2000000))::bigint,
       case when extract(dow from d.tanggal) = 0 then 'Minggu ramai' end,
       d.tanggal + time '21:00'
from bench_usaha u cross join bench_days d cross join (values
  ('penjualan', 'Cash', null), ('penjualan', 'Debit', null), ('penjualan', 'E-Wallet', 'Gopay'),
  ('penjualan', 'E-Wallet', 'OVO'), ('penjualan', 'Pesanan Online', 'GoFood'),
  ('penjualan', 'Pesanan Online', 'GrabFood'), ('beban_usaha', 'Makan Siang Karyawan', null),
  ('beban_usaha', 'Listrik, Telepon & PAM', null)) as g(jenis, kategori, sub);

-- 150 ingredient items in four categories; about forty bought a day.
create temporary table bench_items on commit drop as
  select i, (array['Sayur', 'Daging', 'Bumbu', 'Minuman'])[1 + (i - 1) % 4] as jenis,
         format('%s-%s', (array['SAY', 'DAG', 'BUM', 'MIN'])[1 + (i - 1) % 4], lpad(i::text, 3, '0')) as id_bahan,
         format('Bahan %s', i) as nama_bahan,
         (array['kg', 'pcs', 'liter'])[1 + i % 3] as satuan,
         (2000 + (i * 1373) % 98000)::bigint as harga
  from generate_series(1, 150) i;

insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total)
select u.id_usaha, d.tanggal, it.jenis, it.id_bahan, it.nama_bahan, q.jumlah, it.satuan, it.harga,
       q.jumlah * it.harga
from bench_usaha u cross join bench_days d cross join bench_items it
cross join lateral (select round((1 + random() * 9)::numeric, 1) as jumlah) q
where (abs(hashtext(u.n || ':' || d.tanggal || ':' || it.i)) % 150) < 40;

-- One stock row per item and day, used a little less than is bought on average. Each row's
-- opening (after the item's first), purchase, closing and value follow from the days before it
-- as the database carries them on.
insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan,
                                 awal, beli, ambil, stok_akhir, total_harga)
select u.id_usaha, d.tanggal, it.id_bahan, it.jenis, it.nama_bahan, it.satuan,
       s.awal, 0, s.ambil, s.awal - s.ambil, 0
from bench_usaha u cross join bench_days d cross join bench_items it
cross join lateral (select round((random() * 20)::numeric, 1) as awal,
                           round((random() * 2.5)::numeric, 1) as ambil) s;

-- Net profit per day, from the day's recaps and fixed costs.
insert into public.laba_bersih (id_usaha, tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha,
                                sewa_penyusutan, servis_kantor, nilai_biaya_lain, biaya_lain,
                                total_laba_bersih, updated_at)
select u.id_usaha, d.tanggal, coalesce(o.total_omzet, 0), coalesce(b.total, 0),
       coalesce(o.total_omzet, 0) - coalesce(b.total, 0), abs(coalesce(e.total_beban_usaha, 0)),
       150000, 50000, 0, '',
       coalesce(o.total_omzet, 0) - coalesce(b.total, 0) - abs(coalesce(e.total_beban_usaha, 0)) - 200000,
       d.tanggal + time '22:00'
from bench_usaha u cross join bench_days d
left join public.rekap_omzet_harian o on o.id_usaha = u.id_usaha and o.tanggal = d.tanggal
left join public.rekap_bahan_pokok b on b.id_usaha = u.id_usaha and b.tanggal = d.tanggal
left join public.rekap_beban_usaha_harian e on e.id_usaha = u.id_usaha and e.tanggal = d.tanggal;

-- One income-per-mato row a month.
insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir, total_laba_bersih, bagian_karyawan,
                                    bagian_direksi, total_mato, income_per_mato, created_at)
select m.id_usaha, m.awal, m.akhir, m.total, round(m.total * 0.3), m.total - round(m.total * 0.3), t.mato,
       case when t.mato > 0 then round(m.total * 0.3 / t.mato) else 0 end, m.akhir + time '23:00'
from (select l.id_usaha, date_trunc('month', l.tanggal)::date as awal,
             max(l.tanggal) as akhir, round(sum(l.total_laba_bersih))::bigint as total
      from public.laba_bersih l where l.id_usaha in (select id_usaha from bench_usaha)
      group by 1, 2) m
join (select id_usaha, sum(skor_mato) as mato from public.profiles group by 1) t using (id_usaha);

-- A few activity-log rows a day.
insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas, halaman, detail, waktu)
select p.id, p.nama, p.role, p.id_usaha, a.aktivitas, a.halaman, a.detail, d.tanggal + a.jam
from bench_days d
join public.profiles p on p.role = 'admin_usaha' and p.id_usaha in (select id_usaha from bench_usaha)
cross join (values ('Login', 'Login', 'Login berhasil', time '08:00'),
                   ('Logout', 'Dashboard', 'Logout', time '22:30')) as a(aktivitas, halaman, detail, jam);

commit;
-- The stock checkpoints that a daily save leaves behind, as the days above were never saved.
select derived.stok_fifo_isi(id_usaha) from public.usaha where id_usaha like 'USH-BEN-%';
analyze;
