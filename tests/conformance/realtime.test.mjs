// Realtime: supabase-js channels with postgres_changes against the server's Phoenix endpoint.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { bahan, client, newAdmin, once, watch } from './helpers.mjs';

const admins = once(async () => ({ a: await newAdmin('rt-a'), b: await newAdmin('rt-b') }));
const clients = [];
after(async () => {
  for (const c of clients) await c.removeAllChannels();
});

test('a filtered subscription receives an insert, an update and a delete', async () => {
  const { a } = await admins();
  clients.push(a.c);
  const w = await watch(a.c, 'bahan', {
    event: '*', schema: 'public', table: 'bahan_pokok', filter: `id_usaha=eq.${a.idUsaha}`,
  });

  const { data: row, error } = await a.c.from('bahan_pokok').insert(bahan(a.idUsaha, 'B-RT-1')).select().single();
  assert.equal(error, null);
  const ins = await w.next((e) => e.eventType === 'INSERT');
  assert.equal(ins.schema, 'public');
  assert.equal(ins.table, 'bahan_pokok');
  assert.equal(ins.new.id, row.id);
  assert.equal(ins.new.nama_bahan, 'Bahan B-RT-1');
  assert.equal(ins.new.harga, 1000);          // typed by the columns the server sent
  assert.ok(!Number.isNaN(Date.parse(ins.commit_timestamp)));
  assert.equal(ins.errors, null);

  const upd = await a.c.from('bahan_pokok').update({ harga: 2500 }).eq('id', row.id);
  assert.equal(upd.error, null);
  const u = await w.next((e) => e.eventType === 'UPDATE');
  assert.equal(u.new.id, row.id);
  assert.equal(u.new.harga, 2500);
  assert.equal(u.old.id, row.id);

  // Under row security a delete carries only the key, so only a filter on the key matches it.
  const wd = await watch(a.c, 'bahan-del', {
    event: 'DELETE', schema: 'public', table: 'bahan_pokok', filter: `id=eq.${row.id}`,
  });
  const del = await a.c.from('bahan_pokok').delete().eq('id', row.id);
  assert.equal(del.error, null);
  const d = await wd.next((e) => e.eventType === 'DELETE');
  assert.deepEqual(d.old, { id: row.id });  // row security: the key only
  assert.deepEqual(d.new, {});
});

test('a change of another business is not sent', async () => {
  const { a, b } = await admins();
  clients.push(a.c, b.c);
  const wa = await watch(a.c, 'all-bahan', { event: 'INSERT', schema: 'public', table: 'bahan_pokok' });
  const { error: eb } = await b.c.from('bahan_pokok').insert(bahan(b.idUsaha, 'B-RT-OTHER'));
  assert.equal(eb, null);
  const { error: ea } = await a.c.from('bahan_pokok').insert(bahan(a.idUsaha, 'B-RT-MINE'));
  assert.equal(ea, null);
  // Changes go out in commit order: the first one A gets must be his own.
  const first = await wa.next();
  assert.equal(first.new.id_usaha, a.idUsaha);
  assert.equal(first.new.id_bahan, 'B-RT-MINE');
});

test('a subscription keeps receiving after the session is refreshed', async () => {
  const { a } = await admins();
  clients.push(a.c);
  const w = await watch(a.c, 'refresh', {
    event: 'INSERT', schema: 'public', table: 'bahan_pokok', filter: `id_bahan=eq.B-RT-REFRESH`,
  });
  // The client pushes the new access token to its channels; the server must take it.
  const { error: refreshError } = await a.c.auth.refreshSession();
  assert.equal(refreshError, null);
  await new Promise((r) => setTimeout(r, 200));
  const { error } = await a.c.from('bahan_pokok').insert(bahan(a.idUsaha, 'B-RT-REFRESH'));
  assert.equal(error, null);
  const ins = await w.next();
  assert.equal(ins.new.id_bahan, 'B-RT-REFRESH');
  assert.equal(w.channel.state, 'joined');
});

test('a subscription to an unknown table is refused', async () => {
  const c = client();
  clients.push(c);
  await assert.rejects(watch(c, 'nope', { event: '*', schema: 'public', table: 'tidak_ada' }), /does not exist/);
});
