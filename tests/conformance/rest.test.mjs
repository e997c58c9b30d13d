// REST: every call shape of postgrest-js the application uses, against the business tables.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bahan, newAdmin, once } from './helpers.mjs';

const admin = once(() => newAdmin('rest'));

// Five purchases under one prefix, so a test reads only its own rows.
async function seed(prefix) {
  const { c, idUsaha } = await admin();
  const rows = [
    bahan(idUsaha, `${prefix}1`, { nama_bahan: 'Bawang Merah', harga: 100, jenis: 'Bumbu' }),
    bahan(idUsaha, `${prefix}2`, { nama_bahan: 'Bawang Putih', harga: 200, jenis: 'Bumbu' }),
    bahan(idUsaha, `${prefix}3`, { nama_bahan: 'Cabai, rawit', harga: 300, jenis: null }),
    bahan(idUsaha, `${prefix}4`, { nama_bahan: 'Gula', harga: 400, jenis: 'Kering', satuan: 'ons' }),
    bahan(idUsaha, `${prefix}5`, { nama_bahan: 'Tepung (terigu)', harga: 500, jenis: 'Kering' }),
  ];
  const { data, error, status } = await c.from('bahan_pokok').insert(rows).select();
  assert.equal(error, null, JSON.stringify(error));
  assert.equal(status, 201);
  assert.equal(data.length, 5);
  return { c, idUsaha, mine: () => c.from('bahan_pokok').select('id_bahan').like('id_bahan', `${prefix}%`) };
}

const ids = (data) => data.map((r) => r.id_bahan.slice(-1)).sort().join('');

test('insert one row returns nothing unless asked', async () => {
  const { c, idUsaha } = await admin();
  const res = await c.from('bahan_pokok').insert(bahan(idUsaha, 'INS-1'));
  assert.equal(res.error, null);
  assert.equal(res.status, 201);
  assert.equal(res.data, null);
  const { data } = await c.from('bahan_pokok').select('id_bahan').eq('id_bahan', 'INS-1');
  assert.deepEqual(data, [{ id_bahan: 'INS-1' }]);
});

test('select names columns and aliases', async () => {
  const { c } = await seed('SEL-');
  const { data, error } = await c.from('bahan_pokok').select('id_bahan, nama:nama_bahan, harga')
    .eq('id_bahan', 'SEL-4');
  assert.equal(error, null);
  assert.deepEqual(data, [{ id_bahan: 'SEL-4', nama: 'Gula', harga: 400 }]);
});

test('filters', async (t) => {
  const { mine } = await seed('FLT-');
  const cases = [
    ['eq', (q) => q.eq('harga', 300), '3'],
    ['neq', (q) => q.neq('harga', 300), '1245'],
    ['gt', (q) => q.gt('harga', 300), '45'],
    ['gte', (q) => q.gte('harga', 300), '345'],
    ['lt', (q) => q.lt('harga', 300), '12'],
    ['lte', (q) => q.lte('harga', 300), '123'],
    ['like', (q) => q.like('nama_bahan', 'Bawang%'), '12'],
    ['ilike', (q) => q.ilike('nama_bahan', '%MERAH%'), '1'],
    ['in numbers', (q) => q.in('harga', [100, 500]), '15'],
    ['in text with comma and parentheses', (q) => q.in('nama_bahan', ['Cabai, rawit', 'Tepung (terigu)']), '35'],
    ['eq text with comma', (q) => q.eq('nama_bahan', 'Cabai, rawit'), '3'],
    ['is null', (q) => q.is('jenis', null), '3'],
    ['not is null', (q) => q.not('jenis', 'is', null), '1245'],
    ['not eq', (q) => q.not('harga', 'eq', 100), '2345'],
    ['or', (q) => q.or('harga.eq.100,satuan.eq.ons'), '14'],
    ['match', (q) => q.match({ jenis: 'Kering', harga: 500 }), '5'],
    ['filter', (q) => q.filter('harga', 'gte', 400), '45'],
    ['two filters together', (q) => q.gte('harga', 200).lte('harga', 400), '234'],
  ];
  for (const [name, apply, want] of cases) {
    await t.test(name, async () => {
      const { data, error } = await apply(mine());
      assert.equal(error, null, JSON.stringify(error));
      assert.equal(ids(data), want);
    });
  }
});

test('order, limit and range', async (t) => {
  const { mine } = await seed('ORD-');
  const order = (data) => data.map((r) => r.id_bahan.slice(-1)).join('');
  const cases = [
    ['ascending', (q) => q.order('harga'), '12345'],
    ['descending', (q) => q.order('harga', { ascending: false }), '54321'],
    ['nulls first', (q) => q.order('jenis', { ascending: true, nullsFirst: true }).order('harga'), '31245'],
    ['nulls last', (q) => q.order('jenis', { ascending: false, nullsFirst: false }).order('harga'), '45123'],
    ['limit', (q) => q.order('harga').limit(2), '12'],
    ['range', (q) => q.order('harga').range(1, 3), '234'],
  ];
  for (const [name, apply, want] of cases) {
    await t.test(name, async () => {
      const { data, error } = await apply(mine());
      assert.equal(error, null, JSON.stringify(error));
      assert.equal(order(data), want);
    });
  }
});

test('exact count', async () => {
  const { c } = await seed('CNT-');
  const { count, error, data } = await c.from('bahan_pokok').select('*', { count: 'exact', head: true })
    .like('id_bahan', 'CNT-%');
  assert.equal(error, null);
  assert.equal(count, 5);
  assert.equal(data, null);
});

test('single and maybeSingle', async () => {
  const { mine } = await seed('ONE-');
  const one = await mine().eq('harga', 200).single();
  assert.equal(one.error, null);
  assert.deepEqual(one.data, { id_bahan: 'ONE-2' });

  const none = await mine().eq('harga', 999).single();
  assert.equal(none.data, null);
  assert.equal(none.error?.code, 'PGRST116');
  assert.equal(none.status, 406);

  const many = await mine().gt('harga', 100).single();
  assert.equal(many.error?.code, 'PGRST116');

  const maybeNone = await mine().eq('harga', 999).maybeSingle();
  assert.equal(maybeNone.error, null);
  assert.equal(maybeNone.data, null);

  const maybeOne = await mine().eq('harga', 500).maybeSingle();
  assert.deepEqual(maybeOne.data, { id_bahan: 'ONE-5' });

  const maybeMany = await mine().gt('harga', 100).maybeSingle();
  assert.equal(maybeMany.error?.code, 'PGRST116');
});

test('upsert merges or ignores on the conflict key', async () => {
  const { c, idUsaha } = await admin();
  const key = 'id_usaha,tanggal,id_bahan';
  const first = await c.from('bahan_pokok').upsert(bahan(idUsaha, 'UPS-1', { harga: 10 }), { onConflict: key })
    .select('id, harga').single();
  assert.equal(first.error, null, JSON.stringify(first.error));

  const merged = await c.from('bahan_pokok').upsert(bahan(idUsaha, 'UPS-1', { harga: 20 }), { onConflict: key })
    .select('id, harga').single();
  assert.equal(merged.error, null);
  assert.deepEqual(merged.data, { id: first.data.id, harga: 20 });

  const ignored = await c.from('bahan_pokok')
    .upsert([bahan(idUsaha, 'UPS-1', { harga: 30 }), bahan(idUsaha, 'UPS-2', { harga: 40 })],
      { onConflict: key, ignoreDuplicates: true })
    .select('id_bahan, harga');
  assert.equal(ignored.error, null);
  assert.deepEqual(ignored.data, [{ id_bahan: 'UPS-2', harga: 40 }]);

  const { data } = await c.from('bahan_pokok').select('id_bahan, harga').like('id_bahan', 'UPS-%').order('id_bahan');
  assert.deepEqual(data, [{ id_bahan: 'UPS-1', harga: 20 }, { id_bahan: 'UPS-2', harga: 40 }]);
});

test('update and delete with filters', async () => {
  const { c, mine } = await seed('UPD-');
  const upd = await c.from('bahan_pokok').update({ satuan: 'gram' }).like('id_bahan', 'UPD-%').gte('harga', 400)
    .select('id_bahan, satuan');
  assert.equal(upd.error, null);
  assert.deepEqual(upd.data.sort((x, y) => x.id_bahan.localeCompare(y.id_bahan)),
    [{ id_bahan: 'UPD-4', satuan: 'gram' }, { id_bahan: 'UPD-5', satuan: 'gram' }]);

  const silent = await c.from('bahan_pokok').update({ satuan: 'liter' }).eq('id_bahan', 'UPD-1');
  assert.equal(silent.error, null);
  assert.equal(silent.status, 204);
  assert.equal(silent.data, null);

  const del = await c.from('bahan_pokok').delete().like('id_bahan', 'UPD-%').lt('harga', 300).select('id_bahan');
  assert.equal(del.error, null);
  assert.equal(ids(del.data), '12');
  const { data: left } = await mine();
  assert.equal(ids(left), '345');
});

test('rpc with scalar, object and error results', async () => {
  const { c, idUsaha, user } = await admin();
  const who = await c.rpc('whoami');
  assert.equal(who.error, null, JSON.stringify(who.error));
  assert.equal(who.data.uid, user.id);
  assert.equal(who.data.id_usaha, idUsaha);
  assert.equal(who.data.profile_role, 'admin_usaha');

  await seed('RPC-');
  const removed = await c.rpc('delete_jenis_bahan_pokok', { p_id_usaha: idUsaha, p_jenis: ' Kering ' });
  assert.equal(removed.error, null, JSON.stringify(removed.error));
  assert.equal(typeof removed.data, 'number');
  assert.ok(removed.data >= 2);

  const refused = await c.rpc('delete_jenis_bahan_pokok', { p_id_usaha: 'USH-AAA-AAA-000', p_jenis: 'Kering' });
  assert.equal(refused.error?.code, '42501');
  assert.equal(refused.status, 403);

  const missing = await c.rpc('tidak_ada_fungsi', { x: 1 });
  assert.equal(missing.error?.code, 'PGRST202');
  assert.equal(missing.status, 404);
});

// A function returning rows is read as a table is (PostgREST's table-valued functions): select,
// filters, order, range and an exact count apply to its rows, called by POST or by GET.
test('rpc rows take select, filters, order, range and count', async (t) => {
  const { c, idUsaha } = await admin();
  const day = '2026-02-01';
  const rows = [1, 2, 3, 4, 5, 6].map((n) => ({
    id_usaha: idUsaha, tanggal: day, id_bahan: `RPR-${n}`, kategori: 'Rpc', nama_bahan: `Bahan ${n}`,
    satuan: 'kg', awal: 0, beli: 0, ambil: n, stok_akhir: -n, total_harga: 0,
  }));
  // The usage is what a stock row keeps as written; its purchase and value follow the purchases.
  const { error } = await c.from('laporan_stok').insert(rows);
  assert.equal(error, null, JSON.stringify(error));
  const args = { p_id_usaha: idUsaha, p_awal: day, p_akhir: day, p_kategori: 'Rpc' };
  const cases = [
    ['POST', {}],
    ['GET', { get: true }],
  ];
  for (const [name, options] of cases) {
    await t.test(name, async () => {
      const res = await c.rpc('laporan_stok_ringkas', args, { ...options, count: 'exact' })
        .select('id_bahan, ambil').gt('ambil', 2).order('ambil', { ascending: false }).range(0, 1);
      assert.equal(res.error, null, JSON.stringify(res.error));
      assert.deepEqual(res.data, [{ id_bahan: 'RPR-6', ambil: 6 }, { id_bahan: 'RPR-5', ambil: 5 }]);
      assert.equal(res.count, 4);
      assert.equal(res.status, 206);
    });
  }
  await t.test('bare values', async () => {
    const res = await c.rpc('laporan_stok_kategori', { p_id_usaha: idUsaha, p_awal: day, p_akhir: day })
      .eq('laporan_stok_kategori', 'Rpc');
    assert.equal(res.error, null, JSON.stringify(res.error));
    assert.deepEqual(res.data, ['Rpc']);
  });
});

test('errors keep PostgREST codes and statuses', async (t) => {
  const { c, idUsaha } = await admin();
  await c.from('bahan_pokok').insert(bahan(idUsaha, 'ERR-1'));
  const cases = [
    ['unknown table', () => c.from('tidak_ada').select(), 'PGRST205', 404],
    ['duplicate key', () => c.from('bahan_pokok').insert(bahan(idUsaha, 'ERR-1')), '23505', 409],
    ['unknown operator', () => c.from('bahan_pokok').select().filter('harga', 'kira', 1), 'PGRST100', 400],
    ['value of the wrong type', () => c.from('bahan_pokok').select().eq('harga', 'mahal'), '22P02', 400],
    ['unknown column', () => c.from('bahan_pokok').select('tidak_ada'), '42703', 400],
  ];
  for (const [name, run, code, status] of cases) {
    await t.test(name, async () => {
      const res = await run();
      assert.equal(res.error?.code, code, JSON.stringify(res.error));
      assert.equal(res.status, status);
      assert.equal(typeof res.error.message, 'string');
    });
  }
});
