'use strict';
// The Mobile Wallet Adapter road end to end in Chromium on the phone viewport: the page opens the
// association link (handed here to the dev node's stand-in wallet app, which then serves that port as a
// wallet app would), the player taps the page's "Open wallet app" sheet where the browser needs a gesture,
// and the game logs in, signs and sends through the wallet app; refusals and bad answers are notices with
// nothing sent; after a reload, logging in and the next request reauthorize with the kept auth_token.
// Screenshots go to docs/screenshots/web/.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { SHOTS, useNodeAndBrowser, phonePage, openGame, gameDriver } = require('./support');

const BUTTON = 'WalletButton:Mobile Wallet Adapter';
const shared = useNodeAndBrowser();
const { admin, signatures } = shared;
const walletApp = (options) => admin('/admin/mwa', options);

// The game in a page whose wallet links go to the stand-in (as Android hands them to the wallet app).
async function game() {
  const page = await phonePage(await shared.browser.createBrowserContext()); // storage of its own
  const links = [];
  await page.exposeFunction('vantryOpenWalletLink', async (uri) => {
    links.push(uri);
    await admin('/admin/mwa/associate', { uri });
  });
  await openGame(page, shared.node.urls.play);
  const g = gameDriver(page, SHOTS);
  g.links = links;
  // A notice the player must see; the page's last lines tell why where it did not come.
  g.notice = async (text, seconds = 20, why = '') => {
    const w = await g.wait('notice', text, seconds);
    if (w.ok) return;
    const sheet = Boolean(await page.$('#vantry-mwa'));
    assert.fail(`${why} no notice "${text}" (wallet app: ${JSON.stringify(await walletApp({}))}; sheet up: ${sheet}): ${page.consoleLines.slice(-8).join(' | ')}`);
  };
  g.account = (await (await fetch(`${shared.node.urls.play}test-wallet.json`)).json()).accounts[0].address;
  // The demonstration transfer: a first tap arms the button, the second sends. Each tap (an automation
  // call carries the browser's user activation, as a player's tap does) opens the wallet app at once.
  g.transfer = async () => {
    assert.equal((await g.click('PhantomTransactionButton')).ok, true);
    assert.equal((await g.click('PhantomTransactionButton')).ok, true);
  };
  return g;
}

async function login(g) {
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true, 'the wallet app road has its button');
  assert.equal((await g.click(BUTTON)).ok, true);
  assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true);
  await g.nftsLoaded();
  assert.equal(await g.text('WalletPubKeyText'), g.account, 'the wallet app\'s account');
}

test('MWA typical road: login through the wallet app, its NFTs, a run, submit signed in the wallet app, finalized; after a reload the kept token reauthorizes without a prompt', async () => {
  await walletApp({ mode: 'approve', signs: true, clear: true });
  const g = await game();
  await g.wait('active', BUTTON, 10);
  await g.shot('mwa-wallet-list');
  await login(g);
  assert.match(g.links[0], /^solana-wallet:\/v1\/associate\/local\?association=[A-Za-z0-9_.-]{87,88}&port=\d{5}&v=v1$/);

  const owned = (await admin('/admin/collection')).owners[g.account];
  const pilot = owned[2];
  const card = `NftItemListView/NftItem:${pilot.mint}/PowerLevel`; // the list is named after the collection
  assert.equal((await g.wait('active', `NftItem:${pilot.mint}`, 20)).ok, true);
  assert.equal(await g.text(card), 'Score: 0');
  await g.advance(3);
  await g.select(pilot);
  const state = await g.run();
  // The node takes 6 s for the blockhash, so the request comes after the tap's activation ran out (5 s)
  // and the page asks for a tap of its own. Puppeteer runs whatever a test evaluates in the page as a user
  // gesture, so nothing may touch the page until the sheet is up: a wait that polled for the sheet gave a
  // request that came late (a loaded machine) a fresh activation, and the wallet app opened without the
  // sheet. The page says itself when the sheet comes.
  await g.page.evaluate(() => {
    const watch = new MutationObserver(() => {
      if (!document.getElementById('vantry-mwa-open')) return;
      watch.disconnect();
      console.log('test: the sheet is up');
    });
    watch.observe(document.body, { childList: true, subtree: true });
  });
  const sheetUp = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no "Open wallet app" sheet within 40 s')), 40000);
    g.page.on('console', (m) => { if (m.text() === 'test: the sheet is up') { clearTimeout(timer); resolve(); } });
  });
  await admin('/admin/fault', { method: 'getLatestBlockhash', delayMs: 6000, times: 1 });
  assert.equal((await g.click('SubmitHighscoreButton')).ok, true);
  await sheetUp;
  await g.shot('mwa-open-wallet-app');
  const associations = g.links.length;
  await g.page.tap('#vantry-mwa-open');
  await g.notice('Transaction finalized', 40);
  await g.advance(2);
  assert.equal(await g.text('GameOverNftCard/PowerLevel'), `Score: ${state.score}`);
  assert.equal(await g.text(card), `Score: ${state.score}`);
  assert.equal(g.links.length, associations + 1, 'the sheet\'s tap opened the wallet app');
  assert.deepEqual((await walletApp({})).requests,
    ['get_capabilities', 'authorize', 'get_capabilities', 'reauthorize', 'sign_transactions'], 'one prompt to authorize, then the kept token');
  const kept = await g.page.evaluate(() => JSON.parse(localStorage.getItem('vantry.mwa')));
  assert.deepEqual(Object.keys(kept).sort(), ['account', 'authToken', 'chain', 'signs', 'walletIcon', 'walletName', 'walletUriBase'], 'no key is kept');
  assert.equal(g.page.consoleLines.some((l) => l.includes(kept.authToken)), false, 'the token is never logged');

  // A reload: the remembered wallet reconnects from what was kept, without the list and without the wallet
  // app; the next request reauthorizes with the kept token (no prompt in the wallet app).
  await walletApp({ clear: true });
  await g.page.reload({ waitUntil: 'load' });
  await g.page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000 });
  assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true, 'logged in again without a tap');
  assert.deepEqual((await walletApp({})).requests, []);
  const before = await signatures(g.account);
  await g.advance(3);
  await g.transfer();
  await g.notice('Transaction finalized', 40);
  assert.equal(await signatures(g.account), before + 1);
  assert.deepEqual((await walletApp({})).requests, ['get_capabilities', 'reauthorize', 'sign_transactions']);
  await g.page.close();
});

test('MWA refusals: a refused authorization, a refused signature, other bytes and a dropped connection each a notice with nothing sent', async () => {
  await walletApp({ mode: 'refuse-authorize', signs: true, clear: true });
  const g = await game();
  await g.page.evaluate(() => localStorage.removeItem('vantry.mwa'));
  assert.equal((await g.click(BUTTON)).ok, true);
  await g.notice('did not authorize this game', 20);
  assert.equal(await g.active('TabBarRoot'), false, 'still on the login screen');
  await g.shot('mwa-login-refused');
  await g.advance(4);

  await walletApp({ mode: 'approve' });
  assert.equal((await g.click(BUTTON)).ok, true);
  assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true);
  await g.nftsLoaded();
  await g.advance(3);
  const balance = await g.text('SolBalance');
  const before = await signatures(g.account);

  for (const [mode, notice, shot] of [['refuse-sign', 'did not sign', 'mwa-sign-refused'], ['wrong-bytes', 'does not verify', 'mwa-wrong-bytes'], ['drop', 'closed the connection', null]]) {
    await walletApp({ mode });
    await g.transfer();
    await g.notice(notice, 20, mode);
    if (shot) await g.shot(shot);
    await g.advance(4);
  }
  assert.equal(await signatures(g.account), before, 'nothing reached the node');
  assert.equal(await g.text('SolBalance'), balance);

  await walletApp({ mode: 'approve' });
  await g.transfer();
  await g.notice('Transaction finalized', 40);
  assert.equal(await signatures(g.account), before + 1);
  await g.page.close();
});

test('MWA sign-and-send only: the wallet app sends the score and the game follows its signature; a signature over other bytes is refused with nothing sent', async () => {
  await walletApp({ mode: 'approve', signs: false, clear: true });
  const g = await game();
  await g.page.evaluate(() => localStorage.removeItem('vantry.mwa'));
  await login(g);
  const pilot = (await admin('/admin/collection')).owners[g.account][1];
  assert.equal((await g.wait('active', `NftItem:${pilot.mint}`, 20)).ok, true);
  await g.advance(3);
  await g.select(pilot);
  const before = await signatures(g.account);
  const state = await g.run();

  await walletApp({ mode: 'wrong-bytes' });
  assert.equal((await g.click('SubmitHighscoreButton')).ok, true);
  await g.notice('sent something else', 20);
  await g.advance(3); // the notices before it make way
  await g.shot('mwa-sent-other-bytes');
  await g.advance(2);
  assert.equal(await signatures(g.account), before, 'nothing reached the node');

  await walletApp({ mode: 'approve', clear: true });
  assert.equal(await g.interactable('SubmitHighscoreButton'), true, 'the score can be sent again');
  assert.equal((await g.click('SubmitHighscoreButton')).ok, true);
  await g.notice('Transaction finalized', 40);
  assert.equal(await signatures(g.account), before + 1, 'the wallet app sent it');
  assert.deepEqual((await walletApp({})).requests, ['get_capabilities', 'reauthorize', 'sign_and_send_transactions']);
  await g.advance(2);
  assert.equal(await g.text('GameOverNftCard/PowerLevel'), `Score: ${state.score}`);
  await g.page.close();
});

// The colour of the page's pixel at a point of the game's 720×1280 layout (centre origin, y up), read back
// from a screenshot.
async function pixelAt(page, gx, gy) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (b64, x, y) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const r = Module.canvas.getBoundingClientRect();
    const s = Math.min(r.width / 720, r.height / 1280);
    const k = img.width / window.innerWidth;
    const c = new OffscreenCanvas(img.width, img.height).getContext('2d');
    c.drawImage(img, 0, 0);
    return Array.from(c.getImageData(Math.round((r.left + r.width / 2 + x * s) * k), Math.round((r.top + r.height / 2 - y * s) * k), 1, 1).data.slice(0, 3));
  }, png, gx, gy);
}

test('MWA icon: the road\'s own until a wallet app authorizes, then the wallet app\'s, on a plate that stands off the button', async () => {
  await walletApp({ mode: 'approve', signs: true, clear: true });
  const g = await game();
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true);
  const white = (p) => p.every((v) => v > 235);
  const far = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) > 120;
  const face = await pixelAt(g.page, 215, 150);
  assert.equal(await g.active(`${BUTTON}IconPlate`), true);
  assert.equal(white(await pixelAt(g.page, -190, 140)), false, 'the road\'s phone, not the wallet app\'s square');
  assert.ok(far(await pixelAt(g.page, -190 - 41, 140), face), 'the plate stands off the violet face');
  await g.shot('mwa-icon-road');

  await login(g);
  assert.equal((await g.click('WalletButton')).ok, true);
  assert.equal((await g.click('LogOutButton')).ok, true);
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true);
  await g.advance(15); // the login's notices go
  assert.equal(white(await pixelAt(g.page, -190, 140)), true, 'the wallet app\'s own icon, a white square on amber');
  assert.ok(far(await pixelAt(g.page, -190 - 41, 140), face), 'the plate stands off the violet face');
  await g.shot('mwa-icon-wallet-app');
  await g.page.close();
});
