'use strict';
// The in-app wallet's keystore is the same file on the desktop and in the page: one made by the desktop
// game opens in the page with the same key, and the page's opens in the desktop game.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { ROOT, startDevNode, launchBrowser, phonePage, openGame, automation } = require('./support');

// scripts/test names the desktop build it made (asan under CI); by hand the dev build.
const DESKTOP = process.env.VANTRY_DESKTOP_GAME || path.join(ROOT, 'build/dev/src/app/vantry');
let node;
let browser;
before(async () => { node = await startDevNode(['--gift']); browser = await launchBrowser(); });
after(async () => { if (browser) await browser.close(); if (node) await node.stop(); });

/** The desktop game, headless, on `dataDir`: logs in with the in-app wallet and answers with the key. */
async function desktopLogin(dataDir) {
  const game = spawn(DESKTOP, ['--headless', '--automation', '--data-dir', dataDir, '--rpc', node.urls.rpc, '--ws', node.urls.ws],
    { stdio: ['pipe', 'pipe', 'ignore'], env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } });
  const lines = readline.createInterface({ input: game.stdout });
  const answers = lines[Symbol.asyncIterator]();
  const send = async (c) => { game.stdin.write(`${JSON.stringify(c)}\n`); return JSON.parse((await answers.next()).value); };
  assert.equal((await send({ cmd: 'click', name: 'DevnetInGameWalletButton' })).ok, true);
  assert.equal((await send({ cmd: 'wait', until: { active: 'TabBarRoot' }, timeout: 30 })).ok, true);
  const key = (await send({ cmd: 'dump' })).objects.find((o) => o.name === 'WalletPubKeyText' && o.active).text;
  await send({ cmd: 'quit' });
  await new Promise((r) => game.once('exit', r));
  return key;
}

async function pageLogin(page) {
  assert.equal(JSON.parse(await page.evaluate(() => window.vantry.automation('{"cmd":"click","name":"DevnetInGameWalletButton"}'))).ok, true);
  assert.equal((await automation(page, { cmd: 'wait', until: { active: 'TabBarRoot' }, timeout: 30 })).ok, true);
  return (await automation(page, { cmd: 'dump' })).objects.find((o) => o.name === 'WalletPubKeyText' && o.active).text;
}

test('a keystore made by the desktop game opens in the page with the same key, and the page\'s in the desktop game', { skip: !fs.existsSync(DESKTOP) && 'no desktop build' }, async () => {
  const desktopDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantry-keystore-'));
  try {
    const desktopKey = await desktopLogin(desktopDir);
    const keystore = fs.readFileSync(path.join(desktopDir, 'wallet.keystore'), 'utf8');
    assert.match(keystore, /argon2id13/);

    const page = await phonePage(browser);
    await openGame(page, node.urls.play);
    await page.evaluate((text) => FS.writeFile('/vantry/wallet.keystore', text), keystore);
    assert.equal(await pageLogin(page), desktopKey, 'the desktop keystore opens in the page');

    // And back: a wallet made in the page, opened by the desktop game.
    const context = await browser.createBrowserContext(); // storage of its own: no keystore yet
    const fresh = await phonePage(context);
    await openGame(fresh, node.urls.play);
    const pageKey = await pageLogin(fresh);
    assert.notEqual(pageKey, desktopKey, 'a new wallet');
    const pageKeystore = await fresh.evaluate(() => FS.readFile('/vantry/wallet.keystore', { encoding: 'utf8' }));
    fs.writeFileSync(path.join(desktopDir, 'wallet.keystore'), pageKeystore, { mode: 0o600 });
    assert.equal(await desktopLogin(desktopDir), pageKey, 'the page keystore opens on the desktop');
    await page.close();
    await context.close();
  } finally { fs.rmSync(desktopDir, { recursive: true, force: true }); }
});

test('the page derives the key in a worker of its own, and on its own thread where no worker can start: the same wallet either way', async () => {
  const withWorker = await browser.createBrowserContext();
  const page = await phonePage(withWorker);
  await page.evaluateOnNewDocument(() => {
    const Real = window.Worker;
    window.kdfWorkers = 0;
    window.Worker = class extends Real {
      constructor(url, options) { super(url, options); if (/vantry-kdf\.js$/.test(String(url))) window.kdfWorkers++; }
    };
  });
  await openGame(page, node.urls.play);
  const key = await pageLogin(page);
  assert.equal(await page.evaluate(() => window.kdfWorkers), 1, 'the new wallet was sealed in the worker');
  const keystore = await page.evaluate(() => FS.readFile('/vantry/wallet.keystore', { encoding: 'utf8' }));

  const without = await browser.createBrowserContext();
  const bare = await phonePage(without);
  await bare.evaluateOnNewDocument(() => { delete window.Worker; });
  await openGame(bare, node.urls.play);
  assert.equal(await bare.evaluate(() => typeof Worker), 'undefined');
  await bare.evaluate((text) => FS.writeFile('/vantry/wallet.keystore', text), keystore);
  assert.equal(await pageLogin(bare), key, 'opened on the page thread, the same key');
  assert.deepEqual(bare.consoleLines.filter((l) => /pageerror/.test(l)), []);
  await withWorker.close();
  await without.close();
});
