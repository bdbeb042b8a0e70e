'use strict';
// The page's wallets end to end: the dev node's test wallet registers through the Wallet Standard after
// the game has started, gets its own button on the login screen, logs in, signs the game's transactions;
// and what the game does when the wallet refuses or signs other bytes. Screenshots go to
// docs/screenshots/web/.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, startDevNode, launchBrowser, phonePage, openGame, gameDriver } = require('./support');

const SHOTS = path.join(ROOT, 'docs/screenshots/web');
const BUTTON = 'WalletButton:Vantry Test Wallet';
let node;
let browser;

before(async () => {
  node = await startDevNode();
  browser = await launchBrowser();
  fs.mkdirSync(SHOTS, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
  if (node) await node.stop();
});

function driver(page) {
  const d = gameDriver(page, SHOTS);
  d.wallet = (options) => page.evaluate((o) => window.__vantryTestWallet.set(o), options);
  d.requests = () => page.evaluate(() => window.__vantryTestWallet.state.requests.slice());
  // The demonstration transfer: a first tap arms the button, the second sends.
  d.transfer = async () => {
    assert.equal((await d.click('PhantomTransactionButton')).ok, true);
    assert.equal((await d.click('PhantomTransactionButton')).ok, true);
  };
  return d;
}

async function collection() {
  const r = await fetch(`${node.urls.admin}/admin/collection`);
  return r.json();
}

// The game, then the test wallet injected after it started (a wallet that registers late).
async function gameWithTestWallet() {
  const page = await phonePage(browser);
  await openGame(page, node.urls.play);
  const g = driver(page);
  assert.equal(await g.active(BUTTON), false, 'no wallet button before a wallet registers');
  await page.addScriptTag({ url: `${node.urls.play}test-wallet.js` });
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true, 'the late wallet gets its button');
  g.keys = await page.evaluate(() => window.__vantryTestWallet.keys());
  return g;
}

async function login(g) {
  assert.equal((await g.click(BUTTON)).ok, true);
  assert.equal((await g.wait('active', 'TabBarRoot')).ok, true);
  await g.nftsLoaded();
  assert.equal(await g.text('WalletPubKeyText'), g.keys[0], 'the wallet\'s own account');
}

test('Wallet Standard typical road: the late wallet\'s button, login, its NFTs with scores, a run, submit signed by the wallet, finalized', async () => {
  const g = await gameWithTestWallet();
  await g.shot('wallet-list');
  await login(g);
  const owned = (await collection()).owners[g.keys[0]];
  const pilot = owned[3];
  const card = `/NftItemListView/NftItem:${pilot.mint}/PowerLevel`;
  assert.equal((await g.wait('active', `NftItem:${pilot.mint}`, 20)).ok, true);
  assert.equal(await g.text(card), 'Score: 0');
  await g.advance(3);
  assert.equal((await g.click(`NftItem:${pilot.mint}`)).ok, true);
  assert.equal((await g.click('SelectButton')).ok, true);
  assert.equal((await g.wait('notice', `${pilot.name} selected`, 5)).ok, true);

  await g.send({ cmd: 'autopilot', on: true });
  assert.equal((await g.click('StartGameButton')).ok, true);
  await g.advance(4);
  await g.send({ cmd: 'autopilot', on: false });
  for (let i = 0; i < 80 && !(await g.send({ cmd: 'state' })).dead; i++) {
    await g.send({ cmd: 'tap' });
    await g.advance(0.15);
  }
  await g.advance(4);
  const state = await g.send({ cmd: 'state' });
  assert.equal(state.screen, 'GameOverScreen');
  assert.ok(state.score > 0, `score ${state.score}`);
  assert.equal((await g.click('SubmitHighscoreButton')).ok, true);
  assert.equal((await g.wait('notice', 'Transaction finalized', 40)).ok, true);
  await g.advance(2);
  assert.equal(await g.text(card), `Score: ${state.score}`);
  assert.deepEqual(await g.requests(), ['connect', 'signTransaction'], 'one prompt to connect, one to sign');
  await g.page.close();
});

test('Wallet Standard refusals: a refused login, a refused signature and a signature over other bytes send nothing; then it works', async () => {
  const g = await gameWithTestWallet();
  await g.wallet({ mode: 'reject' });
  assert.equal((await g.click(BUTTON)).ok, true);
  assert.equal((await g.wait('notice', 'The wallet refused', 10)).ok, true);
  assert.equal(await g.active('TabBarRoot'), false, 'still on the login screen');
  await g.shot('wallet-login-refused');
  await g.advance(4);

  await g.wallet({ mode: 'approve' });
  await login(g);
  await g.advance(3);
  const balance = await g.text('SolBalance');
  const signatures = async () => (await (await fetch(node.urls.rpc, { method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'getSignaturesForAddress', params: [g.keys[0]] }) })).json()).result.length;
  const before = await signatures();

  await g.wallet({ mode: 'reject' });
  await g.transfer();
  assert.equal((await g.wait('notice', 'The wallet refused', 10)).ok, true);
  await g.shot('wallet-sign-refused');
  await g.advance(4);

  await g.wallet({ mode: 'wrong-bytes' });
  await g.transfer();
  assert.equal((await g.wait('notice', 'does not verify', 10)).ok, true);
  await g.shot('wallet-wrong-bytes');
  await g.advance(4);
  assert.equal(await signatures(), before, 'nothing reached the node');
  assert.equal(await g.text('SolBalance'), balance);

  await g.wallet({ mode: 'approve' });
  await g.transfer();
  assert.equal((await g.wait('notice', 'Transaction finalized', 40)).ok, true);
  assert.equal(await signatures(), before + 1);
  await g.page.close();
});
