-- Row ids come from sequences shared by every business: a client that chose ids could take the
-- next ones and make every other business's inserts fail. Only the sequence numbers rows now.
alter table public.log_aktivitas alter column id set generated always;
alter table public.bahan_pokok alter column id set generated always;
alter table public.laporan_stok alter column id set generated always;
alter table public.laba_bersih alter column id set generated always;
alter table public.income_per_mato alter column id set generated always;
alter table public.feedback alter column id set generated always;
