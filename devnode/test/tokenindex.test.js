'use strict';
// The listings by owner read an index kept beside the ledger, and the asset listing keeps what it listed
// until the ledger is written. After every kind of write they must answer exactly what a scan of both token
// programs, and an asset listing that kept nothing, answer.

const test = require('node:test');
const assert = require('node:assert/strict');
const web3 = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const { DevNode } = require('../src/node');
const { ids, fixedKeypair } = require('../src/ids');
const { stringify } = require('../src/encode');
const { getAssetsByOwner } = require('../src/das');

/** getTokenAccountsByOwner's value as a scan of every account of the program finds it. */
function scanned(node, owner, programId) {
  return node.chain.programAccounts(programId)
    .filter(({ account: a }) => a.data.length >= 165 && a.data.subarray(32, 64).equals(owner.toBuffer()))
    .map(({ pubkey, account: a }) => ({ pubkey: pubkey.toBase58(), data: a.data.toString('base64'), lamports: a.lamports }));
}

/** Every key at offset 32 of a token-program account, plus one nobody holds. */
function ownersIn(node) {
  const seen = new Set([web3.Keypair.generate().publicKey.toBase58()]);
  for (const p of [ids.token, ids.token2022]) {
    for (const { account: a } of node.chain.programAccounts(p)) if (a.data.length >= 165) seen.add(new web3.PublicKey(a.data.subarray(32, 64)).toBase58());
  }
  return [...seen].map((k) => new web3.PublicKey(k));
}

function assertIndexMatchesScan(node, step) {
  let compared = 0;
  const fresh = getAssetsByOwner(node.chain, (mint) => node.demo.documentFor(mint));
  for (const owner of ownersIn(node)) {
    for (const options of [{}, { showFungible: true, showZeroBalance: true }]) {
      const params = { ownerAddress: owner.toBase58(), options };
      assert.deepEqual(node.methods.getAssetsByOwner(params), fresh(params), `${step}: assets of ${owner.toBase58()}`);
    }
    for (const programId of [ids.token, ids.token2022]) {
      const got = node.methods.getTokenAccountsByOwner([owner.toBase58(), { programId: programId.toBase58() }, { encoding: 'base64' }]).value
        .map((v) => ({ pubkey: v.pubkey, data: v.account.data[0], lamports: v.account.lamports }));
      assert.deepEqual(got, scanned(node, owner, programId), `${step}: ${owner.toBase58()} under ${programId.toBase58()}`);
      compared += got.length;
    }
  }
  return compared;
}

test('listings by owner answer as the scan does after every kind of write', async (t) => {
  const node = new DevNode({ seedCount: 6, shapes: true, slotMs: 0 });
  await node.start();
  t.after(() => node.stop());
  const chain = node.chain;
  const demoOwner = fixedKeypair('demo/owner');
  const other = web3.Keypair.generate();
  node.demo.seed(other.publicKey, 3);
  chain.airdrop(demoOwner.publicKey, 10 * 1e9);
  chain.airdrop(other.publicKey, 10 * 1e9);
  assert.ok(assertIndexMatchesScan(node, 'seeded') > 20);

  const send = (signers, ...ixs) => {
    const tx = new web3.Transaction({ feePayer: signers[0].publicKey, recentBlockhash: chain.latestBlockhash() }).add(...ixs);
    tx.sign(...signers);
    const r = chain.execute(tx.serialize());
    assert.equal(r.err, null, JSON.stringify(r.logs));
  };
  const held = (owner) => node.methods.getTokenAccountsByOwner([owner.toBase58(), { programId: ids.token.toBase58() }, { encoding: 'jsonParsed' }]).value
    .filter((v) => v.account.data.parsed.info.tokenAmount.amount === '1');
  const snap = node.snapshot();
  const atSnapshot = stringify(held(demoOwner.publicKey));

  // A transfer to a new associated account (made inside the ATA program), then the emptied one closed.
  const [first, second, third] = held(demoOwner.publicKey);
  const mint = new web3.PublicKey(first.account.data.parsed.info.mint);
  const to = spl.getAssociatedTokenAddressSync(mint, other.publicKey);
  send([demoOwner],
    spl.createAssociatedTokenAccountIdempotentInstruction(demoOwner.publicKey, to, other.publicKey, mint),
    spl.createTransferInstruction(new web3.PublicKey(first.pubkey), to, demoOwner.publicKey, 1),
    spl.createCloseAccountInstruction(new web3.PublicKey(first.pubkey), demoOwner.publicKey, demoOwner.publicKey));
  assert.ok(held(other.publicKey).some((v) => v.pubkey === to.toBase58()));
  assertIndexMatchesScan(node, 'transferred and closed');

  // The owner changed in place: the same account moves from one owner's list to the other's.
  send([demoOwner], spl.createSetAuthorityInstruction(new web3.PublicKey(second.pubkey), demoOwner.publicKey, spl.AuthorityType.AccountOwner, other.publicKey));
  assert.ok(!held(demoOwner.publicKey).some((v) => v.pubkey === second.pubkey));
  assertIndexMatchesScan(node, 'owner set');

  // Direct writes (the admin's account route, the node's own programs): a rewrite to another owner, a
  // deletion, and an account handed to another program.
  const a = chain.getAccount(third.pubkey);
  const moved = Buffer.from(a.data);
  other.publicKey.toBuffer().copy(moved, 32);
  chain.setAccount(third.pubkey, { ...a, data: moved });
  assertIndexMatchesScan(node, 'rewritten');
  chain.setAccount(third.pubkey, { lamports: 0 });
  const fourth = held(other.publicKey)[0];
  chain.setAccount(fourth.pubkey, { ...chain.getAccount(fourth.pubkey), owner: ids.system });
  assert.ok(!held(other.publicKey).some((v) => v.pubkey === fourth.pubkey));
  assertIndexMatchesScan(node, 'deleted and handed over');

  // A restored snapshot brings back the ledger, and the listings with it.
  node.restore(snap);
  assert.equal(stringify(held(demoOwner.publicKey)), atSnapshot);
  assertIndexMatchesScan(node, 'restored');
});
