'use strict';
// Shared pieces of the page tests: a dev node serving the built page, and Debian's chromium on a phone
// viewport driven by puppeteer-core.
const { spawn } = require('node:child_process');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(__dirname, '../..');
const SHOTS = path.join(ROOT, 'docs/screenshots/web');
const PAGE_DIR = process.env.VANTRY_WEB_BUILD || path.join(ROOT, 'build/web/src/app');
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const PHONE_UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36';

/** Starts devnode/start with the page folder; resolves to {urls, stop()}. */
function startDevNode(extra = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(ROOT, 'devnode/start'), ['--play', PAGE_DIR, '--exit-on-stdin-close', ...extra], {
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    let out = '';
    let log = '';
    child.stderr.on('data', (d) => { log += d; });
    child.stdout.on('data', (d) => {
      out += d;
      const nl = out.indexOf('\n');
      if (nl >= 0) {
        const urls = JSON.parse(out.slice(0, nl));
        resolve({
          urls, child, log: () => log,
          stop: () => new Promise((r) => { if (child.exitCode !== null) return r(); child.once('exit', r); child.kill('SIGTERM'); }),
        });
      }
    });
    child.once('exit', (code) => reject(new Error(`dev node exited (${code}): ${log}`)));
  });
}

function browserPath() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) if (p && fs.existsSync(p)) return p;
  throw new Error('no chromium found (scripts/setup --web installs it)');
}

/** Launches headless chromium with a fresh profile. */
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantry-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // chromium refuses root without it
  const browser = await puppeteer.launch({ executablePath: browserPath(), headless: true, args, protocolTimeout: 120000 });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

/** A phone-sized page of a browser or of one of its contexts; collects console lines and page errors. */
async function phonePage(browser) {
  const page = await browser.newPage();
  await page.setUserAgent(PHONE_UA);
  await page.setViewport(PHONE);
  page.consoleLines = [];
  page.on('console', (m) => page.consoleLines.push(m.text()));
  page.on('pageerror', (e) => page.consoleLines.push(`pageerror: ${e.message}`));
  page.on('requestfailed', (r) => page.consoleLines.push(`requestfailed: ${r.url()}`));
  page.on('response', (r) => { if (r.status() >= 400) page.consoleLines.push(`http ${r.status()}: ${r.url()}`); });
  return page;
}

/** Opens the game and waits until it has started. */
async function openGame(page, url, { timeout = 60000 } = {}) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.vantry && window.vantryStarted === true, { timeout, polling: 100 }).catch(async (e) => {
    throw new Error(`the game did not start: ${e.message}\n${page.consoleLines.join('\n')}`);
  });
}

/**
 * One dev node (started with `extra` arguments) and one browser for a test file, through node:test's
 * before/after hooks; the returned object's `node` and `browser` are set once `before` has run. Screenshots
 * go to SHOTS.
 */
function useNodeAndBrowser(extra = []) {
  const { before, after } = require('node:test');
  const shared = { node: null, browser: null };
  before(async () => {
    shared.node = await startDevNode(extra);
    shared.browser = await launchBrowser();
    fs.mkdirSync(SHOTS, { recursive: true });
  });
  after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.node) await shared.node.stop();
  });
  // Who owns which of the demo collection, from the node's admin route.
  shared.collection = async () => (await fetch(`${shared.node.urls.admin}/admin/collection`)).json();
  // One admin route (POST with `body`, else GET); its JSON answer, or the node's error thrown.
  shared.admin = async (route, body) => {
    const r = await fetch(`${shared.node.urls.admin}${route}`, body === undefined ? {} : { method: 'POST', body: JSON.stringify(body) });
    const answer = await r.json();
    if (!r.ok) throw new Error(answer.error);
    return answer;
  };
  // How many signatures the node has for `address`.
  shared.signatures = async (address) => {
    const r = await fetch(shared.node.urls.rpc, { method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'getSignaturesForAddress', params: [address] }) });
    return (await r.json()).result.length;
  };
  return shared;
}

/** One automation command; resolves to the parsed answer. */
async function automation(page, command) {
  const line = await page.evaluate((text) => window.vantry.automation(text), JSON.stringify(command));
  return JSON.parse(line);
}

/** The page and its automation helpers, the desktop road test's vocabulary; screenshots go to `shots`. */
function gameDriver(page, shots) {
  const send = (command) => automation(page, command);
  const d = {
    page,
    send,
    click: (name) => send({ cmd: 'click', name }),
    wait: (kind, what, timeout = 30) => send({ cmd: 'wait', until: { [kind]: what }, timeout }),
    advance: (seconds) => send({ cmd: 'advance', seconds }),
    async objects() { return (await send({ cmd: 'dump' })).objects; },
    async texts(suffix) {
      return (await d.objects()).filter((o) => o.active && o.path.endsWith(suffix)).map((o) => o.text || '');
    },
    async text(suffix) {
      const t = await d.texts(suffix);
      return t.length === 1 ? t[0] : `<${t.length} matches>`;
    },
    async active(name) { return (await d.objects()).some((o) => o.name === name && o.active); },
    async interactable(name) {
      const o = (await d.objects()).find((x) => x.name === name && x.active);
      return Boolean(o && o.interactable);
    },
    // Waits (in real time, the page's frames running) until the NFT service is done loading.
    async nftsLoaded(atLeast = 2, seconds = 60) {
      const end = Date.now() + seconds * 1000;
      let nfts;
      while (Date.now() < end) {
        nfts = await send({ cmd: 'nfts' });
        if (!nfts.loading && nfts.mints.length >= atLeast) return nfts;
        await new Promise((r) => setTimeout(r, 100));
      }
      assert.fail(`the NFTs did not load: ${JSON.stringify(nfts)}`);
    },
    shot: (name) => page.screenshot({ path: path.join(shots, `${name}.png`) }),
    // Selects `nft` ({mint, name}) from its card in the list.
    async select(nft) {
      assert.equal((await d.click(`NftItem:${nft.mint}`)).ok, true);
      assert.equal((await d.click('SelectButton')).ok, true);
      assert.equal((await d.wait('notice', `${nft.name} selected`, 5)).ok, true);
    },
    // A run: the autopilot flies `flySeconds`, then taps until the pilot dies; yields the game-over state.
    async run(flySeconds = 4, onFlying = async () => {}) {
      await d.send({ cmd: 'autopilot', on: true });
      assert.equal((await d.click('StartGameButton')).ok, true);
      await d.advance(flySeconds);
      await onFlying();
      await d.send({ cmd: 'autopilot', on: false });
      for (let i = 0; i < 80 && !(await d.send({ cmd: 'state' })).dead; i++) {
        await d.send({ cmd: 'tap' });
        await d.advance(0.15);
      }
      await d.advance(4);
      const state = await d.send({ cmd: 'state' });
      assert.equal(state.screen, 'GameOverScreen');
      assert.ok(state.score > 0, `score ${state.score}`);
      return state;
    },
  };
  return d;
}

module.exports = { ROOT, SHOTS, PAGE_DIR, PHONE, startDevNode, launchBrowser, useNodeAndBrowser, phonePage, openGame, automation, gameDriver };
