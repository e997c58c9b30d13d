// Shared by the conformance tests: clients of the server under test, fresh users and businesses.
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { createClient } from '@supabase/supabase-js';
// Node 20 has no WebSocket of its own; realtime-js takes one as its transport.
import WebSocket from 'ws';

export const url = process.env.LORENTA_TEST_URL;
export const anonKey = process.env.LORENTA_TEST_ANON_KEY;
if (!url || !anonKey) throw new Error('LORENTA_TEST_URL and LORENTA_TEST_ANON_KEY must be set (run scripts/test.sh)');

export function client() {
  return createClient(url, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket },
  });
}

const run = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;
let seq = 0;

export function freshEmail(tag) {
  seq += 1;
  return `${tag}.${run}.${seq}@example.com`;
}

function letters(n) {
  const abc = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';
  return Array.from({ length: n }, () => abc[Math.floor(Math.random() * abc.length)]).join('');
}

// A business ID with fresh codes and the next running number, one above the highest stored.
async function nextUsahaId(c, codes) {
  const { data, error } = await c.from('usaha').select('id_usaha');
  assert.equal(error, null, `read usaha: ${JSON.stringify(error)}`);
  let highest = 0n;
  for (const { id_usaha: id } of data) {
    const n = /-([0-9]+)$/.exec(id);
    if (n && BigInt(n[1]) > highest) highest = BigInt(n[1]);
  }
  return `USH-${codes}-${String(highest + 1n).padStart(3, '0')}`;
}

export const password = 'Rahasia-123';

// A new business and its admin, signed in on a client of his own. As the registration does it:
// the business row with the hash of a fresh secret, taken again when another took its number,
// then the sign-up bringing the secret.
export async function newAdmin(tag) {
  const c = client();
  const kunci = randomBytes(32).toString('hex');
  const codes = `${letters(3)}-${letters(3)}`;
  let idUsaha;
  for (let attempt = 1; ; attempt += 1) {
    idUsaha = await nextUsahaId(c, codes);
    const { error: usahaError } = await c.from('usaha').insert({
      id_usaha: idUsaha, nama_usaha: `Warung ${tag}`,
      kunci_admin_hash: createHash('sha256').update(kunci, 'utf8').digest('hex'),
    });
    if (!usahaError) break;
    assert.ok(usahaError.code === '23505' && attempt < 10, `insert usaha: ${JSON.stringify(usahaError)}`);
  }
  const email = freshEmail(tag);
  const { data, error } = await c.auth.signUp({
    email, password,
    options: { data: { nama: `Admin ${tag}`, role: 'admin_usaha', id_usaha: idUsaha, kunci_admin: kunci } },
  });
  assert.equal(error, null, `signUp: ${JSON.stringify(error)}`);
  assert.ok(data.session, 'signUp gives a session when confirmation is automatic');
  return { c, idUsaha, email, user: data.user, session: data.session };
}

export function bahan(idUsaha, idBahan, extra = {}) {
  return {
    id_usaha: idUsaha, tanggal: '2026-03-01', jenis: 'Sayur', id_bahan: idBahan, nama_bahan: `Bahan ${idBahan}`,
    jumlah: 1, satuan: 'kg', harga: 1000, total: 1000, ...extra,
  };
}

// Collects the postgres_changes events of one channel; resolves once SUBSCRIBED.
export async function watch(c, name, params) {
  const events = [];
  const channel = c.channel(`${name}-${run}-${++seq}`);
  channel.on('postgres_changes', params, (payload) => events.push(payload));
  await new Promise((resolve, reject) => {
    channel.subscribe((status, err) => {
      if (status === 'SUBSCRIBED') resolve();
      else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') reject(err ?? new Error(status));
    });
  });
  return {
    channel,
    events,
    // The next event satisfying pred (the events before it are dropped).
    async next(pred = () => true, ms = 8000) {
      const deadline = Date.now() + ms;
      for (;;) {
        const i = events.findIndex(pred);
        if (i >= 0) return events.splice(0, i + 1).pop();
        if (Date.now() > deadline) throw new Error(`no matching event within ${ms} ms; got ${JSON.stringify(events)}`);
        await new Promise((r) => setTimeout(r, 20));
      }
    },
  };
}

// Runs fn once, on first use, and hands every caller the same promise: a test that needs the
// fixture builds it, and a failing fixture fails the tests that need it, not the whole file.
export function once(fn) {
  let p;
  return () => (p ??= fn());
}
