'use strict';
// scripts/bench --web: the browser build's numbers on loopback, side by side with their targets.
//   bytes of a cold start (gzip), navigation to the first drawn frame (the game's page and the minimal SDL2
//   page), the page's cost per frame during an autopilot run, and the in-page cold load of 100 NFTs.
const path = require('node:path');
const http = require('node:http');
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const support = require(path.join(__dirname, '../../tests/web/support'));

const MINIMAL_DIR = process.argv[2];
const FRAME_BENCH = process.argv[3]; // the desktop build's frame_bench, for the frame cost beside the page's
const RUNS = 3;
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

// The page's cost per frame during an autopilot run: 300 frames stepped back to back.
async function pageFrameMs(page) {
  const send = (c) => support.automation(page, c);
  await send({ cmd: 'autopilot', on: true });
  await send({ cmd: 'click', name: 'StartGameButton' });
  await send({ cmd: 'advance', seconds: 1 });
  const t0 = Date.now();
  await send({ cmd: 'step', frames: 300 });
  return (Date.now() - t0) / 300;
}

async function main() {
  const node = await support.startDevNode(['--gift', '--seed', '100']);
  const browser = await support.launchBrowser();
  const minimal = await serveFolder(MINIMAL_DIR);
  const rows = [];
  try {
    // Cold start bytes: a fresh context has nothing cached.
    {
      const ctx = await browser.createBrowserContext();
      const page = await support.phonePage(ctx);
      const bytes = await coldBytes(page, node.urls.play);
      rows.push(['cold start transferred (gzip)', `${(bytes / 1048576).toFixed(2)} MiB`, '≤ 3 MiB', (bytes / (3 * 1048576)).toFixed(2)]);
      await ctx.close();
    }
    // Navigation to the first drawn frame, the game's page and the minimal page, medians of RUNS fresh loads.
    const game = [];
    const floor = [];
    for (let i = 0; i < RUNS; i++) {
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
    rows.push(['first frame, game page', fmt(g, 'ms'), '≤ 1500 ms', (g / 1500).toFixed(2)]);
    rows.push(['first frame, minimal SDL2 page', fmt(f, 'ms'), '(the floor)', '']);
    rows.push(['game / minimal', `${(g / f).toFixed(2)}×`, '≤ 2×', (g / f / 2).toFixed(2)]);

    // Cost of a frame during an autopilot run, at the phone's drawing size and at the desktop bench's, where
    // it is compared with the desktop build's frame.
    {
      const ctx = await browser.createBrowserContext();
      const small = await support.phonePage(ctx);
      await small.setViewport({ ...support.PHONE, width: 360, height: 640, deviceScaleFactor: 2 });
      await support.openGame(small, node.urls.play);
      const size = await small.evaluate(() => `${Module.canvas.width}×${Module.canvas.height}`);
      const pageMs = await pageFrameMs(small);
      const desktop = desktopFrameMs();
      rows.push([`page frame during a run (${size})`, `${pageMs.toFixed(2)} ms`, `≤ ${(desktop * 1.5).toFixed(2)} ms`, (pageMs / desktop / 1.5).toFixed(2)]);
      rows.push(['desktop frame, 720×1280 (frame_bench)', `${desktop.toFixed(2)} ms`, '', '']);
      rows.push(['page / desktop', `${(pageMs / desktop).toFixed(2)}×`, '≤ 1.5×', (pageMs / desktop / 1.5).toFixed(2)]);
      await ctx.close();
    }
    const ctx = await browser.createBrowserContext();
    const page = await support.phonePage(ctx);
    await support.openGame(page, node.urls.play);
    const send = (c) => support.automation(page, c);
    const phoneMs = await pageFrameMs(page);
    rows.push([`page frame during a run (${await page.evaluate(() => `${Module.canvas.width}×${Module.canvas.height}`)}, the phone)`, `${phoneMs.toFixed(2)} ms`, '', '']);

    // In-page cold load of 100 NFTs: login of a new wallet (the node gifts it 100) until the list is loaded.
    // The page's frames are timed meanwhile (a requestAnimationFrame of our own beside the game's): the
    // login tap seals a new keystore at the default cost, which must not hold a frame back.
    await page.evaluateOnNewDocument(() => {
      window.benchFrames = [];
      const tick = (t) => { window.benchFrames.push(t); requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
    });
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.vantryStarted === true, { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 1000)); // frames before the tap: the usual frame
    const tClick = Date.now();
    const tapAt = await page.evaluate(() => performance.now());
    await send({ cmd: 'click', name: 'DevnetInGameWalletButton' });
    await send({ cmd: 'wait', until: { active: 'TabBarRoot' }, timeout: 30 });
    const loggedInAt = await page.evaluate(() => performance.now());
    const gaps = await page.evaluate(() => window.benchFrames.map((t, i, all) => [t, i ? t - all[i - 1] : 0]).slice(1));
    const usual = median(gaps.filter(([t]) => t < tapAt).slice(-30).map(([, g]) => g));
    const longest = Math.max(...gaps.filter(([t]) => t >= tapAt && t <= loggedInAt + 100).map(([, g]) => g));
    let nfts;
    for (;;) {
      nfts = await send({ cmd: 'nfts' });
      if (!nfts.loading && nfts.mints.length >= 90) break; // the gift's 100, less the demo's broken ones, and the dummy
      if (Date.now() - tClick > 120000) throw new Error(`100 NFTs did not load: ${nfts.mints.length} mints, loading ${nfts.loading}`);
      await new Promise((r) => setTimeout(r, 20));
    }
    rows.push(['login tap to logged in (new keystore, default cost)', fmt(loggedInAt - tapAt, 'ms'), '', '']);
    rows.push(['longest frame during it / usual frame', `${fmt(longest, 'ms')} / ${fmt(usual, 'ms')}`, '≤ 2 frames', (longest / usual / 2).toFixed(2)]);
    rows.push([`cold load of ${nfts.mints.length - 1} NFTs in the page`, fmt(Date.now() - tClick, 'ms'), '', '']);
    await ctx.close();
  } finally {
    minimal.close();
    await browser.close();
    await node.stop();
  }
  const w = Math.max(...rows.map((r) => r[0].length));
  console.log(`${'measure'.padEnd(w)}  ${'value'.padEnd(12)}  ${'target'.padEnd(24)}  value/target`);
  for (const r of rows) console.log(`${r[0].padEnd(w)}  ${r[1].padEnd(12)}  ${r[2].padEnd(24)}  ${r[3]}`);
}

main().catch((e) => { console.error(e); process.exit(1); });
