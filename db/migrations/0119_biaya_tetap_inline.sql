-- The fixed-cost check of the net-profit save, without a search_path of its own: a SQL function
-- with a SET clause is never inlined, so a save of five years called it 5,475 times as a function
-- of its own (about 12 ms of the save's 70 in the database). Every name is written with its schema,
-- so the body means the same under any caller's search_path.
create or replace function private.biaya_tetap_valid(v jsonb) returns boolean
language sql immutable
as $$
  select case when pg_catalog.jsonb_typeof(v) operator(pg_catalog.=) 'number'
              then v::pg_catalog.numeric operator(pg_catalog.>=) 0
                   and v::pg_catalog.numeric operator(pg_catalog.=) pg_catalog.trunc(v::pg_catalog.numeric)
                   and v::pg_catalog.numeric operator(pg_catalog.<=) 9223372036854775807
              else false end
$$;
revoke all on function private.biaya_tetap_valid(jsonb) from public;
