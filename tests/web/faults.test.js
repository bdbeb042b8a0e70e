'use strict';
// The page under faults: no IndexedDB, an image that claims 2 GB, the dev node stopped and started again,
// and reloads in the middle of a send and of an NFT load. Each must end in a clear notice or a clean
// recovery, with the game still answering and nothing stored lost.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const net = require('node:net');
const { startDevNode, launchBrowser, phonePage, openGame, automation } = require('./support');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

const send = (page, command) => automation(page, command);
const wait = (page, kind, what, timeout = 30) => send(page, { cmd: 'wait', until: { [kind]: what }, timeout });
async function text(page, name) {
  const o = (await send(page, { cmd: 'dump' })).objects.find((x) => x.name === name && x.active);
  return o ? o.text : undefined;
}
async function nftsLoaded(page, atLeast = 2, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  let nfts;
  while (Date.now() < end) {
    nfts = await send(page, { cmd: 'nfts' });
    if (!nfts.loading && nfts.mints.length >= atLeast) return nfts;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`the NFTs did not load: ${JSON.stringify(nfts)}`);
}
async function logIn(page) {
  assert.equal((await send(page, { cmd: 'click', name: 'DevnetInGameWalletButton' })).ok, true);
  assert.equal((await wait(page, 'active', 'TabBarRoot')).ok, true);
}
async function restarted(page) {
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000 });
}
function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

test('without IndexedDB (a private window) the game plays and says that nothing will be kept', async () => {
  const node = await startDevNode(['--gift']);
  try {
    const page = await phonePage(browser);
    await page.evaluateOnNewDocument(() => { Object.defineProperty(window, 'indexedDB', { get: () => undefined }); });
    await openGame(page, node.urls.play);
    assert.equal((await wait(page, 'notice', 'nothing will be kept', 5)).ok, true);
    await logIn(page);
    await nftsLoaded(page);
    await page.close();
  } finally { await node.stop(); }
});

test('an image whose Content-Length says 2 GB is refused before its body is read; the list and the game go on', async () => {
  const node = await startDevNode(['--gift']);
  let bodyBytesSent = 0;
  const huge = http.createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': '*' };
    if (req.url === '/doc.json') {
      const body = JSON.stringify({ name: 'Giant', symbol: 'VNTY', description: 'claims 2 GB', image: `http://127.0.0.1:${huge.address().port}/huge.png` });
      res.writeHead(200, { ...cors, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
      return res.end(body);
    }
    res.writeHead(200, { ...cors, 'Content-Type': 'image/png', 'Content-Length': String(2 * 1024 * 1024 * 1024) });
    const chunk = Buffer.alloc(64 * 1024);
    const pump = () => { while (bodyBytesSent < 256 * 1024 * 1024 && res.write(chunk)) bodyBytesSent += chunk.length; };
    res.on('drain', pump);
    res.on('close', () => res.removeAllListeners('drain'));
    pump();
  });
  await new Promise((r) => huge.listen(0, '127.0.0.1', r));
  try {
    const page = await phonePage(browser);
    await openGame(page, node.urls.play);
    await logIn(page);
    const key = await text(page, 'WalletPubKeyText');
    const owned = (await (await fetch(`${node.urls.admin}/admin/collection`)).json()).owners[key];
    const target = owned[3];
    const r = await fetch(`${node.urls.admin}/admin/metadata`, { method: 'POST', body: JSON.stringify({ mint: target.mint, uri: `http://127.0.0.1:${huge.address().port}/doc.json` }) });
    assert.equal(r.status, 200, await r.text());
    await nftsLoaded(page);
    assert.equal((await send(page, { cmd: 'click', name: 'GetNFtsNotCachedButton' })).ok, true);
    assert.equal((await wait(page, 'log', 'larger than', 30)).ok, true, 'the refusal is said');
    await nftsLoaded(page);
    const dump = await send(page, { cmd: 'dump' });
    assert.equal(dump.ok, true, 'the game still answers');
    const card = dump.objects.find((o) => o.active && o.path.endsWith(`NftItem:${target.mint}/Headline`));
    assert.ok(card, 'the NFT stays listed, without its picture');
    assert.ok(bodyBytesSent < 64 * 1024 * 1024, `the page stopped reading early (${bodyBytesSent} bytes sent)`);
    await page.close();
  } finally { huge.close(); await node.stop(); }
});

test('the dev node stopped and started again: the websocket comes back and subscribes again, the game keeps running', async () => {
  const port = await freePort();
  let node = await startDevNode(['--gift', '--port', String(port)]);
  try {
    const page = await phonePage(browser);
    await openGame(page, node.urls.play);
    await logIn(page);
    await nftsLoaded(page);
    assert.equal((await send(page, { cmd: 'click', name: 'WalletButton' })).ok, true);
    const subscribed = async (want, seconds) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if ((await text(page, 'SubscriptionText')) === want) return true;
        await new Promise((r) => setTimeout(r, 200));
      }
      return false;
    };
    assert.equal(await subscribed('Subscribed', 20), true);
    await node.stop();
    assert.equal(await subscribed('Not Subscribed', 20), true, 'the drop is shown');
    assert.equal((await send(page, { cmd: 'dump' })).ok, true, 'the page keeps running without its node');
    node = await startDevNode(['--gift', '--port', String(port)]);
    assert.equal(await subscribed('Subscribed', 40), true, 'reconnected and subscribed again');
    await page.close();
  } finally { await node.stop(); }
});

test('a reload in the middle of a send and in the middle of an NFT load loses nothing that was stored', async () => {
  const node = await startDevNode(['--gift']);
  try {
    const page = await phonePage(browser);
    await openGame(page, node.urls.play);
    await logIn(page);
    const key = await text(page, 'WalletPubKeyText');
    await restarted(page); // the load had only begun
    await logIn(page);
    assert.equal(await text(page, 'WalletPubKeyText'), key, 'the keystore was kept');
    const loaded = await nftsLoaded(page);
    assert.ok(loaded.mints.length >= 10, 'a full list after the interrupted load');

    assert.equal((await send(page, { cmd: 'click', name: 'PhantomTransactionButton' })).ok, true);
    assert.equal((await send(page, { cmd: 'click', name: 'PhantomTransactionButton' })).ok, true);
    await restarted(page); // the transfer is in flight
    await logIn(page);
    assert.equal(await text(page, 'WalletPubKeyText'), key);
    await nftsLoaded(page);
    await send(page, { cmd: 'advance', seconds: 2 });
    const balance = await text(page, 'SolBalance');
    assert.ok(['1.00 sol', '0.90 sol'].includes(balance), `either before or after the transfer, never lost: ${balance}`);
    await page.close();
  } finally { await node.stop(); }
});

test('commands whose values have the wrong type are refused with the reason thrown inside the game, which goes on', async () => {
  const node = await startDevNode();
  try {
    const page = await phonePage(browser);
    await openGame(page, node.urls.play);
    // Each of these throws a C++ exception deep in the JSON library, caught by the automation's dispatch.
    for (const command of [{ cmd: 'step', frames: 'many' }, { cmd: 'advance', seconds: [1] }, { cmd: 'step', frames: null }]) {
      const answer = await send(page, command);
      assert.equal(answer.ok, false, JSON.stringify(command));
      assert.match(answer.error, /^bad command: \[json\.exception\./, JSON.stringify(command));
    }
    const before = (await send(page, { cmd: 'step', frames: 1 })).frame;
    assert.ok((await send(page, { cmd: 'step', frames: 2 })).frame >= before + 2); // the page's own frames run too
    assert.deepEqual(page.consoleLines.filter((l) => /pageerror|abort/i.test(l)), []);
    await page.close();
  } finally { await node.stop(); }
});
