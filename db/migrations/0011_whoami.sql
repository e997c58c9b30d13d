-- Who the backend takes the caller to be, for diagnostics.

create function public.whoami() returns jsonb
language sql stable security invoker set search_path = ''
as $$
  select jsonb_build_object(
    'uid', auth.uid(),
    'role', auth.role(),
    'email', auth.email(),
    'profile_role', (select p.role from public.profiles p where p.id = auth.uid()),
    'id_usaha', (select p.id_usaha from public.profiles p where p.id = auth.uid()))
$$;
revoke all on function public.whoami() from public, anon;
grant execute on function public.whoami() to authenticated, service_role;
