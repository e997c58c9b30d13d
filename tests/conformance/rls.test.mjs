// Row-level security through the REST interface: two businesses, each sees and changes its own rows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { client, newAdmin, once } from './helpers.mjs';

const two = once(async () => {
  const a = await newAdmin('rls-a');
  const b = await newAdmin('rls-b');
  for (const u of [a, b]) {
    const { error } = await u.c.from('transaksi_harian').insert([
      { id_usaha: u.idUsaha, tanggal: '2026-03-02', jenis_transaksi: 'Omzet', kategori: 'Tunai', jumlah: 150000 },
      { id_usaha: u.idUsaha, tanggal: '2026-03-02', jenis_transaksi: 'Beban', kategori: 'Gas', jumlah: -20000 },
    ]);
    assert.equal(error, null, JSON.stringify(error));
  }
  return { a, b };
});

test('each user reads only his own business', async () => {
  const { a, b } = await two();
  for (const u of [a, b]) {
    const { data, error } = await u.c.from('transaksi_harian').select('id_usaha, jumlah').order('jumlah');
    assert.equal(error, null);
    assert.deepEqual(data, [{ id_usaha: u.idUsaha, jumlah: -20000 }, { id_usaha: u.idUsaha, jumlah: 150000 }]);
    const other = u === a ? b : a;
    const { data: foreign } = await u.c.from('profiles').select('id').eq('id', other.user.id);
    assert.deepEqual(foreign, []);
  }
});

test("a user cannot change another business's rows", async () => {
  const { a, b } = await two();
  const upd = await a.c.from('transaksi_harian').update({ jumlah: 1 }).eq('id_usaha', b.idUsaha).select();
  assert.equal(upd.error, null);
  assert.deepEqual(upd.data, []);
  const del = await a.c.from('transaksi_harian').delete().eq('id_usaha', b.idUsaha).select();
  assert.deepEqual(del.data, []);
  const { data: still } = await b.c.from('transaksi_harian').select('jumlah').order('jumlah');
  assert.deepEqual(still, [{ jumlah: -20000 }, { jumlah: 150000 }]);

  const ins = await a.c.from('transaksi_harian')
    .insert({ id_usaha: b.idUsaha, tanggal: '2026-03-03', jenis_transaksi: 'Omzet', jumlah: 5 });
  assert.equal(ins.error?.code, '42501', JSON.stringify(ins.error));
  assert.equal(ins.status, 403);
});

test('the anonymous role reads no business data', async () => {
  await two();
  const { error, status } = await client().from('transaksi_harian').select();
  assert.equal(error?.code, '42501', JSON.stringify(error));
  assert.equal(status, 401);
});
