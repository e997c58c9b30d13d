-- Changes of purchases and of the activity log reach the realtime feed. A hosted project
-- already has the publication; a local cluster gets it here.

do $$
begin
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
end
$$;

alter publication supabase_realtime add table public.bahan_pokok, public.log_aktivitas;
