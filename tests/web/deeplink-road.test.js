'use strict';
// The universal-link deep-link wallet end to end in Chromium on the phone viewport, through real page
// navigations: the page goes to https://phantom.app/ul/v1/..., which the test hands to the dev node's
// stand-in (as the phone hands a universal link to the wallet app), and the stand-in answers by
// redirecting the page to its redirect_link with the answer in the query. The game starts again there and
// goes on: logged in, the run's score sent and followed, refusals and bad answers a notice with nothing sent.
// Screenshots go to docs/screenshots/web/.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { SHOTS, useNodeAndBrowser, phonePage, openGame, gameDriver } = require('./support');

const BUTTON = 'WalletButton:Phantom app';
const MARK = 'vantry-deeplink=';
const shared = useNodeAndBrowser();
const { admin, signatures } = shared;
const walletApp = (options) => admin('/admin/deeplink', options);

// The game in a page of its own (no other wallet: ?mwa=0 on an Android phone, no test wallet), whose
// wallet links reach the stand-in. `hold` (ms) keeps a link waiting, as a wallet app's prompt does.
async function game() {
  const page = await phonePage(await shared.browser.createBrowserContext());
  const cdp = await page.createCDPSession();
  await cdp.send('Fetch.enable', { patterns: [{ urlPattern: 'https://phantom.app/*', requestStage: 'Request' }] });
  const g = { links: [], replies: [], hold: 0 };
  cdp.on('Fetch.requestPaused', async (e) => {
    g.links.push(e.request.url);
    if (g.hold) await new Promise((r) => setTimeout(r, g.hold));
    const u = new URL(e.request.url);
    const location = `${shared.node.urls.web}/phantom${u.pathname}${u.search}`;
    await cdp.send('Fetch.fulfillRequest', { requestId: e.requestId, responseCode: 302, responseHeaders: [{ name: 'Location', value: location }] });
  });
  page.on('request', (r) => { if (r.url().includes(MARK)) g.replies.push(r.url()); });
  await openGame(page, `${shared.node.urls.play}?mwa=0`);
  Object.assign(g, gameDriver(page, SHOTS));
  g.account = (await (await fetch(`${shared.node.urls.play}test-wallet.json`)).json()).accounts[0].address;
  g.notice = async (text, seconds = 20) => {
    const w = await g.wait('notice', text, seconds);
    if (!w.ok) assert.fail(`no notice "${text}" (stand-in: ${JSON.stringify(await walletApp({}))}): ${page.consoleLines.slice(-8).join(' | ')}`);
  };
  // Does what leaves for the wallet app and waits until the game has started again with its answer.
  g.away = async (act, { shot } = {}) => {
    const back = page.waitForNavigation({ waitUntil: 'load', timeout: 60000 });
    await act().catch((e) => { if (!/context was destroyed|Target closed/.test(e.message)) throw e; });
    if (shot) {
      await g.notice('Opening the Phantom app', 10);
      await g.shot(shot);
    }
    await back;
    await page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000, polling: 100 });
    assert.equal(page.url().includes(MARK), false, 'the answer is out of the address bar');
    assert.match(page.url(), /\?mwa=0$/, 'the page keeps its own query');
  };
  g.login = async () => {
    assert.equal((await g.wait('active', BUTTON, 10)).ok, true, 'the deep link is offered when no other wallet is found');
    await g.away(() => g.click(BUTTON));
    assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true, 'logged in on the page load that brought the answer');
    await g.nftsLoaded();
    assert.equal(await g.text('WalletPubKeyText'), g.account, 'the wallet app\'s account');
  };
  // To the game's page, as the player goes there to fly.
  g.play = async () => {
    assert.equal((await g.click('GameTab')).ok, true);
    await g.advance(1);
  };
  g.transfer = async () => {
    assert.equal((await g.click('PhantomTransactionButton')).ok, true);
    return g.click('PhantomTransactionButton');
  };
  return g;
}

test('deep link typical road through page navigations: login, its NFTs with scores, a run, submit signed in the wallet app, finalized on the next load, the card shows the score', async () => {
  await walletApp({ mode: 'approve', clear: true });
  const g = await game();
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true);
  await g.shot('deeplink-wallet-list');
  g.hold = 1500;
  await g.away(() => g.click(BUTTON), { shot: 'deeplink-waiting' });
  g.hold = 0;
  assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true);
  await g.nftsLoaded();
  assert.equal(await g.text('WalletPubKeyText'), g.account);
  assert.match(g.links[0], /^https:\/\/phantom\.app\/ul\/v1\/connect\?app_url=[^&]+&dapp_encryption_public_key=[1-9A-HJ-NP-Za-km-z]{43,44}&redirect_link=[^&]+&cluster=devnet$/);
  assert.equal(new URL(g.links[0]).searchParams.get('redirect_link'), `${shared.node.urls.play}?mwa=0&${MARK}onPhantomConnected`);

  // What survives the navigation is sealed: no key, account or session in the page's storage in the clear,
  // and the sealing key cannot be read out.
  const kept = await g.page.evaluate(async () => {
    const db = await new Promise((r, j) => { const o = indexedDB.open('vantry-deeplink'); o.onsuccess = () => r(o.result); o.onerror = j; });
    const get = (k) => new Promise((r) => { const q = db.transaction('kept').objectStore('kept').get(k); q.onsuccess = () => r(q.result); });
    const state = await get('state');
    const key = await get('key');
    const exported = await crypto.subtle.exportKey('raw', key).then(() => 'exported', () => 'refused');
    return { sealed: new TextDecoder('latin1').decode(state.data), exported, local: JSON.stringify(localStorage), session: JSON.stringify(sessionStorage) };
  });
  assert.equal(kept.exported, 'refused');
  for (const where of [kept.sealed, kept.local, kept.session]) {
    assert.equal(where.includes(g.account), false);
    assert.equal(where.includes('secret'), false);
  }

  const owned = (await admin('/admin/collection')).owners[g.account];
  const pilot = owned[2];
  const card = `NftItemListView/NftItem:${pilot.mint}/PowerLevel`;
  assert.equal((await g.wait('active', `NftItem:${pilot.mint}`, 20)).ok, true);
  assert.equal(await g.text(card), 'Score: 0');
  await g.advance(3);
  await g.select(pilot);
  const before = await signatures(g.account);
  await g.play();
  const state = await g.run();
  await g.away(() => g.click('SubmitHighscoreButton'));
  // The game is back with its answer where it was: logged in again without the list, the run's game-over
  // screen with its score, the score sent and followed.
  assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true);
  assert.equal((await g.wait('active', 'GameOverScreen', 30)).ok, true, 'back on the run\'s game-over screen');
  const back = await g.send({ cmd: 'state' });
  assert.equal(back.screen, 'GameOverScreen');
  assert.equal(back.score, state.score);
  assert.equal(await g.interactable('SubmitHighscoreButton'), false, 'being sent: not a second time');
  await g.notice('Transaction finalized', 40);
  await g.advance(2);
  for (let i = 0; i < 20 && (await g.text('GameOverNftCard/PowerLevel')) !== `Score: ${state.score}`; i++) await g.advance(0.5);
  assert.equal(await g.text('GameOverNftCard/PowerLevel'), `Score: ${state.score}`);
  assert.equal(await g.text(card), `Score: ${state.score}`);
  assert.equal(await signatures(g.account), before + 1);
  assert.deepEqual((await walletApp({})).requests, ['connect', 'signTransaction']);
  assert.equal(g.page.consoleLines.some((l) => /secret|"token"/.test(l)), false, 'nothing of the session is logged');
  await g.page.close();
});

test('deep link refusals through page navigations: a refused login, a refused score (back on its game-over screen to send it again), other bytes and a second reply each a notice with nothing sent', async () => {
  await walletApp({ mode: 'reject', clear: true });
  const g = await game();
  assert.equal((await g.wait('active', BUTTON, 10)).ok, true);
  await g.away(() => g.click(BUTTON));
  await g.notice('User rejected the request');
  assert.equal(await g.active('TabBarRoot'), false, 'still on the login screen');
  await g.shot('deeplink-login-refused');
  await g.advance(4);

  await walletApp({ mode: 'approve' });
  await g.login();
  const pilot = (await admin('/admin/collection')).owners[g.account][1];
  assert.equal((await g.wait('active', `NftItem:${pilot.mint}`, 20)).ok, true);
  await g.advance(3);
  await g.select(pilot);
  const before = await signatures(g.account);
  await g.play();
  const state = await g.run();

  // Refused in the wallet app: back on the game-over screen, nothing sent, and the run can be sent again.
  await walletApp({ mode: 'reject' });
  await g.away(() => g.click('SubmitHighscoreButton'));
  await g.notice('User rejected the request', 20);
  await g.shot('deeplink-sign-refused');
  assert.equal((await g.wait('active', 'GameOverScreen', 30)).ok, true,
    `not back on the game-over screen: ${JSON.stringify(await g.send({ cmd: 'state' }))} ${g.page.consoleLines.slice(-12).join(' | ')}`);
  assert.equal((await g.send({ cmd: 'state' })).score, state.score);
  await g.advance(2.5);
  await g.shot('deeplink-back-on-game-over');
  assert.equal(await signatures(g.account), before, 'nothing reached the node');
  assert.equal(await g.interactable('SubmitHighscoreButton'), true, 'the run can be sent again');
  await walletApp({ mode: 'approve' });
  await g.away(() => g.click('SubmitHighscoreButton'));
  await g.notice('Transaction finalized', 40);
  // The node lists a signature once it is finalized; the game says so at confirmed.
  for (let i = 0; i < 40 && (await signatures(g.account)) < before + 1; i++) await new Promise((r) => setTimeout(r, 250));
  assert.equal(await signatures(g.account), before + 1);

  // A signature over other bytes: refused, nothing sent, the game goes on.
  await g.advance(4);
  await walletApp({ mode: 'wrong-bytes' });
  assert.equal((await g.click('NftsTab')).ok, true);
  await g.advance(1);
  await g.away(() => g.transfer());
  assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true, 'still logged in');
  await g.notice('does not verify', 20);
  await g.shot('deeplink-wrong-bytes');
  await g.advance(4);
  assert.equal(await signatures(g.account), before + 1, 'nothing more reached the node');

  // The last answer once more (a reload of it, or a replay): nothing waits for it any more.
  await g.page.goto(g.replies[g.replies.length - 1], { waitUntil: 'load' });
  await g.page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000, polling: 100 });
  await g.notice('Refused a wallet reply no request is waiting for');
  await g.shot('deeplink-second-reply');
  await g.advance(4);

  await g.page.close();
});

test('deep link from the wallet page through page navigations: a transfer and a stake signed in the wallet app come back to the screen they left, with their outcome; a refused stake to its panel with nothing sent', async () => {
  await walletApp({ mode: 'approve', clear: true });
  const g = await game();
  await g.login();
  const owned = (await admin('/admin/collection')).owners[g.account];
  const width = await g.page.evaluate(() => document.getElementById('canvas').width);
  // Drawn within the canvas: on the page of the main view that is showing.
  const onScreen = async (name) => {
    const o = (await g.objects()).find((x) => x.name === name && x.active);
    return Boolean(o && o.rect && o.rect[0] + o.rect[2] / 2 > 0 && o.rect[0] + o.rect[2] / 2 < width);
  };
  const until = async (what, holds, seconds = 20) => {
    for (let i = 0; i < seconds * 4 && !(await holds()); i++) await g.advance(0.25);
    assert.equal(await holds(), true, what);
  };
  await g.advance(3);

  // The transfer: back on the wallet page, finalized, the balance read again.
  const balance = await g.text('SolBalance');
  await g.away(() => g.transfer());
  assert.equal((await g.wait('active', 'TabBarRoot', 40)).ok, true);
  await g.notice('Transaction finalized', 40);
  await until('back on the wallet page', () => onScreen('PhantomTransactionButton'));
  await until('the balance read again', async () => (await g.text('SolBalance')) !== balance);
  await g.advance(4);

  // A stake, from the farm panel: refused, back on the panel with nothing sent; then signed, back on it
  // with the farmer read again.
  const pilot = owned[1];
  await g.select(pilot);
  assert.equal((await g.click('NftsTab')).ok, true);
  await g.advance(1);
  assert.equal((await g.click('FarmButton')).ok, true);
  assert.equal((await g.wait('active', 'StakeButton', 10)).ok, true);
  const notFarmer = 'Not a farmer yet: your first action makes you one';
  await until('the farm is read', async () => (await g.text('FarmerStateText')) === notFarmer);
  const before = await signatures(g.account);
  await walletApp({ mode: 'reject' });
  await g.away(() => g.click('StakeButton'));
  await g.notice('User rejected the request', 20);
  assert.equal((await g.wait('active', 'StakingPanel', 40)).ok, true, 'back on the farm panel after a refusal');
  await until('the farm is read again', async () => (await g.text('FarmerStateText')) === notFarmer);
  assert.equal(await signatures(g.account), before, 'nothing reached the node');
  await g.advance(4);
  // A new player's first stake is two signatures: the farmer is made on the first trip (the page that asked
  // for the stake is gone by then), and the stake, asked for again, on the second.
  await walletApp({ mode: 'approve' });
  await g.away(() => g.click('StakeButton'));
  assert.equal((await g.wait('active', 'StakingPanel', 40)).ok, true, 'back on the farm panel');
  await g.notice('Transaction finalized', 40);
  await until('the farmer is made', async () => (await g.text('FarmerStateText')) === 'Unstaked', 30);
  await g.advance(4);
  await g.away(() => g.click('StakeButton'));
  assert.equal((await g.wait('active', 'StakingPanel', 40)).ok, true, 'back on the farm panel');
  await g.notice('Transaction finalized', 40);
  await until('staked', async () => (await g.text('FarmerStateText')) === 'Staked: 1 NFT', 30);
  await g.shot('deeplink-back-on-farm');
  assert.deepEqual((await walletApp({})).requests, ['connect', 'signTransaction', 'signTransaction', 'signTransaction', 'signTransaction']);
  await g.page.close();
});

test('where the deep link is offered: beside another wallet on an iPhone, not beside one elsewhere, never with ?deeplink=0', async () => {
  const source = await (await fetch(`${shared.node.urls.play}test-wallet.js`)).text();
  const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1';
  const offered = async (ua, query) => {
    const page = await phonePage(await shared.browser.createBrowserContext());
    if (ua) await page.setUserAgent(ua);
    await page.evaluateOnNewDocument(source); // a Wallet Standard wallet in the page
    await openGame(page, `${shared.node.urls.play}${query}`);
    const g = gameDriver(page, SHOTS);
    assert.equal((await g.wait('active', 'WalletButton:Vantry Test Wallet', 10)).ok, true);
    await g.advance(3); // past the moment the page offers it when it is alone
    await new Promise((r) => setTimeout(r, 2000));
    const shown = await g.active(BUTTON);
    await page.close();
    return shown;
  };
  assert.equal(await offered(IPHONE, '?mwa=0'), true, 'an iPhone has no other road for wallet apps');
  assert.equal(await offered(null, '?mwa=0'), false, 'another wallet was found');
  assert.equal(await offered(IPHONE, '?mwa=0&deeplink=0'), false);
});
