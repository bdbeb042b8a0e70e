'use strict';
// Starts a dev node as a child process (the real `start` script) on free loopback ports.

const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');

const START = path.join(__dirname, '..', 'start');

/** Resolves to {urls, proc, stop(), stderr()} once the node printed its address line. */
function startNode(args = []) {
  return new Promise((resolve, reject) => {
    const proc = spawn(process.execPath, [START, '--port', '0', '--confirm-ms', '150', '--finalize-ms', '400', ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
    let err = '';
    proc.stderr.on('data', (d) => { err += d; });
    const rl = readline.createInterface({ input: proc.stdout });
    const timer = setTimeout(() => { proc.kill('SIGKILL'); reject(new Error(`node did not start: ${err}`)); }, 20000);
    rl.once('line', (line) => {
      clearTimeout(timer);
      const urls = JSON.parse(line);
      const stop = () => new Promise((r) => {
        if (proc.exitCode !== null || proc.signalCode !== null) return r(proc.exitCode);
        proc.once('exit', (code) => r(code));
        proc.kill('SIGTERM');
      });
      resolve({ urls, proc, stop, stderr: () => err });
    });
    proc.once('exit', (code) => { clearTimeout(timer); reject(new Error(`node exited with ${code}: ${err}`)); });
  });
}

async function rpc(url, method, params = []) {
  const res = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ jsonrpc: '2.0', id: 1, method, params }) });
  return res.json();
}

async function admin(urls, method, route, body) {
  const res = await fetch(`${urls.admin}${route}`, { method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, body: await res.json() };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `fn` until it returns a truthy value or `ms` pass. */
async function until(fn, ms = 5000, step = 25) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('condition not reached in time');
    await sleep(step);
  }
}

module.exports = { startNode, rpc, admin, sleep, until };

/** Closes a web3.js Connection's websocket so that it does not keep reconnecting after the node stops. */
function closeConnection(conn) {
  clearTimeout(conn._rpcWebSocketIdleTimeout);
  conn._rpcWebSocket.close();
}

module.exports.closeConnection = closeConnection;
