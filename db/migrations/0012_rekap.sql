-- Read-only daily recaps, one row per business and day. They run with the reader's rights
-- (security_invoker), so the tables' row-level security decides what each reader sees.
-- Kinds of transaction are compared lower-cased, as the transaction report reads them.

create view public.rekap_omzet_harian with (security_invoker = true) as
  select t.tanggal, t.id_usaha, sum(t.jumlah)::bigint as total_omzet
  from public.transaksi_harian t
  where lower(t.jenis_transaksi) = 'penjualan'
  group by t.id_usaha, t.tanggal;

-- Operating expenses are stored negative and summed as stored.
create view public.rekap_beban_usaha_harian with (security_invoker = true) as
  select t.tanggal, t.id_usaha, sum(t.jumlah)::bigint as total_beban_usaha
  from public.transaksi_harian t
  where lower(t.jenis_transaksi) = 'beban_usaha'
  group by t.id_usaha, t.tanggal;

-- The day's cost of goods: its purchases.
create view public.rekap_bahan_pokok with (security_invoker = true) as
  select b.tanggal, b.id_usaha, sum(b.total) as total
  from public.bahan_pokok b
  group by b.id_usaha, b.tanggal;

create view public.rekap_laba_bersih with (security_invoker = true) as
  select l.tanggal, l.id_usaha, sum(l.total_laba_bersih) as total_laba_bersih
  from public.laba_bersih l
  group by l.id_usaha, l.tanggal;

-- The net-profit report's rows under the names it reads.
create view public.laba_bersih_harian_v with (security_invoker = true) as
  select l.id_usaha,
         l.tanggal as periode,
         l.penjualan,
         l.beban_pokok_penjualan as beban_pokok,
         l.laba_kotor,
         l.beban_usaha,
         l.sewa_penyusutan,
         l.servis_kantor,
         l.nilai_biaya_lain,
         l.biaya_lain,
         l.total_laba_bersih as laba_bersih
  from public.laba_bersih l;

revoke all on table public.rekap_omzet_harian, public.rekap_beban_usaha_harian, public.rekap_bahan_pokok,
                    public.rekap_laba_bersih, public.laba_bersih_harian_v from anon, authenticated;
grant select on table public.rekap_omzet_harian, public.rekap_beban_usaha_harian, public.rekap_bahan_pokok,
                     public.rekap_laba_bersih, public.laba_bersih_harian_v to authenticated;
