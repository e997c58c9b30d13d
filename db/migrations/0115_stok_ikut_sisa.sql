-- A write of purchases or stock rows follows its items only through stock days stored on or after
-- the day it touched. Where an item has none (a purchase typed before the day's stock is saved, the
-- usual order), the follow-up would read the item's whole history since its last checkpoint and
-- change nothing: the items without such a day are left out before it starts.
alter function private.stok_ikuti(text, text[], date[]) rename to stok_ikuti_semua;

create function private.stok_ikuti(p_id_usaha text, p_bahan text[], p_dari date[]) returns integer
language plpgsql security definer set search_path = ''
as $$
declare
  v_bahan text[];
  v_dari date[];
begin
  select array_agg(u.id_bahan), array_agg(u.dari) into v_bahan, v_dari
  from unnest(p_bahan, p_dari) as u (id_bahan, dari)
  where exists (select 1 from public.laporan_stok s
                where s.id_usaha = p_id_usaha and s.id_bahan = u.id_bahan and s.tanggal >= u.dari);
  if v_bahan is null then
    return 0;
  end if;
  return private.stok_ikuti_semua(p_id_usaha, v_bahan, v_dari);
end
$$;
revoke all on function private.stok_ikuti(text, text[], date[]) from public, anon, authenticated;
