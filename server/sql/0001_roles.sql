-- What a hosted project already has before our migrations run: the extensions schema with
-- pgcrypto, and the three API roles with the grants the hosted platform gives them.
-- Local clusters only; the migrations never create any of this.

create schema if not exists extensions;
create extension if not exists pgcrypto with schema extensions;

-- Roles are cluster-wide: a cluster that already holds another database keeps them.
do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then
    create role anon nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'service_role') then
    create role service_role nologin noinherit bypassrls;
  end if;
end
$$;

grant usage on schema public to anon, authenticated, service_role;
grant usage on schema extensions to anon, authenticated, service_role;

-- A hosted project grants everything in public to the API roles by default and relies on
-- row-level security and explicit revokes; doing the same here keeps the migrations honest:
-- a table that forgets its revokes is as open locally as it would be hosted.
alter default privileges in schema public grant all on tables to anon, authenticated, service_role;
alter default privileges in schema public grant all on sequences to anon, authenticated, service_role;
alter default privileges in schema public grant all on functions to anon, authenticated, service_role;
