'use strict';
// The demo collection, its web documents and images, gifts, and the legacy RPC switch.

const test = require('node:test');
const assert = require('node:assert/strict');
const web3 = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const mpl = require('@metaplex-foundation/mpl-token-metadata');
const { startNode, rpc, admin, until } = require('../testkit/helpers');

const GLIMMET = 'GsfNSuZFrT2r4xzSndnCSs9tTXwt47etPqU8yFVnDcXd';
const METADATA = 'metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s';
// Trait values the game's power table knows.
const TABLE = new Set(['Beer', 'EvilOtter', 'Chicken', 'LederHosen', 'PrideCap', 'XmasBulbs', 'BlueEyes', 'GreenEyes', 'SunGlasses', 'SimpleStick', 'RabbitKing', 'none', 'Suit', 'Sharingan', 'GolTooth', 'Santahat', 'Brezel', 'BPhone']);

async function getAccount(url, key) {
  const r = await rpc(url, 'getAccountInfo', [key, { encoding: 'base64' }]);
  return r.result.value && { ...r.result.value, bytes: Buffer.from(r.result.value.data[0], 'base64') };
}

test('demo collection', async (t) => {
  const node = await startNode();
  t.after(() => node.stop());
  const col = (await admin(node.urls, 'GET', '/admin/collection')).body;
  const nfts = col.owners[col.demoOwner];

  await t.test('twelve NFTs with metadata the Metaplex library reads back', async () => {
    assert.equal(nfts.length, 12);
    for (const nft of nfts) {
      const acc = await getAccount(node.urls.rpc, nft.metadata);
      assert.equal(acc.bytes.length, 679);
      assert.equal(acc.owner, METADATA);
      const [md] = mpl.getMetadataAccountDataSerializer().deserialize(acc.bytes);
      assert.equal(md.mint, nft.mint);
      assert.equal(md.symbol, nft.symbol);
      assert.equal(md.name, nft.name);
      assert.equal(md.uri, nft.uri);
      assert.equal(md.updateAuthority === GLIMMET, nft.glimmet);
      const ed = await getAccount(node.urls.rpc, nft.masterEdition);
      assert.equal(ed.bytes[0], 6); // MasterEditionV2
      const mint = await rpc(node.urls.rpc, 'getAccountInfo', [nft.mint, { encoding: 'jsonParsed' }]);
      assert.equal(mint.result.value.data.parsed.info.supply, '1');
      assert.equal(mint.result.value.data.parsed.info.decimals, 0);
    }
    assert.ok(new Set(nfts.map((n) => n.symbol)).size >= 3);
    assert.ok(nfts.filter((n) => n.glimmet).length >= 3);
  });

  await t.test('documents, images and the broken ones', async () => {
    const magic = { png: '89504e47', jpeg: 'ffd8ff', gif: '47494638' };
    const kinds = new Set();
    for (const nft of nfts) {
      const docRes = await fetch(nft.uri);
      if (nft.fault === 'document URL answers 404') { assert.equal(docRes.status, 404); continue; }
      assert.equal(docRes.status, 200);
      const text = await docRes.text();
      if (nft.fault === 'document is malformed JSON') { assert.throws(() => JSON.parse(text)); continue; }
      const doc = JSON.parse(text);
      assert.equal(doc.image, nft.imageUrl);
      const img = await fetch(doc.image);
      if (nft.fault === 'image URL answers 404') { assert.equal(img.status, 404); continue; }
      assert.equal(img.status, 200);
      const head = Buffer.from(await img.arrayBuffer()).subarray(0, 4).toString('hex');
      assert.ok(head.startsWith(magic[nft.image]), `${nft.slug}: ${head}`);
      kinds.add(nft.image);
      if (nft.glimmet) for (const a of doc.attributes) assert.ok(typeof a.value === 'string' && typeof a.trait_type === 'string');
    }
    assert.deepEqual([...kinds].sort(), ['gif', 'jpeg', 'png']);
    const gifUrls = nfts.filter((n) => n.image === 'gif').map((n) => n.imageUrl);
    assert.ok(gifUrls.some((u) => u.includes('gif')));
    assert.ok(gifUrls.some((u) => u.endsWith('.GIF') && !u.includes('gif')));
    const glimmetTraits = (await Promise.all(nfts.filter((n) => n.glimmet).map(async (n) => (await (await fetch(n.uri)).json()).attributes))).flat();
    assert.ok(glimmetTraits.some((a) => TABLE.has(a.value)));
    assert.ok(glimmetTraits.some((a) => !TABLE.has(a.value)), 'a value outside the table too');
    assert.equal((await fetch(`${node.urls.web}/img/..%2f..%2fetc%2fpasswd`)).status, 404);
  });

  await t.test('fungible game token and the empty token account', async () => {
    const mint = await rpc(node.urls.rpc, 'getAccountInfo', [col.gameTokenMint, { encoding: 'jsonParsed' }]);
    assert.equal(mint.result.value.data.parsed.info.decimals, 6);
    assert.equal((await getAccount(node.urls.rpc, spl.getAssociatedTokenAddressSync(new web3.PublicKey(col.gameTokenMint), new web3.PublicKey(col.demoOwner)).toBase58())).owner, spl.TOKEN_PROGRAM_ID.toBase58());
    const empty = await rpc(node.urls.rpc, 'getTokenAccountsByOwner', [col.demoOwner, { mint: col.emptyTokenMint }, { encoding: 'jsonParsed' }]);
    assert.equal(empty.result.value[0].account.data.parsed.info.tokenAmount.amount, '0');
  });

  await t.test('the same mints on every start', async () => {
    const again = await startNode(['--seed', '3']);
    try {
      const col2 = (await admin(again.urls, 'GET', '/admin/collection')).body;
      assert.equal(col2.gameTokenMint, col.gameTokenMint);
      assert.deepEqual(col2.owners[col2.demoOwner].map((n) => n.mint), nfts.slice(0, 3).map((n) => n.mint));
    } finally {
      await again.stop();
    }
  });

  await t.test('admin rewrites an NFT\'s metadata within the program\'s limits', async () => {
    const nft = nfts[3];
    const r = await admin(node.urls, 'POST', '/admin/metadata', { mint: nft.mint, uri: 'file:///etc/passwd', name: 'Zürich Ünïcode Bird' });
    assert.equal(r.status, 200, JSON.stringify(r.body));
    const [md] = mpl.getMetadataAccountDataSerializer().deserialize((await getAccount(node.urls.rpc, nft.metadata)).bytes);
    assert.equal(md.uri, 'file:///etc/passwd');
    assert.equal(md.name, 'Zürich Ünïcode Bird');
    assert.equal(md.symbol, nft.symbol);
    assert.equal((await getAccount(node.urls.rpc, nft.metadata)).bytes.length, 679);
    for (const bad of [{ mint: nft.mint, uri: 'x'.repeat(201) }, { mint: nft.mint, symbol: 'ÄÄÄÄÄÄ' }, { mint: web3.Keypair.generate().publicKey.toBase58(), uri: 'a' }]) {
      assert.equal((await admin(node.urls, 'POST', '/admin/metadata', bad)).status, 400, JSON.stringify(bad));
    }
  });

  await t.test('getRecentBlockhash is gone, as on current nodes', async () => {
    const r = await rpc(node.urls.rpc, 'getRecentBlockhash', []);
    assert.deepEqual(r.error, { code: -32601, message: 'Method not found' });
  });

  await t.test('no gift without --gift', async () => {
    const k = web3.Keypair.generate().publicKey.toBase58();
    await rpc(node.urls.rpc, 'requestAirdrop', [k, 1e9]);
    const r = await rpc(node.urls.rpc, 'getTokenAccountsByOwner', [k, { programId: spl.TOKEN_PROGRAM_ID.toBase58() }, { encoding: 'jsonParsed' }]);
    assert.equal(r.result.value.length, 0);
  });
});

test('gift and legacy node', async (t) => {
  const node = await startNode(['--gift', '--legacy-rpc', '--seed', '4']);
  t.after(() => node.stop());

  await t.test('the first airdrop to a new wallet brings the demo collection, later ones do not', async () => {
    const k = web3.Keypair.generate().publicKey.toBase58();
    const sig = (await rpc(node.urls.rpc, 'requestAirdrop', [k, 1e9])).result;
    await until(async () => (await rpc(node.urls.rpc, 'getSignatureStatuses', [[sig]])).result.value[0]);
    const list = async () => (await rpc(node.urls.rpc, 'getTokenAccountsByOwner', [k, { programId: spl.TOKEN_PROGRAM_ID.toBase58() }, { encoding: 'jsonParsed' }])).result.value;
    const first = await list();
    assert.equal(first.filter((v) => v.account.data.parsed.info.tokenAmount.decimals === 0 && v.account.data.parsed.info.tokenAmount.amount === '1').length, 4);
    await rpc(node.urls.rpc, 'requestAirdrop', [k, 2e9]);
    assert.equal((await list()).length, first.length);
    const col = (await admin(node.urls, 'GET', '/admin/collection')).body;
    assert.equal(col.owners[k].length, 4);
  });

  await t.test('--legacy-rpc answers getRecentBlockhash with the fee calculator', async () => {
    const r = await rpc(node.urls.rpc, 'getRecentBlockhash', [{ commitment: 'finalized' }]);
    assert.equal(r.result.value.feeCalculator.lamportsPerSignature, 5000);
    assert.equal(r.result.value.blockhash, (await rpc(node.urls.rpc, 'getLatestBlockhash', [])).result.value.blockhash);
    assert.equal(typeof r.result.context.slot, 'number');
  });
});
