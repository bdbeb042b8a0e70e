'use strict';
// The page build's own engine checks, as WebAssembly under node (tests/engine/wasm): the page's blended
// copies and fills give the page's SDL's pixels exactly, four pixels at a time (wasm SIMD) and one at a time;
// the present's opaque pass gives full alpha and keeps the colours.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { PAGE_DIR } = require('./support');

const CHECKS = path.join(PAGE_DIR, '../../tests/engine/wasm/engine-checks.js');

test('the page\'s blended copies and fills are SDL\'s, with the SIMD rows built in', () => {
  const run = spawnSync(process.execPath, [CHECKS], {
    encoding: 'utf8',
    env: { ...process.env, NODE_OPTIONS: '--no-experimental-fetch' },
    timeout: 60000,
  });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.match(run.stdout, /SDL's pixels, SIMD rows checked/);
  assert.match(run.stdout, /opaque pass: full alpha, colours kept/);
});
