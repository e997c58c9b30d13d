/*
 * Prepares the REST tests' backend. startRest skips the test when the environment is missing, then
 * creates a private database holding the platform SQL and seeds it through a direct connection
 * with tables, row policies, functions and rows. Only after seeding does it start the server
 * process over that database. `_db` stays open for later direct reads such as scalar.
 */
#include "rest_fixture.h"

void RestFixture::startRest(const QString &database)
{
    // QSKIP returns from startRest, so nothing below runs without the environment.
    if (!ServerProcess::environmentReady())
        QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
    // Throws when the database cannot be made or the platform SQL cannot be read.
    _conninfo = serverPrivateDatabase(database);
    _db = std::make_unique<lorenta::PgConnection>(_conninfo);
    // The leading drop with cascade lets a rerun start clean. srvrest_items has five rows, with
    // nulls and with a comma, a quote and a dot in note. srvrest_many has 12 rows. srvrest_notes
    // limits reads and inserts to owner = auth.uid() and holds two rows of user A and one of user
    // B. srvrest_fail raises an error with a hint. srvrest_whoami returns the uid, or nobody, then
    // the current role. srvrest_counted adds one to srvrest_calls on each call, so tests can count
    // how often it ran.
    _db->execScript(
        "drop table if exists srvrest_items, srvrest_notes, srvrest_many, srvrest_docs, srvrest_calls cascade; "
        "create table srvrest_items (id int primary key, name text unique, qty int, note text, "
        "price numeric(10,2) default 1.50, tags text[]); "
        "insert into srvrest_items values "
        "(1, 'apple', 3, null, 2.00, '{red}'), (2, 'banana', null, 'x', 1.00, null), "
        "(3, 'cherry', 10, 'a,b', 5.00, null), (4, 'Date', 1, 'q\"r', 3.25, null), "
        "(5, 'elder', 7, 'p.q', 9.99, null); "
        "create table srvrest_many (id int primary key); "
        "insert into srvrest_many select generate_series(1, 12); "
        "create table srvrest_notes (id serial primary key, owner uuid not null default auth.uid(), body text); "
        "alter table srvrest_notes enable row level security; "
        "create policy own_select on srvrest_notes for select to authenticated using (owner = auth.uid()); "
        "create policy own_insert on srvrest_notes for insert to authenticated with check (owner = auth.uid()); "
        "grant select, insert, update, delete on srvrest_items, srvrest_many, srvrest_notes to anon, authenticated; "
        "grant usage on sequence srvrest_notes_id_seq to authenticated; "
        "insert into srvrest_notes (owner, body) values "
        "('0a0a0a0a-0000-4000-8000-00000000000a', 'a1'), ('0a0a0a0a-0000-4000-8000-00000000000a', 'a2'), "
        "('0b0b0b0b-0000-4000-8000-00000000000b', 'b1'); "
        "create or replace function srvrest_add(a int, b int default 1) returns int language sql immutable "
        "as $$ select a + b $$; "
        "create or replace function srvrest_over(min_qty int) returns setof srvrest_items language sql stable "
        "as $$ select * from srvrest_items where qty > min_qty and id < 100 order by id $$; "
        "create or replace function srvrest_touch(names text[], extra jsonb) returns void language sql "
        "as $$ update srvrest_items set note = extra ->> 'note' where name = any(names) $$; "
        "create or replace function srvrest_whoami() returns text language sql stable "
        "as $$ select coalesce(auth.uid()::text, 'nobody') || '/' || current_user $$; "
        "create or replace function srvrest_fail() returns int language plpgsql "
        "as $$ begin raise exception 'nope' using hint = 'try later'; end $$; "
        "create or replace function srvrest_series(upto int) returns table (n int, label text) language sql stable "
        "as $$ select g, 'n' || g from generate_series(1, upto) g $$; "
        "create or replace function srvrest_words() returns setof text language sql immutable "
        "as $$ select unnest(array['pear', 'fig', 'plum', 'kiwi']) $$; "
        "create table srvrest_calls (n int not null); insert into srvrest_calls values (0); "
        "grant select, update on srvrest_calls to anon; "
        "create or replace function srvrest_counted(upto int) returns setof int language sql volatile "
        "as $$ update srvrest_calls set n = n + 1; select generate_series(1, upto) $$; "
        "create or replace function srvrest_trig() returns trigger language plpgsql "
        "as $$ begin return new; end $$; "
        "create table srvrest_docs (id int primary key, j jsonb, tags text[]); "
        "insert into srvrest_docs values (1, '{\"a\":{\"x\":1},\"b\":\"one\",\"n\":5}', '{red,blue}'), "
        "(2, '{\"a\":[1,2],\"b\":\"two\",\"n\":20}', '{green}'), (3, null, null); "
        "grant select on srvrest_docs to anon; "
        "drop table if exists srvrest_shape; "
        "create table srvrest_shape (id int primary key, v int); insert into srvrest_shape values (1, 7); "
        "grant select on srvrest_shape to anon; ");
    // srvrest_many's 12 rows are more than the 5 passed as --max-rows.
    const QString error = _server.start({u"--max-rows"_qs, u"5"_qs}, _conninfo);
    // start returns an empty string on success; otherwise the message is the reason.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}
