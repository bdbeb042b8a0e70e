'use strict';
// The browser build end to end: the page the dev node serves under /play/, in Debian's chromium on a phone
// viewport, driven through window.vantry.automation (the desktop binary's protocol) and real touch taps.
// Screenshots of each screen go to docs/screenshots/web/.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { SHOTS, useNodeAndBrowser, phonePage, openGame, gameDriver } = require('./support');

const shared = useNodeAndBrowser(['--gift']);
const collection = shared.collection;
const driver = (page) => gameDriver(page, SHOTS);

// Where a point of the game's 720×1280 layout (centre origin, y up) is on the page, in CSS pixels.
async function pagePoint(page, x, y) {
  return page.evaluate((gx, gy) => {
    const r = Module.canvas.getBoundingClientRect();
    const s = Math.min(r.width / 720, r.height / 1280);
    return { x: r.left + r.width / 2 + gx * s, y: r.top + r.height / 2 - gy * s };
  }, x, y);
}

// The text at `suffix` once it says `expected`, else what it says after `seconds` of real time: what follows
// a node's answer (a balance, a score read back) arrives in the page's own frames, which `advance` does not
// wait for.
async function textBecomes(g, suffix, expected, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  let text = await g.text(suffix);
  while (text !== expected && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100));
    text = await g.text(suffix);
  }
  return text;
}

async function newGame() {
  const page = await phonePage(shared.browser);
  await openGame(page, shared.node.urls.play);
  return driver(page);
}

test('the login screen draws in the phone viewport, offers only what works in a page, and answers automation lines', async () => {
  const g = await newGame();
  const bad = await g.page.evaluate(() => window.vantry.automation('not json'));
  assert.equal(bad, '{"ok":false,"error":"a command is a JSON object with a text \\"cmd\\""}', 'the desktop answer, byte for byte');
  assert.equal(await g.active('DevnetInGameWalletButton'), true);
  assert.equal(await g.active('PhantomLoginButton'), false, 'the deep-link wallet cannot call a page back');
  const canvas = await g.page.evaluate(() => ({ w: Module.canvas.width, h: Module.canvas.height, cssW: Module.canvas.clientWidth }));
  assert.deepEqual(canvas, { w: 1170, h: 2532, cssW: 390 }, 'the whole portrait viewport at devicePixelRatio 3');
  await g.shot('login');

  // A wider screen letterboxes, and the game follows the resize.
  await g.page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await g.advance(0.1);
  const wide = await g.page.evaluate(() => ({ w: Module.canvas.width, h: Module.canvas.height }));
  assert.deepEqual(wide, { w: 405, h: 720 });
  await g.page.close();
});

test('typical road: tap login, the gift listed with scores, select, a run, submit, finalized, and all of it after a reload', async () => {
  const g = await newGame();
  const login = await pagePoint(g.page, 0, -20);
  await g.page.touchscreen.tap(login.x, login.y);
  assert.equal((await g.wait('active', 'TabBarRoot')).ok, true, 'a real tap on the in-app wallet button logs in');
  await g.nftsLoaded();
  const key = await g.text('WalletPubKeyText');
  assert.ok(key.length >= 32, key);
  const owned = (await collection()).owners[key];
  assert.ok(Array.isArray(owned), 'the node gave the new wallet its gift');
  const pilot = owned[3];
  const card = `/NftItemListView/NftItem:${pilot.mint}/PowerLevel`;
  assert.equal(await g.text(card), 'Score: 0');
  assert.equal(await textBecomes(g, 'SolBalance', '1.00 sol'), '1.00 sol');
  await g.advance(3); // the login notices go
  await g.shot('nft-list');

  assert.equal((await g.click(`NftItem:${pilot.mint}`)).ok, true);
  await g.shot('context-menu');
  assert.equal((await g.click('SelectButton')).ok, true);
  assert.equal((await g.wait('notice', `${pilot.name} selected`, 5)).ok, true);
  assert.equal((await g.send({ cmd: 'nfts' })).selected, pilot.mint);

  const { score } = await g.run(6, () => g.shot('run'));
  await g.shot('game-over');

  assert.equal((await g.click('SubmitHighscoreButton')).ok, true);
  assert.equal((await g.wait('notice', 'Transaction finalized', 40)).ok, true);
  assert.equal(await textBecomes(g, 'GameOverNftCard/PowerLevel', `Score: ${score}`), `Score: ${score}`, 'read again once confirmed');
  assert.equal(await g.text(card), `Score: ${score}`);
  await g.shot('game-over-submitted');
  const xp = (await g.send({ cmd: 'prefs' })).prefs.TestXp4;
  assert.equal(xp, score);

  // A reload: the keystore, the selection, the score and the experience come back from IndexedDB.
  await g.page.reload({ waitUntil: 'load' });
  await g.page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000 });
  const prefs = (await g.send({ cmd: 'prefs' })).prefs;
  assert.equal(prefs.TestXp4, xp);
  assert.equal((await g.click('DevnetInGameWalletButton')).ok, true);
  assert.equal((await g.wait('active', 'TabBarRoot')).ok, true);
  await g.nftsLoaded();
  assert.equal(await g.text('WalletPubKeyText'), key, 'the same wallet, from the stored keystore');
  assert.equal((await g.send({ cmd: 'nfts' })).selected, pilot.mint);
  assert.equal(await textBecomes(g, card, `Score: ${score}`), `Score: ${score}`);
  await g.page.close();
});

test('the 0.1 SOL transfer from the wallet screen ends in "Transaction finalized", and the burn of a gifted NFT in its confirmation', async () => {
  const g = await newGame();
  assert.equal((await g.click('DevnetInGameWalletButton')).ok, true);
  assert.equal((await g.wait('active', 'TabBarRoot')).ok, true);
  await g.nftsLoaded();
  const key = await g.text('WalletPubKeyText');
  await g.advance(3);
  assert.equal((await g.click('PhantomTransactionButton')).ok, true);
  assert.equal((await g.click('PhantomTransactionButton')).ok, true, 'the second tap confirms');
  assert.equal((await g.wait('notice', 'Transaction finalized', 40)).ok, true);
  assert.equal(await textBecomes(g, 'SolBalance', '0.90 sol'), '0.90 sol', 'read again once the node has answered');
  await g.shot('after-transfer');

  const owl = (await collection()).owners[key][5];
  await g.advance(3);
  assert.equal((await g.click(`NftItem:${owl.mint}`)).ok, true);
  assert.equal((await g.click('BurnButton')).ok, true);
  assert.equal((await g.click('BurnButton')).ok, true, 'the second tap confirms');
  assert.equal((await g.wait('notice', `Burning ${owl.name}`)).ok, true);
  assert.equal((await g.wait('notice', `${owl.name} burned`, 40)).ok, true);
  await g.advance(0.1);
  assert.equal(await g.active(`NftItem:${owl.mint}`), false);
  assert.ok(!(await g.send({ cmd: 'nfts' })).mints.includes(owl.mint));
  await g.page.close();
});
