// Auth: the flows of auth-js against the server's GoTrue-shaped endpoints.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { client, freshEmail, newAdmin, once, password } from './helpers.mjs';

const admin = once(() => newAdmin('auth'));

test('signUp gives a session, the metadata and a profile', async () => {
  const { c, user, session, idUsaha } = await admin();
  assert.match(user.id, /^[0-9a-f-]{36}$/);
  assert.equal(user.user_metadata.nama, 'Admin auth');
  assert.equal(user.user_metadata.id_usaha, idUsaha);
  assert.ok(session.access_token && session.refresh_token);
  assert.equal(session.token_type, 'bearer');
  assert.ok(session.expires_at > Date.now() / 1000);
  const { data, error } = await c.from('profiles').select('id, role, id_usaha').eq('id', user.id).single();
  assert.equal(error, null, JSON.stringify(error));
  assert.deepEqual(data, { id: user.id, role: 'admin_usaha', id_usaha: idUsaha });
});

test('signUp errors', async (t) => {
  const { email } = await admin();
  const cases = [
    ['e-mail already registered', { email, password }, 'user_already_exists', 422],
    ['weak password', { email: freshEmail('weak'), password: '12' }, 'weak_password', 422],
  ];
  for (const [name, creds, code, status] of cases) {
    await t.test(name, async () => {
      const { data, error } = await client().auth.signUp(creds);
      assert.equal(error?.code, code, JSON.stringify(error));
      assert.equal(error.status, status);
      assert.equal(data.session, null);
    });
  }
});

test('signInWithPassword, then getUser', async () => {
  const { email, user } = await admin();
  const c = client();
  const { data, error } = await c.auth.signInWithPassword({ email, password });
  assert.equal(error, null, JSON.stringify(error));
  assert.equal(data.user.id, user.id);
  assert.ok(data.session.access_token);
  const me = await c.auth.getUser();
  assert.equal(me.error, null);
  assert.equal(me.data.user.id, user.id);
  assert.equal(me.data.user.email, email);
});

test('signInWithPassword errors', async (t) => {
  const { email } = await admin();
  const cases = [
    ['wrong password', { email, password: 'salah-sekali' }],
    ['unknown e-mail', { email: freshEmail('nobody'), password }],
  ];
  for (const [name, creds] of cases) {
    await t.test(name, async () => {
      const { data, error } = await client().auth.signInWithPassword(creds);
      assert.equal(error?.code, 'invalid_credentials', JSON.stringify(error));
      assert.equal(error.status, 400);
      assert.equal(data.session, null);
    });
  }
});

test('getUser refuses a token that is not one', async () => {
  const { data, error } = await client().auth.getUser('not-a-jwt');
  assert.ok(error);
  assert.equal(data.user, null);
});

test('refreshSession rotates the tokens', async () => {
  const { email } = await admin();
  const c = client();
  const { data: signedIn } = await c.auth.signInWithPassword({ email, password });
  const { data, error } = await c.auth.refreshSession();
  assert.equal(error, null, JSON.stringify(error));
  assert.notEqual(data.session.refresh_token, signedIn.session.refresh_token);
  assert.equal(data.user.id, signedIn.user.id);
  const me = await c.auth.getUser(data.session.access_token);
  assert.equal(me.error, null);

  const bogus = await client().auth.refreshSession({ refresh_token: 'tidak-ada' });
  assert.equal(bogus.error?.code, 'refresh_token_not_found', JSON.stringify(bogus.error));
  assert.equal(bogus.error.status, 400);
});

test('signOut ends the session everywhere', async () => {
  const { email } = await admin();
  const c = client();
  const { data } = await c.auth.signInWithPassword({ email, password });
  const { error } = await c.auth.signOut();
  assert.equal(error, null);
  assert.equal((await c.auth.getSession()).data.session, null);
  const again = await client().auth.refreshSession({ refresh_token: data.session.refresh_token });
  assert.ok(again.error, 'a revoked refresh token no longer works');
});

test('resend and recover answer without telling who exists', async () => {
  const { email } = await admin();
  for (const address of [email, freshEmail('ghost')]) {
    const recover = await client().auth.resetPasswordForEmail(address);
    assert.equal(recover.error, null, JSON.stringify(recover.error));
  }
  const resend = await client().auth.resend({ type: 'signup', email: freshEmail('ghost') });
  assert.equal(resend.error, null, JSON.stringify(resend.error));
});

// GoTrue's PUT /user: a signed-in user changes his own password and metadata; a new e-mail waits
// for the confirmation link, mailed at most once a minute.
test('updateUser changes the password and metadata, and asks to confirm a new e-mail', async (t) => {
  const { c, email, user } = await newAdmin('update');
  const other = client();
  assert.equal((await other.auth.signInWithPassword({ email, password })).error, null);
  const fresh = 'Rahasia-baru-456';
  const { data, error } = await c.auth.updateUser({ password: fresh, data: { kota: 'Bandung', nama: null } });
  assert.equal(error, null, JSON.stringify(error));
  assert.equal(data.user.user_metadata.kota, 'Bandung');
  assert.equal('nama' in data.user.user_metadata, false, 'a null removes its key');
  assert.equal(data.user.user_metadata.id_usaha, user.user_metadata.id_usaha, 'other keys stay');

  assert.equal((await client().auth.signInWithPassword({ email, password: fresh })).error, null);
  assert.equal((await client().auth.signInWithPassword({ email, password })).error?.code, 'invalid_credentials');
  assert.ok((await other.auth.refreshSession()).error, 'the other sessions end');
  assert.equal((await c.auth.refreshSession()).error, null, 'this one goes on');

  const cases = [
    ['the same password', { password: fresh }, 'same_password', 422],
    ['a weak password', { password: '12' }, 'weak_password', 422],
    ['an address another user has', { email: (await admin()).email }, 'email_exists', 422],
  ];
  for (const [name, attributes, code, status] of cases) {
    await t.test(name, async () => {
      const res = await c.auth.updateUser(attributes);
      assert.equal(res.error?.code, code, JSON.stringify(res.error));
      assert.equal(res.error.status, status);
    });
  }

  const wanted = freshEmail('moved');
  const moved = await c.auth.updateUser({ email: wanted });
  assert.equal(moved.error, null, JSON.stringify(moved.error));
  assert.equal(moved.data.user.email, email, 'the address changes only once confirmed');
  assert.equal(moved.data.user.new_email, wanted);
  assert.ok(moved.data.user.email_change_sent_at);
  const again = await c.auth.updateUser({ email: freshEmail('moved') });
  assert.equal(again.error?.code, 'over_email_send_rate_limit', JSON.stringify(again.error));
  assert.equal(again.error.status, 429);
});
