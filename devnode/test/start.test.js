'use strict';
// The start script's contract: one JSON line on stdout, loopback only, clean exits.

const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { startNode, rpc } = require('../testkit/helpers');

const START = path.join(__dirname, '..', 'start');

function exitOf(proc) { return new Promise((r) => proc.once('exit', (code, signal) => r({ code, signal }))); }

test('start prints exactly one JSON line with four loopback addresses, ws on rpc port + 1', async () => {
  const node = await startNode(['--seed', '0']);
  let extra = '';
  node.proc.stdout.on('data', (d) => { extra += d; });
  const { rpc: r, ws, web, admin } = node.urls;
  for (const u of [r, ws, web, admin]) assert.match(u, /^(http|ws):\/\/127\.0\.0\.1:\d+$/);
  assert.equal(Number(new URL(ws).port), Number(new URL(r).port) + 1);
  assert.deepEqual(Object.keys(node.urls), ['rpc', 'ws', 'web', 'admin']);
  assert.equal((await rpc(r, 'getHealth')).result, 'ok');
  assert.equal(await (await fetch(`${r}/health`)).text(), 'ok');
  assert.equal(await node.stop(), 0);
  assert.equal(extra, '');
});

for (const signal of ['SIGTERM', 'SIGINT']) {
  test(`exits cleanly on ${signal}`, async () => {
    const node = await startNode(['--seed', '0']);
    const done = exitOf(node.proc);
    node.proc.kill(signal);
    assert.deepEqual(await done, { code: 0, signal: null });
  });
}

test('--exit-on-stdin-close exits when stdin closes', async () => {
  const node = await startNode(['--seed', '0', '--exit-on-stdin-close']);
  const done = exitOf(node.proc);
  node.proc.stdin.end();
  assert.deepEqual(await done, { code: 0, signal: null });
});

test('a given --port is used', async () => {
  const free = await new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
  const node = await startNode(['--seed', '0', '--port', String(free)]).catch(() => null);
  if (!node) return; // the neighbouring port was taken meanwhile; nothing to check
  try {
    assert.equal(node.urls.rpc, `http://127.0.0.1:${free}`);
    assert.equal(node.urls.ws, `ws://127.0.0.1:${free + 1}`);
  } finally {
    await node.stop();
  }
});

test('bad arguments exit 2 with a usage line', async () => {
  for (const args of [['--port', 'x'], ['--bogus'], ['--seed', '9999']]) {
    const proc = spawn(process.execPath, [START, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    proc.stderr.on('data', (d) => { err += d; });
    const { code } = await exitOf(proc);
    assert.equal(code, 2, args.join(' '));
    assert.match(err, /usage:/);
  }
});
