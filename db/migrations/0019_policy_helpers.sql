-- The policy helpers again, same names, signatures and answers, now in plpgsql. An SQL function
-- is planned again in every statement that calls it, so each policy check paid for planning; a
-- plpgsql function keeps its plan for the whole session. Still security definer with a pinned
-- search_path, as they read profiles past its own policies.
create or replace function public.my_id_usaha() returns text
language plpgsql stable security definer set search_path = ''
as $$
begin
  return (select p.id_usaha from public.profiles p where p.id = auth.uid());
end
$$;

create or replace function public.my_admin_id_usaha() returns text
language plpgsql stable security definer set search_path = ''
as $$
begin
  return (select p.id_usaha from public.profiles p where p.id = auth.uid() and p.role = 'admin_usaha');
end
$$;
