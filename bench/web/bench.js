'use strict';
// scripts/bench --web: the browser build's numbers on loopback, side by side with their targets.
//   bytes of a cold start (gzip), navigation to the first drawn frame (the game's page and the minimal SDL2
//   page), the page's cost per frame during an autopilot run, the in-page cold load of 100 NFTs beside the
//   desktop game's and the JavaScript peer's (bench/peer) in the same run, and the login at the top cost a
//   keystore may ask for (Argon2id, 10 passes over 1 GiB) beside the desktop game's, with the page's
//   longest frame meanwhile.
const path = require('node:path');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const readline = require('node:readline');
const { execFileSync, spawn } = require('node:child_process');
const support = require(path.join(__dirname, '../../tests/web/support'));
const nacl = require(path.join(__dirname, '../../devnode/node_modules/tweetnacl'));

const MINIMAL_DIR = process.argv[2];
const FRAME_BENCH = process.argv[3]; // the desktop build's frame_bench, for the frame cost beside the page's
const DESKTOP_GAME = process.argv[4]; // the desktop game of the same bench build
const PEER = path.join(__dirname, '../peer/load.js');
const RUNS = Number(process.env.VANTRY_BENCH_RUNS || 3); // as for game_bench
// The first frames swing with the machine's load far more than the other rows (a loaded minimal page read
// 95-300 ms within one run): more loads, in pairs, and the spread beside the medians.
const FIRST_FRAME_RUNS = Number(process.env.VANTRY_BENCH_FIRST_FRAME_RUNS || Math.max(RUNS, 9));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (x, unit) => `${x.toFixed(unit === 'ms' ? 0 : 2)} ${unit}`;

function serveFolder(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const file = path.join(folder, path.basename(new URL(req.url, 'http://x').pathname) || 'minimal.html');
    if (!fs.existsSync(file)) { res.writeHead(404); return res.end(); }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

async function coldBytes(page, url) {
  let bytes = 0;
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await support.openGame(page, url);
  return bytes;
}

// The desktop build's frame at 720×1280 (bench/FrameBench.cpp: the game scene, autopilot flying, simulation
// and drawing into the software renderer as the desktop back end draws). Milliseconds per frame.
function desktopFrameMs() {
  const out = execFileSync(FRAME_BENCH, ['--benchmark_filter=^SimulationAndDrawingFrame720x1280$', '--benchmark_format=json',
    '--benchmark_min_time=2'], { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' }, stdio: ['ignore', 'pipe', 'ignore'] });
  const run = JSON.parse(out).benchmarks[0];
  return run.real_time * ({ ns: 1e-6, us: 1e-3, ms: 1 }[run.time_unit]);
}

// The same frames presented to a window, as the desktop game shows them (frame_bench's
// PresentedFrame720x1280: SDL's software renderer over the window's surface, then SDL's copy of it to the X
// server), under Xvfb; null when no X server can be started here.
function desktopPresentedFrame() {
  try {
    const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 800x1400x24', FRAME_BENCH, '--benchmark_filter=^PresentedFrame720x1280$',
      '--benchmark_format=json', '--benchmark_min_time=2'], { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'x11' }, stdio: ['ignore', 'pipe', 'ignore'] });
    const run = JSON.parse(out).benchmarks[0];
    if (run.error_occurred) return null;
    return { ms: run.real_time * ({ ns: 1e-6, us: 1e-3, ms: 1 }[run.time_unit]), label: run.label };
  } catch (e) {
    return null;
  }
}

// The page's cost per frame during an autopilot run: 300 frames stepped back to back, in a fresh context at
// `viewport`, logged in with the in-app wallet and its NFTs loaded, on the game page (as the desktop's
// frame_bench draws it: the run in view, not under the login screen). Returns the drawing size and the cost.
async function pageFrameMs(browser, node, viewport) {
  const ctx = await browser.createBrowserContext();
  const page = await support.phonePage(ctx);
  if (viewport) await page.setViewport(viewport);
  await support.openGame(page, node.urls.play);
  const send = async (c) => {
    const r = await support.automation(page, c);
    if (r.ok === false) throw new Error(`${JSON.stringify(c)}: ${JSON.stringify(r)}`);
    return r;
  };
  await send({ cmd: 'click', name: 'DevnetInGameWalletButton' });
  await send({ cmd: 'wait', until: { active: 'TabBarRoot' }, timeout: 30 });
  for (const end = Date.now() + 120000; (await send({ cmd: 'nfts' })).loading;) {
    if (Date.now() > end) throw new Error('the NFTs did not load');
    await new Promise((r) => setTimeout(r, 100));
  }
  await send({ cmd: 'advance', seconds: 3 }); // the login notices go
  await send({ cmd: 'click', name: 'GameTab' });
  await send({ cmd: 'autopilot', on: true });
  await send({ cmd: 'click', name: 'StartGameButton' });
  await send({ cmd: 'advance', seconds: 1 });
  const t0 = Date.now();
  await send({ cmd: 'step', frames: 300 });
  const ms = (Date.now() - t0) / 300;
  if (process.env.VANTRY_BENCH_SHOT) await page.screenshot({ path: process.env.VANTRY_BENCH_SHOT });
  const size = await page.evaluate(() => `${Module.canvas.width}×${Module.canvas.height}`);
  await ctx.close();
  return { ms, size };
}

// The game's own measure of a load, from its log line (the same code logs it on the desktop and in the page).
const LOAD_LINE = /NFT load finished: (\d+) NFTs in (\d+(?:\.\d+)?) ms/;
const tempDir = (name) => fs.mkdtempSync(path.join(os.tmpdir(), `vantry-bench-${name}-`));

// The desktop game, headless with its automation protocol, on `dataDir`; `steps(send, log)` drives it.
async function desktopGame(node, dataDir, steps) {
  const game = spawn(DESKTOP_GAME, ['--headless', '--automation', '--data-dir', dataDir, '--rpc', node.urls.rpc, '--ws', node.urls.ws],
    { stdio: ['pipe', 'pipe', 'pipe'], env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } });
  let log = '';
  game.stderr.on('data', (d) => { log += d; });
  const answers = readline.createInterface({ input: game.stdout })[Symbol.asyncIterator]();
  const send = async (c) => { game.stdin.write(`${JSON.stringify(c)}\n`); return JSON.parse((await answers.next()).value); };
  try {
    return await steps(send, () => log);
  } finally {
    game.stdin.write('{"cmd":"quit"}\n');
    await new Promise((r) => { if (game.exitCode !== null) r(); else game.once('exit', r); });
  }
}

// A cold load on the desktop: a new wallet (the node gifts it the collection) until the game logs the load.
function desktopColdLoad(node) {
  return desktopGame(node, tempDir('desktop'), async (send, log) => {
    await send({ cmd: 'click', name: 'DevnetInGameWalletButton' });
    const done = await send({ cmd: 'wait', until: { log: 'NFT load finished:' }, timeout: 120 });
    const m = LOAD_LINE.exec(log());
    if (!done.ok || !m) throw new Error(`the desktop load did not finish: ${JSON.stringify(done)}`);
    return { nfts: Number(m[1]), ms: Number(m[2]) };
  });
}

// A cold load in a page with storage of its own; also yields the new wallet's key and the keystore it made,
// and the page's longest frame from the login tap to the end of the load (its frames timed as countFrames does).
async function pageColdLoad(browser, node) {
  const ctx = await browser.createBrowserContext();
  try {
    const page = await support.phonePage(ctx);
    await countFrames(page);
    await support.openGame(page, node.urls.play);
    await new Promise((r) => setTimeout(r, 500)); // frames before the tap: the usual frame
    const tapAt = await page.evaluate(() => performance.now());
    await support.automation(page, { cmd: 'click', name: 'DevnetInGameWalletButton' });
    const end = Date.now() + 120000;
    let m = null;
    while (!(m = page.consoleLines.map((l) => LOAD_LINE.exec(l)).find(Boolean)) && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
    if (!m) throw new Error('the page\'s load did not finish');
    const { usual, longest } = await framesAround(page, tapAt, await page.evaluate(() => performance.now()));
    const key = (await support.automation(page, { cmd: 'dump' })).objects.find((o) => o.name === 'WalletPubKeyText' && o.active).text;
    const keystore = await page.evaluate(() => FS.readFile('/vantry/wallet.keystore', { encoding: 'utf8' }));
    return { nfts: Number(m[1]), ms: Number(m[2]), key, keystore, usual, longest };
  } finally {
    await ctx.close();
  }
}

function peerColdLoad(node, owner) {
  const out = execFileSync('node', [PEER, '--rpc', node.urls.rpc, '--owner', owner, '--cache', tempDir('peer'), '--cold'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return JSON.parse(out);
}

// Argon2id in the page's own key derivation worker (vantry-kdf.js, libsodium's crypto_pwhash).
function deriveInPage(page, password, salt, opsLimit, memLimit) {
  return page.evaluate((pw, s, ops, mem) => new Promise((resolve, reject) => {
    const worker = new Worker('vantry-kdf.js');
    worker.onerror = (e) => reject(new Error(e.message));
    worker.onmessage = (e) => {
      worker.postMessage({ close: true }); // as the game does: it gives its memory back, then ends
      if (e.data.key) resolve(Array.from(e.data.key));
      else reject(new Error(e.data.error));
    };
    worker.postMessage({ id: 1, password: new TextEncoder().encode(pw), salt: new Uint8Array(s), opsLimit: ops, memLimit: mem, keyLength: 32 });
  }), password, Array.from(salt), opsLimit, memLimit).then((key) => Uint8Array.from(key));
}

// The same wallet's keystore sealed again at `cost` ({opsLimit, memLimit}), under the same password.
async function resealed(page, keystoreText, password, cost) {
  const k = JSON.parse(keystoreText);
  const b64 = (text) => Uint8Array.from(Buffer.from(text, 'base64'));
  const key = await deriveInPage(page, password, b64(k.kdf.salt), k.kdf.opsLimit, k.kdf.memLimit);
  const payload = nacl.secretbox.open(b64(k.cipher.box), b64(k.cipher.nonce), key);
  if (!payload) throw new Error('the page\'s keystore did not open under its password');
  const salt = nacl.randomBytes(16);
  const nonce = nacl.randomBytes(24);
  const costly = await deriveInPage(page, password, salt, cost.opsLimit, cost.memLimit);
  const box = nacl.secretbox(payload, nonce, costly);
  const b = (bytes) => Buffer.from(bytes).toString('base64');
  return JSON.stringify({ ...k, kdf: { ...k.kdf, ...cost, salt: b(salt) }, cipher: { ...k.cipher, nonce: b(nonce), box: b(box) } });
}

// The page's frames, timed by a requestAnimationFrame loop of our own beside the game's, from the next load on.
const countFrames = (page) => page.evaluateOnNewDocument(() => {
  window.benchFrames = [];
  const tick = (t) => { window.benchFrames.push(t); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
});

// The usual frame (median of the 30 before `from`) and the longest between `from` and `to`, in ms.
async function framesAround(page, from, to) {
  const gaps = await page.evaluate(() => window.benchFrames.map((t, i, all) => [t, i ? t - all[i - 1] : 0]).slice(1));
  return {
    usual: median(gaps.filter(([t]) => t < from).slice(-30).map(([, g]) => g)),
    longest: Math.max(...gaps.filter(([t]) => t >= from && t <= to).map(([, g]) => g)),
  };
}

// Holds back the page's requests that list the wallet's NFTs or fetch their accounts until release(): the
// frames after a login then show what the login itself costs, not the NFT load that follows it (whose frames
// the cold-load rows are about).
async function holdListings(page) {
  const held = [];
  let holding = true;
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (r.isInterceptResolutionHandled()) return;
    if (holding && /getTokenAccountsByOwner|getAssetsByOwner|getMultipleAccounts|getProgramAccounts/.test(r.postData() || '')) held.push(r);
    else r.continue();
  });
  return { release: () => { holding = false; for (const r of held.splice(0)) r.continue(); } };
}

// Login with a keystore that costs the most a keystore may ask for, in pages of their own (RUNS, medians, and
// the longest frame of any) and once on the desktop.
async function topCostLogin(browser, node, keystoreText, rows) {
  const TOP = { opsLimit: 10, memLimit: 1 << 30 };
  // The resealing page stays open until the logins are done: closing it just before the next context was made
  // left the browser refusing that one ("Session with given id not found"), in four runs of four.
  const sealing = await browser.createBrowserContext();
  const sealingPage = await support.phonePage(sealing);
  await support.openGame(sealingPage, node.urls.play);
  const costly = await resealed(sealingPage, keystoreText, '', TOP);
  const logins = [];
  for (let i = 0; i < RUNS; i++) {
    const ctx = await browser.createBrowserContext();
    try {
      const page = await support.phonePage(ctx);
      await countFrames(page);
      const listings = await holdListings(page);
      await support.openGame(page, node.urls.play);
      await page.evaluate((text) => FS.writeFile('/vantry/wallet.keystore', text), costly);
      await new Promise((r) => setTimeout(r, 1000));
      const tapAt = await page.evaluate(() => performance.now());
      await support.automation(page, { cmd: 'click', name: 'DevnetInGameWalletButton' });
      const waited = await support.automation(page, { cmd: 'wait', until: { active: 'TabBarRoot' }, timeout: 180 });
      if (!waited.ok) throw new Error(`the top-cost login did not finish: ${JSON.stringify(waited)}\n${page.consoleLines.join('\n')}`);
      const loggedInAt = await page.evaluate(() => performance.now());
      await new Promise((r) => setTimeout(r, 1500)); // the worker gives its memory back after the answer
      const end = await page.evaluate(() => performance.now());
      logins.push({ ms: loggedInAt - tapAt, ...(await framesAround(page, tapAt, end)) });
      listings.release();
    } finally {
      await ctx.close();
    }
  }

  await sealing.close();

  const dir = tempDir('desktop-top');
  fs.writeFileSync(path.join(dir, 'wallet.keystore'), costly, { mode: 0o600 });
  const desktopMs = await desktopGame(node, dir, async (send) => {
    const t0 = Date.now();
    await send({ cmd: 'click', name: 'DevnetInGameWalletButton' });
    const done = await send({ cmd: 'wait', until: { log: 'Logged in' }, timeout: 180 });
    if (!done.ok) throw new Error(`the desktop top-cost login did not finish: ${JSON.stringify(done)}`);
    return Date.now() - t0;
  });
  const pageMs = median(logins.map((l) => l.ms)), usual = median(logins.map((l) => l.usual));
  const longest = median(logins.map((l) => l.longest)), worst = Math.max(...logins.map((l) => l.longest));
  rows.push([`login at the top cost (10 passes, 1 GiB), page, median of ${logins.length}`, fmt(pageMs, 'ms'), '', '']);
  rows.push(['login at the top cost, desktop game', fmt(desktopMs, 'ms'), '', '']);
  rows.push(['  page / desktop', `${(pageMs / desktopMs).toFixed(2)}×`, '', '']);
  rows.push(['  longest frame meanwhile and 1.5 s after, NFT load held (median / worst) / usual frame', `${fmt(longest, 'ms')} (${fmt(worst, 'ms')}) / ${fmt(usual, 'ms')}`, '≤ 2 frames', (longest / usual / 2).toFixed(2)]);
}

// The login tap of a new wallet at the default cost, in a fresh context: the tap seals a new keystore, which
// must not hold a frame back. The page's frames are timed meanwhile (a requestAnimationFrame of our own
// beside the game's) until 100 ms after logged in. With `load`, it also waits for the gift's NFTs and times
// that from the tap. With `hold`, the NFT listing is held back and the frames are timed until 1.5 s after
// logged in: the login's own cost, the worker giving its memory back included.
async function loginTap(browser, node, { load = false, hold = false } = {}) {
  const ctx = await browser.createBrowserContext();
  try {
    const page = await support.phonePage(ctx);
    await countFrames(page);
    const listings = hold ? await holdListings(page) : null;
    await support.openGame(page, node.urls.play);
    const send = (c) => support.automation(page, c);
    await new Promise((r) => setTimeout(r, 1000)); // frames before the tap: the usual frame
    const tClick = Date.now();
    const tapAt = await page.evaluate(() => performance.now());
    await send({ cmd: 'click', name: 'DevnetInGameWalletButton' });
    await send({ cmd: 'wait', until: { active: 'TabBarRoot' }, timeout: 30 });
    const loggedInAt = await page.evaluate(() => performance.now());
    if (hold) await new Promise((r) => setTimeout(r, 1500));
    const { usual, longest } = await framesAround(page, tapAt, loggedInAt + (hold ? 1500 : 100));
    const result = { ms: loggedInAt - tapAt, usual, longest };
    if (listings) listings.release();
    if (!load) return result;
    for (;;) {
      const nfts = await send({ cmd: 'nfts' });
      if (!nfts.loading && nfts.mints.length >= 90) return { ...result, nfts: nfts.mints.length - 1, loadMs: Date.now() - tClick }; // the gift's 100, less the demo's broken ones, and the dummy
      if (Date.now() - tClick > 120000) throw new Error(`100 NFTs did not load: ${nfts.mints.length} mints, loading ${nfts.loading}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  } finally {
    await ctx.close();
  }
}

// RUNS login taps (counting `done`), medians, and the longest frame of any; then RUNS with the NFT listing
// held back, which leaves the login's own frames.
async function loginTapRows(browser, node, rows, done = []) {
  const taps = [...done];
  while (taps.length < RUNS) taps.push(await loginTap(browser, node));
  const held = [];
  while (held.length < RUNS) held.push(await loginTap(browser, node, { hold: true }));
  const ms = median(taps.map((t) => t.ms));
  rows.push([`login tap to logged in (new keystore, default cost), median of ${taps.length}`, fmt(ms, 'ms'), '', '']);
  for (const [label, runs] of [['  longest frame until 100 ms after (median / worst) / usual frame', taps],
    ['  the same, NFT listing held, until 1.5 s after', held]]) {
    const usual = median(runs.map((t) => t.usual)), longest = median(runs.map((t) => t.longest));
    const worst = Math.max(...runs.map((t) => t.longest));
    rows.push([label, `${fmt(longest, 'ms')} (${fmt(worst, 'ms')}) / ${fmt(usual, 'ms')}`, '≤ 2 frames', (longest / usual / 2).toFixed(2)]);
  }
}

// Cold loads of the node's gift, RUNS of each, medians: the page's, the desktop game's, the peer's.
async function coldLoads(browser, node, rows) {
  const page = [], desktop = [], peer = [];
  let last;
  for (let i = 0; i < RUNS; i++) {
    last = await pageColdLoad(browser, node);
    page.push(last);
    desktop.push(await desktopColdLoad(node));
    peer.push(peerColdLoad(node, last.key));
  }
  const p = median(page.map((x) => x.ms)), d = median(desktop.map((x) => x.ms)), j = median(peer.map((x) => x.ms));
  rows.push([`cold load of ${last.nfts} NFTs, page (concurrent loader)`, fmt(p, 'ms'), '', '']);
  rows.push([`cold load of ${desktop[0].nfts} NFTs, desktop game`, fmt(d, 'ms'), '', '']);
  rows.push([`cold load of ${peer[0].nfts} NFTs, JS peer (bench/peer)`, fmt(j, 'ms'), '', '']);
  rows.push(['  page / desktop', `${(p / d).toFixed(2)}×`, '', '']);
  rows.push(['  page / JS peer', `${(p / j).toFixed(2)}×`, '', '']);
  const longest = median(page.map((x) => x.longest)), usual = median(page.map((x) => x.usual));
  rows.push(['  longest frame during the page\'s load / usual frame', `${fmt(longest, 'ms')} / ${fmt(usual, 'ms')}`, '≤ 2 frames', (longest / usual / 2).toFixed(2)]);
  rows.push(['    each run\'s longest', page.map((x) => fmt(x.longest, 'ms')).join(', '), '', '']);
  return last.keystore;
}

// Cost of a frame during an autopilot run, at the phone's drawing size and at the desktop bench's, where it is
// compared with the desktop build's frame. The page's frame is the game's whole step: input, simulation,
// drawing into its surface, alpha made opaque and putImageData into the canvas (what the browser then does
// with the canvas is not in it). The desktop's is the step with drawing into an offscreen surface, presenting
// nothing (the measure); beside it the same step presented to a window under Xvfb.
async function frameRows(browser, node, rows) {
  const small = await pageFrameMs(browser, node, { ...support.PHONE, width: 360, height: 640, deviceScaleFactor: 2 });
  const desktop = desktopFrameMs();
  rows.push([`page frame during a run (${small.size})`, `${small.ms.toFixed(2)} ms`, `≤ ${(desktop * 1.5).toFixed(2)} ms`, (small.ms / desktop / 1.5).toFixed(2)]);
  rows.push(['desktop frame, 720×1280 (frame_bench, presents nothing)', `${desktop.toFixed(2)} ms`, '', '']);
  rows.push(['page / desktop', `${(small.ms / desktop).toFixed(2)}×`, '≤ 1.5×', (small.ms / desktop / 1.5).toFixed(2)]);
  const presented = desktopPresentedFrame();
  if (presented) {
    rows.push([`desktop frame presented to a window (${presented.label})`, `${presented.ms.toFixed(2)} ms`, '', '']);
    rows.push(['page / desktop presented', `${(small.ms / presented.ms).toFixed(2)}×`, '', '']);
  } else {
    rows.push(['desktop frame presented to a window', '(no X server: xvfb-run)', '', '']);
  }
  const phone = await pageFrameMs(browser, node, null);
  rows.push([`page frame during a run (${phone.size}, the phone)`, `${phone.ms.toFixed(2)} ms`, '', '']);
}

// Navigation to the first drawn frame, the game's page and the minimal page, medians of fresh loads taken in
// turn; each pair's ratio is of two loads seconds apart, under the same load of the machine.
async function firstFrameRows(browser, node, minimal, rows) {
  const game = [];
  const floor = [];
  for (let i = 0; i < FIRST_FRAME_RUNS; i++) {
    let ctx = await browser.createBrowserContext();
    let page = await support.phonePage(ctx);
    await support.openGame(page, node.urls.play);
    game.push(await page.evaluate(() => window.vantryFirstFrameMs));
    await ctx.close();
    ctx = await browser.createBrowserContext();
    page = await support.phonePage(ctx);
    await page.goto(`http://127.0.0.1:${minimal.address().port}/minimal.html`);
    await page.waitForFunction(() => window.firstFrameMs !== undefined, { timeout: 30000 });
    floor.push(await page.evaluate(() => window.firstFrameMs));
    await ctx.close();
  }
  const g = median(game);
  const f = median(floor);
  const spread = (xs, digits = 0) => `${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)}`;
  const pairs = game.map((x, i) => x / floor[i]);
  rows.push(['first frame, game page', fmt(g, 'ms'), '≤ 1500 ms', (g / 1500).toFixed(2)]);
  rows.push(['first frame, minimal SDL2 page', fmt(f, 'ms'), '(the floor)', '']);
  rows.push(['game / minimal', `${(g / f).toFixed(2)}×`, '≤ 2×', (g / f / 2).toFixed(2)]);
  rows.push([`  spread over ${game.length} loads each: game, minimal, pairs`,
    `${spread(game)} ms, ${spread(floor)} ms, ${spread(pairs, 2)}× (median ${median(pairs).toFixed(2)}×)`, '', '']);
}

// Every row: bytes, first frames, frame cost, the login taps, cold loads and the top-cost login.
async function fullBench(browser, node, minimal, rows) {
  // Cold start bytes: a fresh context has nothing cached.
  {
    const ctx = await browser.createBrowserContext();
    const page = await support.phonePage(ctx);
    const bytes = await coldBytes(page, node.urls.play);
    rows.push(['cold start transferred (gzip)', `${(bytes / 1048576).toFixed(2)} MiB`, '≤ 3 MiB', (bytes / (3 * 1048576)).toFixed(2)]);
    await ctx.close();
  }
  await firstFrameRows(browser, node, minimal, rows);
  await frameRows(browser, node, rows);
  // In-page cold load of 100 NFTs: login of a new wallet (the node gifts it 100) until the list is loaded.
  const first = await loginTap(browser, node, { load: true });
  rows.push([`first load of ${first.nfts} NFTs in the page (the node drawing)`, fmt(first.loadMs, 'ms'), '', '']);
  await loginTapRows(browser, node, rows, [first]);

  const keystore = await coldLoads(browser, node, rows);
  await topCostLogin(browser, node, keystore, rows);
}

async function main() {
  const node = await support.startDevNode(['--gift', '--seed', '100']);
  const browser = await support.launchBrowser();
  const minimal = await serveFolder(MINIMAL_DIR);
  const rows = [];
  try {
    if (process.env.VANTRY_BENCH_ONLY === 'first') { // the first-frame rows alone
      await firstFrameRows(browser, node, minimal, rows);
    } else if (process.env.VANTRY_BENCH_ONLY === 'frame') { // the frame rows alone
      await frameRows(browser, node, rows);
    } else if (process.env.VANTRY_BENCH_ONLY === 'cold') { // the cold loads alone
      await coldLoads(browser, node, rows);
    } else if (process.env.VANTRY_BENCH_ONLY === 'login') {
      // The login rows alone: the taps at the default cost, then the top cost with the keystore of one of them.
      await loginTapRows(browser, node, rows);
      await topCostLogin(browser, node, (await pageColdLoad(browser, node)).keystore, rows);
    } else {
      await fullBench(browser, node, minimal, rows);
    }
  } finally {
    minimal.close();
    await browser.close();
    await node.stop();
  }
  printRows(rows);
}

function printRows(rows) {
  const w = Math.max(...rows.map((r) => r[0].length));
  console.log(`${'measure'.padEnd(w)}  ${'value'.padEnd(12)}  ${'target'.padEnd(24)}  value/target`);
  for (const r of rows) console.log(`${r[0].padEnd(w)}  ${r[1].padEnd(12)}  ${r[2].padEnd(24)}  ${r[3]}`);
}

main().catch((e) => { console.error(e); process.exit(1); });
