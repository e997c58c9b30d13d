-- Business data: the business reads its rows, only its admin writes them, and no row moves
-- to another business. transaksi_harian has the same rules, spelled out in its own file.

do $$
declare
  t text;
begin
  foreach t in array array['bahan_pokok', 'laporan_stok', 'laba_bersih', 'income_per_mato'] loop
    execute format('alter table public.%I enable row level security', t);
    execute format('revoke all on table public.%I from anon, authenticated', t);
    execute format('grant select, insert, update, delete on public.%I to authenticated', t);
    execute format('create policy %I on public.%I for select to authenticated
                      using (id_usaha = (select public.my_id_usaha()))', t || '_select', t);
    execute format('create policy %I on public.%I for insert to authenticated
                      with check (id_usaha = (select public.my_admin_id_usaha()))', t || '_insert', t);
    execute format('create policy %I on public.%I for update to authenticated
                      using (id_usaha = (select public.my_admin_id_usaha()))
                      with check (id_usaha = (select public.my_admin_id_usaha()))', t || '_update', t);
    execute format('create policy %I on public.%I for delete to authenticated
                      using (id_usaha = (select public.my_admin_id_usaha()))', t || '_delete', t);
  end loop;
end
$$;
