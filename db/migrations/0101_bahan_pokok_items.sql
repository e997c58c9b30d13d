-- What the purchase page lists for a business: its categories and its items, each once, so the page
-- reads a few hundred rows instead of every purchase of every day. Names compare trimmed, as the
-- page shows them (blanks, tabs and line breaks); rows without a category or item ID are left out. `urutan` is the row key of the
-- first stored row (of the category, of the item), so readers can keep the order of first appearance.

create view public.bahan_pokok_kategori_v with (security_invoker = true) as
  select b.id_usaha, btrim(b.jenis, E' \t\r\n\f\v') as jenis, min(b.id) as urutan
  from public.bahan_pokok b
  where btrim(b.jenis, E' \t\r\n\f\v') <> ''
  group by b.id_usaha, btrim(b.jenis, E' \t\r\n\f\v');

-- Name and unit are those of the item's first stored row.
create view public.bahan_pokok_item_v with (security_invoker = true) as
  select distinct on (b.id_usaha, btrim(b.jenis, E' \t\r\n\f\v'), btrim(b.id_bahan, E' \t\r\n\f\v'))
         b.id_usaha,
         btrim(b.jenis, E' \t\r\n\f\v') as jenis,
         btrim(b.id_bahan, E' \t\r\n\f\v') as id_bahan,
         btrim(coalesce(b.nama_bahan, ''), E' \t\r\n\f\v') as nama_bahan,
         btrim(coalesce(b.satuan, ''), E' \t\r\n\f\v') as satuan,
         b.id as urutan
  from public.bahan_pokok b
  where btrim(b.jenis, E' \t\r\n\f\v') <> '' and btrim(b.id_bahan, E' \t\r\n\f\v') <> ''
  order by b.id_usaha, btrim(b.jenis, E' \t\r\n\f\v'), btrim(b.id_bahan, E' \t\r\n\f\v'), b.id;

revoke all on table public.bahan_pokok_kategori_v, public.bahan_pokok_item_v from anon, authenticated;
grant select on table public.bahan_pokok_kategori_v, public.bahan_pokok_item_v to authenticated;

-- Removing a category also removes its stock rows: the dialog promises every item and its history,
-- and a category made again under the same name would otherwise hand its new items the old items'
-- IDs and, through the stock page's carried-over snapshots, their stock. Still answers the number
-- of purchase rows removed.
create or replace function public.delete_jenis_bahan_pokok(p_id_usaha text, p_jenis text) returns integer
language plpgsql security invoker set search_path = ''
as $$
declare
  n integer;
  ws constant text := E' \t\r\n\f\v';
begin
  if p_id_usaha is null or p_id_usaha is distinct from public.my_admin_id_usaha() then
    raise exception 'Hanya admin usaha % yang dapat menghapus kategori', coalesce(p_id_usaha, '-')
      using errcode = '42501';
  end if;
  if nullif(btrim(p_jenis, ws), '') is null then
    raise exception 'Nama kategori wajib diisi' using errcode = '22023';
  end if;
  delete from public.bahan_pokok b
   where b.id_usaha = p_id_usaha and btrim(b.jenis, ws) = btrim(p_jenis, ws);
  get diagnostics n = row_count;
  delete from public.laporan_stok s
   where s.id_usaha = p_id_usaha and btrim(s.kategori, ws) = btrim(p_jenis, ws);
  return n;
end
$$;
