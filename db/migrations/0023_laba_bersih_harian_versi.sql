-- The net-profit report reads which save wrote each day, so that its deletions remove only the
-- rows it listed and never a day saved again after it read them.
create or replace view public.laba_bersih_harian_v with (security_invoker = true) as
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
         l.total_laba_bersih as laba_bersih,
         l.versi
  from public.laba_bersih l;
