'use strict';
// The page makes the NFT thumbnails of a load in its image workers (vantry-image.js), not on its one thread,
// and they are the desktop game's thumbnails byte for byte; where no worker can start the page makes the same
// ones itself. Pictures that do not decode (one sized like a bomb, one that is no picture, one whose worker
// stops while making it) are refused with the reasons the desktop gives, and the load and the game go on.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { ROOT, useNodeAndBrowser, phonePage, openGame, automation } = require('./support');

const DESKTOP = process.env.VANTRY_DESKTOP_GAME || path.join(ROOT, 'build/dev/src/app/vantry');
const shared = useNodeAndBrowser(['--gift', '--shapes']); // PNG, JPEG, GIF, WebP, SVG, a 6000 × 6000 PNG, a 20 MB GIF
const LOAD_LINE = /NFT load finished: (\d+) NFTs/;

async function untilLoaded(lines, what) {
  const end = Date.now() + 120000;
  while (!lines().some((l) => LOAD_LINE.test(l))) {
    if (Date.now() > end) assert.fail(`${what}: the load did not finish\n${lines().join('\n')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A cold load in a page of its own storage: logs in (with `keystore` when given, else a new wallet) and
// waits for the load; yields the wallet, its keystore, the page's thumbnails by file name and its console.
async function pageLoad(prepare, keystore) {
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await phonePage(context);
    if (prepare) await prepare(page);
    await openGame(page, shared.node.urls.play);
    if (keystore) await page.evaluate((text) => FS.writeFile('/vantry/wallet.keystore', text), keystore);
    assert.equal((await automation(page, { cmd: 'click', name: 'DevnetInGameWalletButton' })).ok, true);
    await untilLoaded(() => page.consoleLines, 'the page');
    const key = (await automation(page, { cmd: 'dump' })).objects.find((o) => o.name === 'WalletPubKeyText' && o.active).text;
    const files = await page.evaluate(() => {
      const out = {};
      for (const name of FS.readdir('/vantry').filter((n) => n.endsWith('.png'))) {
        let text = '';
        for (const b of FS.readFile(`/vantry/${name}`)) text += String.fromCharCode(b);
        out[name] = btoa(text);
      }
      return out;
    });
    const pngs = Object.fromEntries(Object.entries(files).map(([n, b]) => [n, Buffer.from(b, 'base64')]));
    return {
      key, pngs, lines: page.consoleLines.slice(),
      keystore: await page.evaluate(() => FS.readFile('/vantry/wallet.keystore', { encoding: 'utf8' })),
      running: (await automation(page, { cmd: 'state' })).ok,
      imageWorkers: await page.evaluate(() => window.imageWorkers),
    };
  } finally {
    await context.close();
  }
}

// The desktop game's cold load of the wallet in `keystore`: its thumbnails by file name.
async function desktopLoad(keystore) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantry-images-'));
  try {
    fs.writeFileSync(path.join(dir, 'wallet.keystore'), keystore, { mode: 0o600 });
    const game = spawn(DESKTOP, ['--headless', '--automation', '--data-dir', dir, '--rpc', shared.node.urls.rpc, '--ws', shared.node.urls.ws],
      { stdio: ['pipe', 'pipe', 'ignore'], env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } });
    const answers = readline.createInterface({ input: game.stdout })[Symbol.asyncIterator]();
    const send = async (c) => { game.stdin.write(`${JSON.stringify(c)}\n`); return JSON.parse((await answers.next()).value); };
    assert.equal((await send({ cmd: 'click', name: 'DevnetInGameWalletButton' })).ok, true);
    assert.equal((await send({ cmd: 'wait', until: { log: 'NFT load finished:' }, timeout: 120 })).ok, true);
    await send({ cmd: 'quit' });
    await new Promise((r) => { if (game.exitCode !== null) r(); else game.once('exit', r); });
    return Object.fromEntries(fs.readdirSync(dir).filter((n) => n.endsWith('.png')).map((n) => [n, fs.readFileSync(path.join(dir, n))]));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Counts the image workers the page starts; `script` (a function of the worker's real address) replaces
// the worker's script when given.
function imageWorkers(script) {
  return (page) => page.evaluateOnNewDocument((source) => {
    const Real = window.Worker;
    const replace = source ? new Function('real', `return (${source})(real);`) : null; // eslint-disable-line no-new-func
    window.imageWorkers = 0;
    window.Worker = class extends Real {
      constructor(url, options) {
        const real = new URL(String(url), location.href).href;
        if (!/vantry-image\.js$/.test(real)) { super(url, options); return; }
        window.imageWorkers++;
        super(replace ? replace(real) : url, options);
      }
    };
  }, script ? script.toString() : null);
}

function samePictures(actual, expected, what) {
  assert.deepEqual(Object.keys(actual).sort(), Object.keys(expected).sort(), `${what}: the same thumbnails`);
  for (const name of Object.keys(expected)) assert.ok(actual[name].equals(expected[name]), `${what}: ${name} differs`);
}

test('the page makes the thumbnails in its image workers, the desktop game\'s bytes, and the same ones itself where no worker starts', { skip: !fs.existsSync(DESKTOP) && 'no desktop build' }, async () => {
  const inWorkers = await pageLoad(imageWorkers());
  assert.ok(inWorkers.imageWorkers >= 1, `the page started ${inWorkers.imageWorkers} image workers`);
  assert.ok(Object.keys(inWorkers.pngs).length >= 15, `${Object.keys(inWorkers.pngs).length} thumbnails`);

  samePictures(await desktopLoad(inWorkers.keystore), inWorkers.pngs, 'the desktop game');

  // The worker's script is not there: the first worker fails before it is ready, and the page makes
  // every picture itself.
  const withoutWorkers = await pageLoad(imageWorkers((real) => real.replace(/vantry-image\.js$/, 'no-such-worker.js')), inWorkers.keystore);
  assert.equal(withoutWorkers.key, inWorkers.key);
  samePictures(withoutWorkers.pngs, inWorkers.pngs, 'the page without workers');
  assert.deepEqual(withoutWorkers.lines.filter((l) => /pageerror/.test(l)), []);
});

test('pictures that do not decode are refused with the desktop\'s reasons, and the load and the game go on', async () => {
  const web = shared.node.urls.web;
  const png = Buffer.from(await (await fetch(`${web}/img/glimmet-1.png`)).arrayBuffer());
  const bomb = Buffer.from(png);
  bomb.writeUInt32BE(100000, 16); // IHDR: 100000 × 100000, 40 GB of pixels
  bomb.writeUInt32BE(100000, 20);
  const served = {
    '/img/glimmet-1.png': bomb,
    '/img/pixel-pilot.png': Buffer.from('<html>not found</html>'),
    '/img/cloud-hopper.png': Buffer.from('!the worker stops on this one'),
  };
  // Workers that stop, as one whose memory ran out does, on a picture that starts with "!".
  const stopping = (real) => {
    const base = real.slice(0, real.lastIndexOf('/') + 1);
    const code = `self.Module = { locateFile: (p) => ${JSON.stringify(base)} + p };
importScripts(${JSON.stringify(real)});
const made = self.onmessage;
self.onmessage = (e) => {
  if (e.data && e.data.bytes && e.data.bytes[0] === 0x21) { self.postMessage({ failed: 'stopped on purpose' }); return self.close(); }
  return made(e);
};`;
    return URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
  };
  const loaded = await pageLoad(async (page) => {
    await imageWorkers(stopping)(page);
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      const body = served[new URL(request.url()).pathname];
      if (!body) return request.continue();
      return request.respond({ status: 200, contentType: 'image/png', headers: { 'Access-Control-Allow-Origin': '*' }, body });
    });
  });
  const reason = (slug) => {
    const line = loaded.lines.find((l) => l.includes(`/img/${slug}.png could not be decoded: `));
    return line ? line.slice(line.indexOf('could not be decoded: ') + 22) : `<no line for ${slug}>`;
  };
  assert.equal(reason('glimmet-1'), 'PNG image too large to decode: 100000x100000');
  assert.equal(reason('pixel-pilot'), 'not an image in a known format');
  assert.equal(reason('cloud-hopper'), 'the image worker stopped (stopped on purpose)');
  assert.ok(loaded.running, 'the game still answers');
  assert.deepEqual(loaded.lines.filter((l) => /pageerror|Added .* to ignore list/.test(l)), [], 'listed, not ignored, nothing thrown');

  // The refused ones have no thumbnail; every other picture of the load still got one.
  const owned = (await shared.collection()).owners[loaded.key];
  const thumbnail = (slug) => loaded.pngs[`${owned.find((n) => n.slug === slug).mint}.png`];
  for (const slug of Object.keys(served).map((p) => path.basename(p, '.png'))) assert.ok(!thumbnail(slug), `${slug}: no thumbnail`);
  for (const slug of ['glimmet-2', 'glimmet-3', 'night-owl', 'webp-wren', 'svg-swift', 'huge-heron', 'big-gif-gull']) assert.ok(thumbnail(slug), `${slug}: a thumbnail`);
});
