'use strict';
// The page's storage: what the game wrote is there after a reload that comes at once, before (or in the
// middle of) the copy to IndexedDB; the localStorage journal that carries it is replayed at start, emptied
// once IndexedDB has the files, and entries that cannot apply are dropped without harm.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { SHOTS, useNodeAndBrowser, phonePage, openGame, gameDriver } = require('./support');

const shared = useNodeAndBrowser(['--gift']);
const PREFIX = 'vantry-journal:/vantry:';

async function freshGame() {
  const page = await phonePage(await shared.browser.createBrowserContext()); // storage of its own
  await openGame(page, shared.node.urls.play);
  return gameDriver(page, SHOTS);
}

async function reload(g) {
  await g.page.reload({ waitUntil: 'load' });
  await g.page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000 });
}

const journalKeys = (g) => g.page.evaluate((prefix) => Object.keys(localStorage).filter((k) => k.startsWith(prefix)), PREFIX);
const prefs = async (g) => (await g.send({ cmd: 'prefs' })).prefs;

// Copies to IndexedDB that start from now on never finish: what a page closed in the middle of one sees.
const stallCopies = (g) => g.page.evaluate(() => {
  const syncfs = Module.FS.syncfs;
  window.stalledCopies = 0;
  Module.FS.syncfs = (populate, callback) => {
    if (populate) return syncfs(populate, callback);
    window.stalledCopies++;
  };
});

async function login(g) {
  assert.equal((await g.click('DevnetInGameWalletButton')).ok, true);
  assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true);
  return g.nftsLoaded();
}

async function selectFirst(g) {
  const { mints } = await g.send({ cmd: 'nfts' });
  const mint = mints[0];
  await g.advance(3);
  assert.equal((await g.click(`NftItem:${mint}`)).ok, true);
  assert.equal((await g.click('SelectButton')).ok, true);
  await g.advance(0.5);
  assert.equal((await g.send({ cmd: 'nfts' })).selected, mint);
  return mint;
}

test('a new keystore and a selection survive a reload in the middle of the copy to IndexedDB; the journal empties once IndexedDB has them', async () => {
  const g = await freshGame();
  await stallCopies(g);
  await login(g);
  const key = await g.text('WalletPubKeyText');
  const mint = await selectFirst(g);
  const before = await prefs(g);
  assert.ok((await g.page.evaluate(() => window.stalledCopies)) > 0, 'the game asked for copies that never finished');
  assert.ok((await journalKeys(g)).length > 0);

  await reload(g); // no wait: IndexedDB has none of it
  assert.deepEqual(await prefs(g), before, 'the preferences as they were written');
  await login(g);
  assert.equal(await g.text('WalletPubKeyText'), key, 'the same wallet, from the journaled keystore');
  assert.equal((await g.send({ cmd: 'nfts' })).selected, mint);

  // The replay is copied to IndexedDB at start; once that is done the journal is empty, and a reload
  // finds the same from IndexedDB alone.
  await g.page.waitForFunction((prefix) => !Object.keys(localStorage).some((k) => k.startsWith(prefix)), { timeout: 20000, polling: 100 }, PREFIX);
  await reload(g);
  await login(g);
  assert.equal(await g.text('WalletPubKeyText'), key);
  assert.equal((await g.send({ cmd: 'nfts' })).selected, mint);
  await g.page.close();
});

test('a preference changed just before a reload is there after it, without waiting for IndexedDB', async () => {
  const g = await freshGame();
  await login(g);
  const { mints } = await g.send({ cmd: 'nfts' });
  await g.advance(3);
  for (const mint of mints.slice(0, 2)) {
    assert.equal((await g.click(`NftItem:${mint}`)).ok, true);
    assert.equal((await g.click('SelectButton')).ok, true);
    await g.advance(0.2);
    const written = await prefs(g);
    await reload(g);
    assert.deepEqual(await prefs(g), written, `the selection of ${mint}`);
    await login(g);
    assert.equal((await g.send({ cmd: 'nfts' })).selected, mint);
    await g.advance(3);
  }
  await g.page.close();
});

test('journal entries that cannot apply are dropped; the ones that can are applied in order', async () => {
  const g = await freshGame();
  const b64 = (text) => Buffer.from(text).toString('base64');
  const entries = {
    '000000000001:x': JSON.stringify({ op: 'put', path: '/vantry/prefs.json', mode: 420, data: b64('{"TestXp4":7,"Other":"gone"}') }),
    '000000000002:x': JSON.stringify({ op: 'put', path: '/vantry/prefs.json', mode: 420, data: b64('{"TestXp4":41}') }),
    '000000000003:x': '{not json',
    '000000000004:x': JSON.stringify({ op: 'put', path: '/fonts/DejaVuSans.ttf', mode: 420, data: b64('not a font') }),
    '000000000005:x': JSON.stringify({ op: 'put', path: '/vantry/../fonts/DejaVuSans.ttf', mode: 420, data: b64('x') }),
    '000000000006:x': JSON.stringify({ op: 'rm', path: '/vantry' }),
    '000000000007:x': JSON.stringify({ op: 'chmod', path: '/vantry/prefs.json' }),
    '000000000008:x': JSON.stringify({ op: 'put', path: '/vantry/notes/a.txt', mode: 420, data: 42 }),
    '000000000009:x': JSON.stringify({ op: 'put', path: '/vantry/gone.txt', mode: 420, data: b64('soon removed') }),
    '000000000010:x': JSON.stringify({ op: 'rm', path: '/vantry/gone.txt' }),
  };
  await g.page.evaluate((prefix, all) => {
    for (const [k, v] of Object.entries(all)) localStorage.setItem(prefix + k, v);
  }, PREFIX, entries);
  await reload(g);
  assert.equal((await prefs(g)).TestXp4, 41, 'the later write wins');
  assert.equal((await prefs(g)).Other, undefined);
  const files = await g.page.evaluate(() => ({
    font: Module.FS.stat('/fonts/DejaVuSans.ttf').size,
    gone: Module.FS.analyzePath('/vantry/gone.txt').exists,
  }));
  assert.ok(files.font > 100000, 'the font is untouched');
  assert.equal(files.gone, false);
  assert.equal(await g.active('DevnetInGameWalletButton'), true, 'the game drew its login screen');
  await g.page.waitForFunction((prefix) => !Object.keys(localStorage).some((k) => k.startsWith(prefix)), { timeout: 20000, polling: 100 }, PREFIX);
  await g.page.close();
});
