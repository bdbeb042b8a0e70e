'use strict';
// The page's wallets end to end: the dev node's test wallet registers through the Wallet Standard after
// the game has started, gets its own button on the login screen, logs in, signs the game's transactions;
// and what the game does when the wallet refuses or signs other bytes. Screenshots go to
// docs/screenshots/web/.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { SHOTS, useNodeAndBrowser, phonePage, openGame, gameDriver } = require('./support');

const BUTTON = 'WalletButton:Vantry Test Wallet';
const shared = useNodeAndBrowser();
const collection = shared.collection;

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

// The game, then the test wallet injected after it started (a wallet that registers late); `query`
// switches the wallet's kind (test-wallet.js?send-only).
async function gameWithTestWallet(query = '', pageQuery = '') {
  const page = await phonePage(await shared.browser.createBrowserContext()); // storage of its own
  await openGame(page, `${shared.node.urls.play}${pageQuery}`);
  const g = driver(page);
  assert.equal(await g.active(BUTTON), false, 'no wallet button before a wallet registers');
  await page.addScriptTag({ url: `${shared.node.urls.play}test-wallet.js${query}` });
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true, 'the late wallet gets its button');
  g.keys = await page.evaluate(() => window.__vantryTestWallet.keys());
  return g;
}

// A page whose test wallet is there before the page's own scripts, as an extension's is, and again after
// every reload; `options` as window.__vantryTestWalletOptions.
async function pageWithWalletFirst(options = {}) {
  const page = await phonePage(await shared.browser.createBrowserContext()); // storage of its own
  const source = await (await fetch(`${shared.node.urls.play}test-wallet.js`)).text();
  await page.evaluateOnNewDocument(`window.__vantryTestWalletOptions = ${JSON.stringify(options)};\n${source}`);
  await openGame(page, shared.node.urls.play);
  const g = driver(page);
  g.keys = await page.evaluate(() => window.__vantryTestWallet.keys());
  return g;
}

// The signatures of the wallet's first account the node has seen.
async function signatures(g) {
  const body = { jsonrpc: '2.0', id: 1, method: 'getSignaturesForAddress', params: [g.keys[0]] };
  const r = await fetch(shared.node.urls.rpc, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  return (await r.json()).result.length;
}

async function login(g) {
  assert.equal((await g.click(g.button || BUTTON)).ok, true);
  assert.equal((await g.wait('active', 'TabBarRoot')).ok, true);
  await g.nftsLoaded();
  assert.equal(await g.text('WalletPubKeyText'), g.keys[0], 'the wallet\'s own account');
}

// The transfer refused by the wallet, then answered with a signature over other bytes (told as `otherBytes`,
// shot as `shot`): each a notice and nothing sent. Yields the count of the account's signatures before.
async function refusedTransfers(g, otherBytes, shot) {
  const before = await signatures(g);
  await g.wallet({ mode: 'reject' });
  await g.transfer();
  assert.equal((await g.wait('notice', 'The wallet refused', 10)).ok, true);
  await g.advance(4);
  await g.wallet({ mode: 'wrong-bytes' });
  await g.transfer();
  assert.equal((await g.wait('notice', otherBytes, 10)).ok, true);
  await g.shot(shot);
  await g.advance(4);
  assert.equal(await signatures(g), before, 'nothing reached the node');
  return before;
}

// Login, a pilot from the wallet's NFTs (the one at `which`, not flown before), a run and its score
// submitted through the wallet, finalized and on the card.
async function typicalRoad(g, which) {
  await login(g);
  const owned = (await collection()).owners[g.keys[0]];
  const pilot = owned[which];
  const card = `/NftItemListView/NftItem:${pilot.mint}/PowerLevel`;
  assert.equal((await g.wait('active', `NftItem:${pilot.mint}`, 20)).ok, true);
  assert.equal(await g.text(card), 'Score: 0');
  await g.advance(3);
  await g.select(pilot);
  const state = await g.run();
  assert.equal((await g.click('SubmitHighscoreButton')).ok, true);
  assert.equal((await g.wait('notice', 'Transaction finalized', 40)).ok, true);
  await g.advance(2);
  assert.equal(await g.text(card), `Score: ${state.score}`);
}

test('Wallet Standard typical road: the late wallet\'s button, login, its NFTs with scores, a run, submit signed by the wallet, finalized', async () => {
  const g = await gameWithTestWallet();
  await g.shot('wallet-list');
  await typicalRoad(g, 3);
  assert.deepEqual(await g.requests(), ['connect', 'signTransaction'], 'one prompt to connect, one to sign');
  await g.page.close();
});

test('a wallet that only signs and sends: the typical road through it, the game following the signature it reports; a refusal and a signature over other bytes send nothing', async () => {
  const g = await gameWithTestWallet('?send-only');
  await typicalRoad(g, 4);
  assert.deepEqual(await g.requests(), ['connect', 'signAndSendTransaction'], 'the wallet sent the score itself');
  await g.advance(3);
  const before = await refusedTransfers(g, 'sent something else', 'wallet-sent-other-bytes');

  await g.wallet({ mode: 'approve' });
  await g.transfer();
  assert.equal((await g.wait('notice', 'Transaction finalized', 40)).ok, true);
  assert.equal(await signatures(g), before + 1);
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
  const before = await signatures(g);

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
  assert.equal(await signatures(g), before, 'nothing reached the node');
  assert.equal(await g.text('SolBalance'), balance);

  await g.wallet({ mode: 'approve' });
  await g.transfer();
  assert.equal((await g.wait('notice', 'Transaction finalized', 40)).ok, true);
  assert.equal(await signatures(g), before + 1);
  await g.page.close();
});

test('the wallet ends the session: another account, then a disconnect, each a notice and the login again; a wallet that never answers is given up on', async () => {
  const g = await gameWithTestWallet('', '?wallet-reply-seconds=5');
  await login(g);
  await g.advance(3);
  await g.wallet({ account: 1 });
  assert.equal((await g.wait('notice', 'switched to another account', 10)).ok, true);
  assert.equal(await g.active('TabBarRoot'), false, 'back on the login screen');
  assert.equal(await g.interactable(BUTTON), true);
  assert.equal((await g.send({ cmd: 'nfts' })).mints.length, 0, 'the old account\'s NFTs are gone');
  await g.shot('wallet-account-changed');
  await g.advance(4);

  assert.equal((await g.click(BUTTON)).ok, true);
  assert.equal((await g.wait('active', 'TabBarRoot')).ok, true);
  assert.equal(await g.text('WalletPubKeyText'), g.keys[1], 'the new account');
  await g.advance(3);
  await g.page.evaluate(() => window.__vantryTestWallet.disconnect());
  assert.equal((await g.wait('notice', 'the wallet disconnected', 10)).ok, true);
  assert.equal(await g.active('TabBarRoot'), false);
  await g.advance(4);

  await g.wallet({ mode: 'silent', account: 0 });
  assert.equal((await g.click(BUTTON)).ok, true);
  await g.shot('wallet-waiting');
  await g.advance(6);
  assert.equal((await g.wait('notice', 'did not answer', 5)).ok, true);
  await g.shot('wallet-no-answer');
  await g.advance(4);
  await g.wallet({ mode: 'approve' });
  await login(g);
  await g.page.close();
});

test('an older wallet\'s injected provider: the typical road through it; a refused signature and one over other bytes send nothing; its accountChanged ends the session', async () => {
  const g = await pageWithWalletFirst({ legacy: true });
  g.button = 'WalletButton:Injected wallet';
  assert.equal((await g.wait('active', g.button, 10)).ok, true);
  assert.equal(await g.active(BUTTON), false, 'no Wallet Standard wallet registered');
  await g.shot('wallet-list-injected');
  await typicalRoad(g, 5);
  assert.deepEqual(await g.requests(), ['connect', 'signTransaction']);
  await g.advance(3);
  await refusedTransfers(g, 'does not verify', 'wallet-injected-wrong-bytes');

  await g.wallet({ mode: 'approve', account: 1 });
  assert.equal((await g.wait('notice', 'switched to another account', 10)).ok, true);
  assert.equal(await g.active('TabBarRoot'), false, 'back on the login screen');
  await g.page.close();
});

test('the choice is remembered: a reload after a Wallet Standard login reconnects silently to the same account, without the list; the wallet\'s icon on its button, an unsafe one refused', async () => {
  const g = await pageWithWalletFirst();
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true);
  assert.equal(await g.active(`${BUTTON}Icon`), true, 'the wallet\'s own icon');
  // A wallet whose icon is no image data URL gets a button without one.
  await g.page.evaluate(() => {
    const w = window.__vantryTestWallet.wallet;
    const odd = { ...w, name: 'Odd Icon Wallet', icon: 'data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==' };
    window.dispatchEvent(new CustomEvent('wallet-standard:register-wallet', { detail: ({ register }) => register(odd) }));
  });
  assert.equal((await g.wait('active', 'WalletButton:Odd Icon Wallet', 10)).ok, true);
  assert.equal(await g.active('WalletButton:Odd Icon WalletIcon'), false);
  await g.shot('wallet-list-icons');
  await login(g);
  await g.advance(2);

  await g.page.reload({ waitUntil: 'load' });
  await g.page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000 });
  assert.equal((await g.wait('active', 'TabBarRoot', 20)).ok, true, 'logged in again without a tap');
  await g.nftsLoaded();
  assert.equal(await g.text('WalletPubKeyText'), g.keys[0]);
  assert.deepEqual(await g.requests(), ['connect-silent'], 'no prompt after the reload');

  // The wallet ending the session forgets the choice: the next reload shows the list.
  await g.page.evaluate(() => window.__vantryTestWallet.disconnect());
  assert.equal((await g.wait('notice', 'the wallet disconnected', 10)).ok, true);
  await g.page.reload({ waitUntil: 'load' });
  await g.page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000 });
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true);
  await g.advance(2);
  assert.equal(await g.active('TabBarRoot'), false, 'the list, not a login');
  assert.deepEqual(await g.requests(), []);
  await g.page.close();
});

test('notices on the login screen cover neither its title, its texts nor any button, as the page adds a button for each wallet it finds', async () => {
  const page = await phonePage(await shared.browser.createBrowserContext());
  // Neither the Mobile Wallet Adapter nor the deep link: the page starts without a wallet button of its own.
  await openGame(page, `${shared.node.urls.play}?mwa=0&deeplink=0`);
  const g = driver(page);
  const register = (name) => page.evaluate((n) => {
    const w = window.__vantryTestWallet.wallet;
    window.dispatchEvent(new CustomEvent('wallet-standard:register-wallet', { detail: ({ register }) => register({ ...w, name: n }) }));
  }, name);
  const stages = [
    { buttons: 0, add: async () => {} },
    { buttons: 1, add: () => page.addScriptTag({ url: `${shared.node.urls.play}test-wallet.js` }), button: BUTTON },
    { buttons: 2, add: () => register('Second Test Wallet'), button: 'WalletButton:Second Test Wallet' },
    { buttons: 3, add: () => register('Third Test Wallet'), button: 'WalletButton:Third Test Wallet' },
  ];
  const texts = ['You are offline: logging in and loading your NFTs need the network', 'Back online',
    'Could not log in: the node did not answer (HTTP 503), try again in a moment'];
  const overlap = (a, b) => a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
  for (const stage of stages) {
    await stage.add();
    if (stage.button) assert.equal((await g.wait('active', stage.button, 10)).ok, true, `${stage.button} comes`);
    for (let n = 1; n <= texts.length; n++) {
      const what = `${stage.buttons} wallet buttons, ${n} notices`;
      await g.send({ cmd: 'notice', text: texts[n - 1] });
      await g.advance(0.1);
      const shown = (await g.objects()).filter((o) => o.active && o.visible && o.rect);
      const notices = shown.filter((o) => o.name === 'TextBlimp');
      // What the login screen shows: its title, hint and footnote, and its buttons.
      const screen = shown.filter((o) => /(^|\/)NotConnectedRoot\/[^/]+$/.test(o.path));
      assert.equal(notices.length, n, what);
      assert.equal(screen.filter((o) => o.name.startsWith('WalletButton:')).length, stage.buttons, what);
      assert.ok(['LoginTitle', 'DevnetInGameWalletButton'].every((name) => screen.some((o) => o.name === name)), what);
      for (const notice of notices) {
        for (const o of screen) assert.ok(!overlap(notice.rect, o.rect), `${what}: a notice covers ${o.name}`);
        for (const other of notices) assert.ok(other === notice || !overlap(notice.rect, other.rect), `${what}: two notices overlap`);
      }
    }
    if (stage.buttons === 3) await g.shot('login-notices');
    await g.advance(3); // the notices go before the next wallet comes
  }
  await page.close();
});
