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

test('mutated transactions never bring the node down', async (t) => {
  const node = await startNode(['--seed', '1']);
  t.after(() => node.stop());
  const kp = web3.Keypair.generate();
  await rpc(node.urls.rpc, 'requestAirdrop', [kp.publicKey.toBase58(), 1e10]);
  const { blockhash } = (await rpc(node.urls.rpc, 'getLatestBlockhash')).result.value;
  const target = web3.Keypair.generate().publicKey;
  const highscore = new web3.PublicKey('F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo');
  const [pda, bump] = web3.PublicKey.findProgramAddressSync([Buffer.from('score'), target.toBuffer()], highscore);
  const bases = [
    web3.SystemProgram.transfer({ fromPubkey: kp.publicKey, toPubkey: target, lamports: 1e9 }),
    new web3.TransactionInstruction({
      programId: highscore, data: Buffer.from([2, 1, 0, 0, 0, bump, 1]),
      keys: [pda, kp.publicKey, target, web3.SystemProgram.programId, target].map((pubkey, i) => ({ pubkey, isWritable: i < 3, isSigner: i === 1 })),
    }),
  ].map((ix) => { const tx = new web3.Transaction({ feePayer: kp.publicKey, recentBlockhash: blockhash }).add(ix); tx.sign(kp); return tx.serialize(); });
  let seed = 12345; // a small deterministic generator, so a failure can be replayed
  const rand = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x80000000; };
  for (let i = 0; i < 600; i++) {
    const b = Buffer.from(bases[i % bases.length]);
    for (let j = 0; j <= i % 4; j++) b[Math.floor(rand() * b.length)] = Math.floor(rand() * 256);
    const method = i % 3 === 0 ? 'simulateTransaction' : 'sendTransaction';
    const r = await rpc(node.urls.rpc, method, [b.toString('base64'), { encoding: 'base64', skipPreflight: i % 2 === 0 }]);
    assert.ok(r.result !== undefined || [-32602, -32003, -32002].includes(r.error.code), JSON.stringify(r));
  }
  assert.equal((await rpc(node.urls.rpc, 'getHealth')).result, 'ok');
});
