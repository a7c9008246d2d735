// The official JavaScript client against the local stack: if it works unchanged here, the stack speaks the
// hosted platform's protocols closely enough for any client.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { randomUUID } from 'node:crypto';
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';

const here = dirname(fileURLToPath(import.meta.url));

function readEnvFile(path) {
  const values = {};
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    const match = line.match(/^\s*([A-Z0-9_]+)\s*=\s*(.*)\s*$/);
    if (match) values[match[1]] = match[2].replace(/^["']|["']$/g, '');
  }
  return values;
}

const stackDir = process.env.KORVAN_STACK_DIR || resolve(here, '../../.stack-test');
const env = readEnvFile(resolve(stackDir, 'stack.env'));
const url = env.SUPABASE_URL;
const publishableKey = env.SUPABASE_PUBLISHABLE_KEY;

function newClient() {
  return createClient(url, publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket, params: { eventsPerSecond: 50 } },
  });
}

async function signedUpClient() {
  const client = newClient();
  const email = `conformance-${randomUUID().slice(0, 12)}@example.test`;
  const password = `pw-${randomUUID().slice(0, 10)}`;
  const { data, error } = await client.auth.signUp({ email, password });
  assert.equal(error, null);
  assert.ok(data.session, 'sign-up with auto-confirm returns a session');
  return { client, email, password, user: data.user };
}

function waitFor(predicate, what, ms = 10000) {
  return new Promise((resolvePromise, reject) => {
    const started = Date.now();
    const timer = setInterval(() => {
      const value = predicate();
      if (value) {
        clearInterval(timer);
        resolvePromise(value);
      } else if (Date.now() - started > ms) {
        clearInterval(timer);
        reject(new Error(`timed out waiting for ${what}`));
      }
    }, 50);
  });
}

let alice;
let bob;

before(async () => {
  alice = await signedUpClient();
  bob = await signedUpClient();
});

after(async () => {
  for (const who of [alice, bob]) await who?.client.removeAllChannels();
});

test('auth: sign-in, current user, refresh rotation, wrong password', async () => {
  const client = newClient();
  const signIn = await client.auth.signInWithPassword({ email: alice.email, password: alice.password });
  assert.equal(signIn.error, null);
  const { data: userData } = await client.auth.getUser();
  assert.equal(userData.user.email, alice.email);

  const before = signIn.data.session.refresh_token;
  const refreshed = await client.auth.refreshSession();
  assert.equal(refreshed.error, null);
  assert.notEqual(refreshed.data.session.refresh_token, before);

  const wrong = await newClient().auth.signInWithPassword({ email: alice.email, password: 'not-the-password' });
  assert.equal(wrong.error?.status, 400);
  assert.equal(wrong.error?.code, 'invalid_credentials');
});

test('rest: inserts, embeds, filters, ordering, counts, single, upsert and rpc', async () => {
  const db = alice.client;
  const code = `P-${randomUUID().slice(0, 8)}`;
  const { data: project, error } = await db
    .from('conformance_projects').insert({ name: 'Negozio, "centro"', code }).select().single();
  assert.equal(error, null);

  const tasks = [
    { project_id: project.id, title: 'alpha', done: false, due: '2026-01-10' },
    { project_id: project.id, title: 'beta', done: true, due: null },
    { project_id: project.id, title: 'gamma (urgente)', done: false, due: '2026-03-01' },
  ];
  assert.equal((await db.from('conformance_tasks').insert(tasks)).error, null);

  const embedded = await db
    .from('conformance_projects')
    .select('id, name, tasks:conformance_tasks(title, done)')
    .eq('id', project.id)
    .order('title', { referencedTable: 'conformance_tasks', ascending: true })
    .single();
  assert.equal(embedded.error, null);
  assert.equal(embedded.data.name, 'Negozio, "centro"');
  assert.deepEqual(embedded.data.tasks.map((t) => t.title), ['alpha', 'beta', 'gamma (urgente)']);

  const filtered = await db
    .from('conformance_tasks')
    .select('title', { count: 'exact' })
    .eq('project_id', project.id)
    .or('done.eq.true,title.eq."gamma (urgente)"')
    .order('due', { ascending: false, nullsFirst: true });
  assert.equal(filtered.error, null);
  assert.equal(filtered.count, 2);
  assert.deepEqual(filtered.data.map((t) => t.title), ['beta', 'gamma (urgente)']);

  const listed = await db.from('conformance_tasks').select('title').in('title', ['alpha', 'gamma (urgente)'])
    .eq('project_id', project.id).order('title', { ascending: true });
  assert.deepEqual(listed.data.map((t) => t.title), ['alpha', 'gamma (urgente)']);

  const missing = await db.from('conformance_projects').select().eq('code', 'none').maybeSingle();
  assert.equal(missing.error, null);
  assert.equal(missing.data, null);

  const upserted = await db.from('conformance_projects')
    .upsert({ code, name: 'Rinominato' }, { onConflict: 'code' }).select().single();
  assert.equal(upserted.error, null);
  assert.equal(upserted.data.id, project.id);
  assert.equal(upserted.data.name, 'Rinominato');

  const duplicate = await db.from('conformance_projects').insert({ name: 'x', code });
  assert.equal(duplicate.error?.code, '23505');

  const sum = await db.rpc('conformance_sum', { a: 2, b: 40 });
  assert.equal(sum.error, null);
  assert.equal(sum.data, 42);
});

test('rest: another user sees none of the rows', async () => {
  const code = `P-${randomUUID().slice(0, 8)}`;
  await alice.client.from('conformance_projects').insert({ name: 'privato', code });
  const seen = await bob.client.from('conformance_projects').select().eq('code', code);
  assert.equal(seen.error, null);
  assert.deepEqual(seen.data, []);
  const anon = await newClient().from('conformance_projects').select();
  assert.deepEqual(anon.data ?? [], []);
});

test('storage: upload, signed link, download', async () => {
  const storage = alice.client.storage.from('conformance');
  const path = `${alice.user.id}/note-${randomUUID().slice(0, 6)}.txt`;
  const upload = await storage.upload(path, new Blob(['ciao dal negozio'], { type: 'text/plain' }), { upsert: false });
  assert.equal(upload.error, null);

  const signed = await storage.createSignedUrl(path, 60);
  assert.equal(signed.error, null);
  const fetched = await fetch(signed.data.signedUrl);
  assert.equal(fetched.status, 200);
  assert.equal(await fetched.text(), 'ciao dal negozio');

  const downloaded = await storage.download(path);
  assert.equal(downloaded.error, null);
  assert.equal(await downloaded.data.text(), 'ciao dal negozio');

  const foreign = await bob.client.storage.from('conformance').download(path);
  assert.notEqual(foreign.error, null);
});

// Realtime in both protocol versions: 2.0.0 is this client's default (JSON array frames, binary broadcasts),
// 1.0.0 what older clients and the program's own client speak. Each version gets clients of its own, signed in
// as alice and bob, whose transport remembers its sockets so that a test can cut one.
function realtimeClient(vsn, sockets) {
  class RememberedWebSocket extends WebSocket {
    constructor(...args) {
      super(...args);
      sockets.push(this);
    }
  }
  return createClient(url, publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: RememberedWebSocket, vsn, params: { eventsPerSecond: 50 }, reconnectAfterMs: () => 100 },
  });
}

async function signedIn(vsn, who) {
  const sockets = [];
  const client = realtimeClient(vsn, sockets);
  const { error } = await client.auth.signInWithPassword({ email: who.email, password: who.password });
  assert.equal(error, null);
  return { client, sockets };
}

function subscribed(channel, statuses = []) {
  channel.subscribe((status) => statuses.push(status));
  return waitFor(() => statuses.includes('SUBSCRIBED'), `subscription to ${channel.topic}`).then(() => channel);
}

async function insertTask(title) {
  const { data: project } = await alice.client.from('conformance_projects')
    .insert({ name: 'live', code: `L-${randomUUID().slice(0, 8)}` }).select().single();
  const { error } = await alice.client.from('conformance_tasks').insert({ project_id: project.id, title });
  assert.equal(error, null);
}

// Alice's company, made once through REST as she would make it at onboarding.
let companyId;
async function alicesCompany() {
  if (!companyId) {
    const { data, error } = await alice.client.from('companies')
      .insert({ user_id: alice.user.id, name: 'Conformance srl' }).select('id').single();
    assert.equal(error, null);
    companyId = data.id;
  }
  return companyId;
}

for (const vsn of ['1.0.0', '2.0.0']) {
  let a;
  let b;

  test(`realtime ${vsn}: the socket asks for its version and an insert reaches a subscriber`, async () => {
    a = await signedIn(vsn, alice);
    b = await signedIn(vsn, bob);
    const received = [];
    await subscribed(a.client
      .channel(`tasks-${randomUUID().slice(0, 6)}`)
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'conformance_tasks' }, (payload) => received.push(payload)));
    assert.match(a.sockets[0].url, new RegExp(`[?&]vsn=${vsn.replaceAll('.', '\\.')}(&|$)`));

    const title = `in diretta ${vsn}`;
    await insertTask(title);
    const change = await waitFor(() => received.find((p) => p.new?.title === title), 'the inserted row');
    assert.equal(change.eventType, 'INSERT');
    assert.equal(change.table, 'conformance_tasks');
  });

  test(`realtime ${vsn}: a broadcast reaches the other side, acknowledged`, async () => {
    const topic = `room-${randomUUID().slice(0, 6)}`;
    const heard = [];
    await subscribed(b.client.channel(topic).on('broadcast', { event: '*' }, (m) => heard.push(m)));
    const sender = await subscribed(a.client.channel(topic, { config: { broadcast: { ack: true } } }));
    assert.equal(await sender.send({ type: 'broadcast', event: 'ping', payload: { n: 1, città: 'Bari' } }), 'ok');
    await waitFor(() => heard.length > 0, 'the broadcast');
    assert.equal(heard[0].event, 'ping');
    assert.deepEqual(heard[0].payload, { n: 1, città: 'Bari' });

    if (vsn === '2.0.0') {
      // Only 2.0.0 carries raw bytes: the client sends them in a binary frame and receives them as an ArrayBuffer.
      const bytes = new Uint8Array([0, 1, 254, 255]);
      assert.equal(await sender.send({ type: 'broadcast', event: 'bytes', payload: bytes.buffer }), 'ok');
      const binary = await waitFor(() => heard.find((m) => m.event === 'bytes'), 'the binary broadcast');
      assert.deepEqual([...new Uint8Array(binary.payload)], [...bytes]);
    }
  });

  test(`realtime ${vsn}: a tracked presence joins the other side's state`, async () => {
    const topic = `presence-${randomUUID().slice(0, 6)}`;
    const joins = [];
    const watcher = await subscribed(b.client.channel(topic, { config: { presence: { key: 'bob' } } })
      .on('presence', { event: 'join' }, ({ key, newPresences }) => joins.push({ key, newPresences })));
    const tracked = await subscribed(a.client.channel(topic, { config: { presence: { key: 'alice' } } })
      .on('presence', { event: 'sync' }, () => {}));
    assert.equal(await tracked.track({ negozio: 'Bari' }), 'ok');
    const join = await waitFor(() => joins.find((j) => j.key === 'alice'), 'the presence join');
    assert.equal(join.newPresences[0].negozio, 'Bari');
    assert.equal(watcher.presenceState().alice[0].negozio, 'Bari');
  });

  test(`realtime ${vsn}: a private company topic lets its member in and refuses another user`, async () => {
    const company = await alicesCompany();
    const topic = `company-${company}`;
    const outcomes = {};
    for (const [who, client] of [['alice', a.client], ['bob', b.client]]) {
      const channel = client.channel(topic, { config: { private: true } });
      channel.subscribe((status, error) => { outcomes[who] ??= { status, error }; });
    }
    await waitFor(() => outcomes.alice && outcomes.bob, 'both answers');
    assert.equal(outcomes.alice.status, 'SUBSCRIBED');
    assert.equal(outcomes.bob.status, 'CHANNEL_ERROR');
    assert.match(outcomes.bob.error.message, new RegExp(`^Unauthorized: You do not have permissions to read from this Channel topic: ${topic}$`));
    await b.client.removeAllChannels();
  });

  test(`realtime ${vsn}: after the connection drops the client reconnects, rejoins and receives again`, async () => {
    const received = [];
    const statuses = [];
    await subscribed(a.client
      .channel(`again-${randomUUID().slice(0, 6)}`)
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'conformance_tasks' }, (payload) => received.push(payload)),
    statuses);
    const before = a.sockets.length;
    a.sockets.at(-1).terminate();
    await waitFor(() => a.sockets.length > before && statuses.filter((s) => s === 'SUBSCRIBED').length >= 2, 'the rejoin');

    const title = `dopo la riconnessione ${vsn}`;
    await insertTask(title);
    await waitFor(() => received.find((p) => p.new?.title === title), 'the row inserted after the reconnect');
    for (const who of [a, b]) await who.client.removeAllChannels();
  });
}
