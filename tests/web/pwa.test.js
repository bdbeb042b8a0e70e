'use strict';
// The page as an app a player keeps: Chromium's installability check, a second start with the network cut
// (offline emulation of the page and of its service worker), and a new build taking over whole on the
// next start. The dev node serves a copy of the built page, so that a test can put a "new build" in it.
const { test, before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ROOT, SHOTS, PAGE_DIR, startDevNode, launchBrowser, phonePage, openGame, gameDriver } = require('./support');
const { stamp, gameFiles } = require('../../web/stamp-sw');

const TEMPLATE = path.join(ROOT, 'web/sw.js');
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantry-pwa-'));
const shared = { node: null, browser: null };
// Each test has a browser of its own: after an offline start Chromium can take a minute to look for a new
// sw.js again, which would only slow the next test down.
beforeEach(async () => { shared.browser = await launchBrowser(); });
afterEach(async () => { if (shared.browser) await shared.browser.close(); shared.browser = null; });

before(async () => {
  for (const name of [...gameFiles(PAGE_DIR), 'sw.js']) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.copyFileSync(path.join(PAGE_DIR, name), path.join(folder, name));
  }
  shared.node = await startDevNode(['--play', folder]);
  fs.mkdirSync(SHOTS, { recursive: true });
});
after(async () => {
  if (shared.node) await shared.node.stop();
  fs.rmSync(folder, { recursive: true, force: true });
});

// A start of the game in a new page of `browser`; responses are noted with whether the worker answered.
async function start(browser) {
  const page = await phonePage(browser);
  page.served = [];
  page.on('response', (r) => page.served.push({ url: r.url(), fromWorker: r.fromServiceWorker() }));
  await openGame(page, shared.node.urls.play);
  return page;
}

// Waits until the page's folder has an active service worker; yields the version its cache is named by.
function activeVersion(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.ready;
    const w = r.active;
    if (w.state !== 'activated') await new Promise((ok) => w.addEventListener('statechange', () => w.state === 'activated' && ok()));
    return (await caches.keys()).filter((k) => k.startsWith('vantry-'));
  });
}

// What became of a new sw.js the browser found: 'installed' (waiting for the old build's pages to go),
// 'redundant' (its install failed), or 'none' when there was no new one.
function updateOutcome(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.ready;
    await r.update().catch(() => {});
    const w = r.installing || r.waiting;
    if (!w) return 'none';
    if (w.state === 'installed' || w.state === 'redundant') return w.state;
    return new Promise((ok) => w.addEventListener('statechange', () => {
      if (w.state === 'installed' || w.state === 'redundant') ok(w.state);
    }));
  });
}

// Waits, from a page outside the worker's folder, until the waiting build has taken over: that happens once
// the browser has let go of the old build's last page, which a closed tab's takes a moment to be.
async function oldBuildGone() {
  const page = await shared.browser.newPage();
  try {
    await page.goto(new URL('/', shared.node.urls.play).href);
    await page.waitForFunction(async (scope) => {
      const r = await navigator.serviceWorker.getRegistration(scope);
      return Boolean(r && !r.waiting && !r.installing && r.active && r.active.state === 'activated');
    }, { timeout: 30000, polling: 100 }, shared.node.urls.play);
  } finally { await page.close(); }
}

const cacheOf = (page) => page.evaluate(async () => {
  const names = (await caches.keys()).filter((k) => k.startsWith('vantry-'));
  const out = {};
  for (const n of names) out[n] = (await (await caches.open(n)).keys()).map((q) => new URL(q.url).pathname).sort();
  return out;
});
const versionOf = () => /"version":"([0-9a-f]{16})"/.exec(fs.readFileSync(path.join(folder, 'sw.js'), 'utf8'))[1];

// Offline emulation for the page and for the service worker's own fetches.
async function cutNetwork(page) {
  await page.setOfflineMode(true);
  const worker = await shared.browser.waitForTarget((t) => t.type() === 'service_worker' && t.url().startsWith(shared.node.urls.play));
  const session = await worker.createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  return session;
}

test('the dev node serves the worker uncached and within its folder, the manifest as one, and answers a check of a current file with 304', async () => {
  const at = (name, headers = {}) => fetch(new URL(name, shared.node.urls.play), { headers });
  const sw = await at('sw.js');
  assert.equal(sw.headers.get('cache-control'), 'no-store');
  assert.equal(sw.headers.get('service-worker-allowed'), '/play/');
  assert.equal(sw.headers.get('etag'), null);
  assert.equal((await at('manifest.webmanifest')).headers.get('content-type'), 'application/manifest+json');
  const first = await at('vantry.js', { 'Accept-Encoding': 'gzip' });
  const etag = first.headers.get('etag');
  assert.match(etag, /^".+-gz"$/);
  assert.equal((await at('vantry.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': etag })).status, 304);
  assert.equal((await at('vantry.js', { 'Accept-Encoding': 'identity', 'If-None-Match': etag })).status, 200, 'another encoding is another version');
});

test('installable; a second start with the network cut draws the login and says the network is needed; only the game\'s files are kept', async () => {
  const first = await start(shared.browser);
  const version = versionOf();
  assert.deepEqual(await activeVersion(first), [`vantry-${version}`]);
  const cdp = await first.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, [], 'Chromium would offer to install the page');
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  assert.deepEqual(parsed.icons.map((i) => `${i.sizes} ${i.purpose}`), ['192x192 any', '512x512 any', '512x512 maskable']);
  assert.equal(parsed.display, 'standalone');
  assert.equal(parsed.orientation, 'portrait');
  await first.close();

  // A second start online: the game's files come from the worker, the node's answers do not, and none of
  // them lands in the cache.
  const second = await start(shared.browser);
  await second.evaluate(async (rpc) => {
    await fetch('node.json', { cache: 'no-store' });
    await fetch(rpc, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"jsonrpc":"2.0","id":1,"method":"getHealth"}' });
    await fetch('test-wallet.js');
  }, shared.node.urls.rpc);
  const byWorker = (name) => second.served.filter((s) => new URL(s.url).pathname === `/play/${name}`).map((s) => s.fromWorker);
  for (const name of ['', 'vantry.js', 'vantry.wasm', 'vantry.data']) assert.deepEqual(byWorker(name), [true], name || 'the page');
  assert.ok(byWorker('node.json').length >= 1 && byWorker('node.json').every((w) => !w), 'node.json is always the network\'s');
  assert.ok(second.served.filter((s) => s.url.startsWith(shared.node.urls.rpc)).every((s) => !s.fromWorker), 'no RPC answer from the worker');
  const kept = await cacheOf(second);
  assert.deepEqual(kept, { [`vantry-${version}`]: gameFiles(folder).map((n) => `/play/${n}`).sort() }, 'the game\'s own files, nothing else');
  await second.close();

  // The network cut: the page and its worker are offline.
  const page = await phonePage(shared.browser);
  const worker = await cutNetwork(page);
  try {
    await openGame(page, shared.node.urls.play);
    const g = gameDriver(page, SHOTS);
    assert.equal(await page.evaluate(() => navigator.onLine), false);
    assert.equal((await g.wait('notice', 'You are offline: logging in and loading your NFTs need the network', 10)).ok, true);
    assert.equal(await g.active('DevnetInGameWalletButton'), true, 'the login screen is drawn');
    await g.shot('pwa-offline-start');
    // The network back: the game says so.
    await page.setOfflineMode(false);
    assert.equal((await g.wait('notice', 'Back online', 10)).ok, true);
  } finally {
    await worker.detach();
    await page.close();
  }
});

const NEW_BUILD = 'A new version is ready. Reload to play it.';

test('a new build is picked up whole on the next start, the old one saying it is ready without reloading; a build whose files do not match its stamp is never taken', async () => {
  const first = await start(shared.browser);
  const v1 = versionOf();
  assert.deepEqual(await activeVersion(first), [`vantry-${v1}`]);
  assert.equal((await gameDriver(first, SHOTS).wait('notice', NEW_BUILD, 1)).ok, false, 'the first install is not news');
  await first.close();

  // A new build goes up: another page and script, and its stamped worker.
  fs.appendFileSync(path.join(folder, 'vantry.js'), '\n// build two\n');
  const html = fs.readFileSync(path.join(folder, 'vantry.html'), 'utf8');
  fs.writeFileSync(path.join(folder, 'vantry.html'), html.replace('<title>', '<meta name="vantry-build" content="two">\n<title>'));
  const v2 = stamp(folder, TEMPLATE);
  assert.notEqual(v2, v1);

  // This start still runs the old build from its cache and fetches the new one beside it. (Chromium looks
  // at a registration's sw.js again about a minute after it last fetched it, at the first start: measured
  // here, this wait is most of the test's time.)
  const second = await start(shared.browser);
  assert.equal(await second.evaluate(() => document.querySelector('meta[name=vantry-build]')), null, 'the old page');
  await second.evaluate(() => { window.vantryPageMark = 'still this page'; });
  assert.equal(await updateOutcome(second), 'installed');
  // The player is told, and the page goes on as it is: nothing reloads by itself.
  const g = gameDriver(second, SHOTS);
  assert.equal((await g.wait('notice', NEW_BUILD, 20)).ok, true, 'the old build says the new one is ready');
  await g.shot('pwa-new-version');
  await g.advance(2);
  assert.equal(await second.evaluate(() => window.vantryPageMark), 'still this page');
  assert.equal(await second.evaluate(() => document.querySelector('meta[name=vantry-build]')), null, 'still the old build');
  assert.deepEqual(Object.keys(await cacheOf(second)).sort(), [`vantry-${v1}`, `vantry-${v2}`].sort());
  await second.close();
  await oldBuildGone();

  // The next start is the new build, every file of it, and the old one is gone.
  const third = await start(shared.browser);
  assert.equal(await third.evaluate(() => document.querySelector('meta[name=vantry-build]').content), 'two');
  assert.deepEqual(await activeVersion(third), [`vantry-${v2}`]);
  const script = await third.evaluate(async () => (await (await caches.match('vantry.js')).text()).endsWith('// build two\n'));
  assert.equal(script, true, 'the new script');
  for (const name of ['', 'vantry.js', 'vantry.wasm']) {
    assert.ok(third.served.some((s) => new URL(s.url).pathname === `/play/${name}` && s.fromWorker), name || 'the page');
  }

  // A build caught half way up (its worker stamped, then its script changed again): the install is
  // refused and the running build stays whole.
  fs.appendFileSync(path.join(folder, 'vantry.js'), '// build three\n');
  stamp(folder, TEMPLATE);
  fs.appendFileSync(path.join(folder, 'vantry.js'), '// not the stamped one\n');
  assert.equal(await updateOutcome(third), 'redundant');
  assert.equal((await gameDriver(third, SHOTS).wait('notice', NEW_BUILD, 1)).ok, false, 'a refused build is not announced');
  assert.deepEqual(Object.keys(await cacheOf(third)), [`vantry-${v2}`]);
  await third.close();
  const fourth = await start(shared.browser);
  assert.equal(await fourth.evaluate(() => document.querySelector('meta[name=vantry-build]').content), 'two');
  await fourth.close();
});
