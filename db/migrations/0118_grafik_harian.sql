-- The admin dashboard's two charts, one call each: every day of the period with its total, as one
-- value ({"tanggal": [...], "nilai": [...]}, oldest first). Years of daily rows read as a table
-- came in pages of the row cap, one object per day; one value is neither paged nor repeats the
-- column names. Both run with the caller's rights: the recaps' row-level security decides what
-- each reader sees. A null bound leaves that side of the period open.

create function public.grafik_omzet_harian(p_id_usaha text, p_awal date default null, p_akhir date default null)
returns json
language sql stable security invoker set search_path = ''
as $$
  select json_build_object('tanggal', coalesce(json_agg(r.tanggal order by r.tanggal), '[]'),
                           'nilai', coalesce(json_agg(r.total_omzet order by r.tanggal), '[]'))
  from public.rekap_omzet_harian r
  where r.id_usaha = p_id_usaha
    and (p_awal is null or r.tanggal >= p_awal)
    and (p_akhir is null or r.tanggal <= p_akhir)
$$;
revoke all on function public.grafik_omzet_harian(text, date, date) from public, anon;
grant execute on function public.grafik_omzet_harian(text, date, date) to authenticated;

create function public.grafik_laba_bersih_harian(p_id_usaha text, p_awal date default null, p_akhir date default null)
returns json
language sql stable security invoker set search_path = ''
as $$
  select json_build_object('tanggal', coalesce(json_agg(r.tanggal order by r.tanggal), '[]'),
                           'nilai', coalesce(json_agg(r.total_laba_bersih order by r.tanggal), '[]'))
  from public.rekap_laba_bersih r
  where r.id_usaha = p_id_usaha
    and (p_awal is null or r.tanggal >= p_awal)
    and (p_akhir is null or r.tanggal <= p_akhir)
$$;
revoke all on function public.grafik_laba_bersih_harian(text, date, date) from public, anon;
grant execute on function public.grafik_laba_bersih_harian(text, date, date) to authenticated;
