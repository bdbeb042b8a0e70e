'use strict';
// An early warning for the runtime: some LiteSVM releases abort the process once the Associated Token
// Account program has run a few hundred times. Mint a few hundred NFTs and check the node lives on.

const test = require('node:test');
const assert = require('node:assert/strict');
const web3 = require('@solana/web3.js');
const { startNode, rpc, admin } = require('../testkit/helpers');

test('three hundred mints through the ATA program', async (t) => {
  const node = await startNode(['--seed', '0']);
  t.after(() => node.stop());
  const owner = web3.Keypair.generate().publicKey.toBase58();
  for (let i = 0; i < 3; i++) {
    const r = await admin(node.urls, 'POST', '/admin/seed', { owner, count: 100 });
    assert.equal(r.status, 200, JSON.stringify(r.body).slice(0, 300));
  }
  const list = await rpc(node.urls.rpc, 'getTokenAccountsByOwner', [owner, { programId: 'TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA' }, { encoding: 'jsonParsed' }]);
  assert.equal(list.result.value.length, 302);
  assert.equal(new Set(list.result.value.map((v) => v.account.data.parsed.info.mint)).size, 302);
  assert.equal((await rpc(node.urls.rpc, 'getHealth')).result, 'ok');
  assert.equal(node.proc.exitCode, null);
});
