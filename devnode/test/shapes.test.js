'use strict';
// The shapes collection (--shapes): Token-2022 and programmable NFTs, ipfs:// and ar:// documents behind
// the gateway routes, WebP, SVG, a huge PNG and a big GIF; getAssetsByOwner over both token programs;
// faults on web paths.

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const web3 = require('@solana/web3.js');
const { PublicKey } = web3;
const mpl = require('@metaplex-foundation/mpl-token-metadata');
const { startNode, rpc, admin, until } = require('../testkit/helpers');

const TOKEN = 'TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA';
const TOKEN_2022 = 'TokenzQdBNbLqP5VEhdkAS6EPFLC1PHnBqCXEpPxuEb';

/** The URL the web server serves an ipfs://, ar:// or http address at. */
function gatewayUrl(web, uri) {
  if (uri.startsWith('ipfs://')) return `${web}/ipfs/${uri.slice(7)}`;
  if (uri.startsWith('ar://')) return `${web}/ar/${uri.slice(5)}`;
  return uri;
}

async function tokenAccounts(url, owner, programId) {
  const r = await rpc(url, 'getTokenAccountsByOwner', [owner, { programId }, { encoding: 'jsonParsed' }]);
  return r.result.value;
}

/** ImageMagick's width x height of an image's bytes (it reads PNG, GIF, WebP here; not SVG). */
function identify(bytes, ext) {
  const f = path.join(os.tmpdir(), `shape-${process.pid}-${Date.now()}.${ext}`);
  fs.writeFileSync(f, bytes);
  try { return execFileSync('identify', ['-format', '%w %h\n', f]).toString().split('\n')[0]; } finally { fs.unlinkSync(f); }
}

test('shapes collection', async (t) => {
  const node = await startNode(['--shapes', '--seed', '2']);
  t.after(() => node.stop());
  const col = (await admin(node.urls, 'GET', '/admin/collection')).body;
  const owner = col.demoOwner;
  const nfts = col.owners[owner];
  const bySlug = Object.fromEntries(nfts.map((n) => [n.slug, n]));

  await t.test('the numbered NFTs come first, the shapes after them', () => {
    assert.deepEqual(nfts.map((n) => n.slug), ['glimmet-1', 'glimmet-2', 'token22-tern', 'prog-puffin', 'ipfs-ibis', 'ar-auk', 'webp-wren', 'svg-swift', 'huge-heron', 'big-gif-gull', 'page-pipit']);
  });

  await t.test('the Token-2022 NFT is listed by its program only, with the same metadata PDA road', async () => {
    const legacy = await tokenAccounts(node.urls.rpc, owner, TOKEN);
    const t22 = await tokenAccounts(node.urls.rpc, owner, TOKEN_2022);
    assert.deepEqual(t22.map((a) => a.pubkey), [bySlug['token22-tern'].tokenAccount]);
    assert.equal(t22[0].account.owner, TOKEN_2022);
    assert.equal(t22[0].account.data.parsed.info.tokenAmount.amount, '1');
    assert.ok(!legacy.some((a) => a.pubkey === bySlug['token22-tern'].tokenAccount));
    const md = await rpc(node.urls.rpc, 'getAccountInfo', [bySlug['token22-tern'].metadata, { encoding: 'base64' }]);
    assert.equal(mpl.getMetadataAccountDataSerializer().deserialize(Buffer.from(md.result.value.data[0], 'base64'))[0].mint, bySlug['token22-tern'].mint);
  });

  await t.test('the programmable NFT has token standard 4, a programmable config and its token record', async () => {
    const p = bySlug['prog-puffin'];
    const md = await rpc(node.urls.rpc, 'getAccountInfo', [p.metadata, { encoding: 'base64' }]);
    const [meta] = mpl.getMetadataAccountDataSerializer().deserialize(Buffer.from(md.result.value.data[0], 'base64'));
    assert.equal(meta.tokenStandard.value, mpl.TokenStandard.ProgrammableNonFungible);
    assert.equal(meta.programmableConfig.__option, 'Some');
    // The Metaplex client's own derivation, given the two things its context needs.
    const context = {
      programs: { getPublicKey: () => mpl.MPL_TOKEN_METADATA_PROGRAM_ID },
      eddsa: { findPda: (program, seeds) => { const [k, bump] = PublicKey.findProgramAddressSync(seeds, new PublicKey(program)); return [k.toBase58(), bump]; } },
    };
    const [record] = mpl.findTokenRecordPda(context, { mint: p.mint, token: p.tokenAccount });
    assert.equal(p.tokenRecord, record);
    const rec = await rpc(node.urls.rpc, 'getAccountInfo', [p.tokenRecord, { encoding: 'base64' }]);
    const bytes = Buffer.from(rec.result.value.data[0], 'base64');
    assert.equal(bytes.length, mpl.getTokenRecordSize());
    assert.equal(bytes[0], 11); // Key::TokenRecord
    assert.equal(mpl.getTokenRecordAccountDataSerializer().deserialize(bytes)[0].state, mpl.TokenState.Unlocked);
  });

  await t.test('ipfs:// and ar:// documents and images answer on the gateway routes', async () => {
    for (const slug of ['ipfs-ibis', 'ar-auk']) {
      const n = bySlug[slug];
      assert.match(n.uri, slug === 'ipfs-ibis' ? /^ipfs:\/\/bafybei[a-z2-7]+\/ipfs-ibis\.json$/ : /^ar:\/\/[A-Za-z0-9_-]{43}$/);
      const doc = await (await fetch(gatewayUrl(node.urls.web, n.uri))).json();
      assert.equal(doc.name, n.name);
      assert.equal(doc.image, n.imageUri);
      const img = await fetch(gatewayUrl(node.urls.web, doc.image));
      assert.equal(img.status, 200);
      assert.equal(img.headers.get('content-type'), slug === 'ipfs-ibis' ? 'image/png' : 'image/jpeg');
      assert.equal(gatewayUrl(node.urls.web, doc.image), n.imageUrl);
    }
    assert.equal((await fetch(`${node.urls.web}/ipfs/bafybeinothere/x.json`)).status, 404);
    assert.equal((await fetch(`${node.urls.web}/doc/ipfs-ibis.json`)).status, 404);
  });

  await t.test('WebP, SVG, the 6000x6000 PNG and the 20 MB GIF decode with their sizes', async () => {
    const get = async (slug) => { const r = await fetch(bySlug[slug].imageUrl); return { type: r.headers.get('content-type'), bytes: Buffer.from(await r.arrayBuffer()) }; };
    const webp = await get('webp-wren');
    assert.equal(webp.type, 'image/webp');
    assert.equal(identify(webp.bytes, 'webp'), '96 96');
    const svg = await get('svg-swift');
    assert.equal(svg.type, 'image/svg+xml');
    assert.match(svg.bytes.toString(), /<svg [^>]*viewBox="0 0 100 100"/);
    const png = await get('huge-heron');
    assert.equal(identify(png.bytes, 'png'), '6000 6000');
    const gif = await get('big-gif-gull');
    assert.equal(gif.type, 'image/gif');
    assert.ok(gif.bytes.length >= 20e6 && gif.bytes.length < 32 * 1024 * 1024, `GIF is ${gif.bytes.length} bytes`);
    assert.equal(identify(gif.bytes, 'gif'), '512 512');
  });

  await t.test('getAssetsByOwner lists what the token-account road finds, in one page, ordered by id', async () => {
    const r = await rpc(node.urls.rpc, 'getAssetsByOwner', { ownerAddress: owner, page: 1, limit: 1000 });
    const { total, items, page, limit } = r.result;
    assert.deepEqual([total, page, limit], [nfts.length, 1, 1000]);
    assert.deepEqual(items.map((i) => i.id), nfts.map((n) => n.mint).sort());
    const ipfs = items.find((i) => i.id === bySlug['ipfs-ibis'].mint);
    assert.equal(ipfs.content.json_uri, bySlug['ipfs-ibis'].uri);
    assert.equal(ipfs.content.links.image, bySlug['ipfs-ibis'].imageUri);
    assert.equal(ipfs.compression.compressed, false);
    assert.equal(ipfs.ownership.owner, owner);
    assert.equal(items.find((i) => i.id === bySlug['prog-puffin'].mint).interface, 'ProgrammableNFT');
    assert.equal(items.find((i) => i.id === bySlug['token22-tern'].mint).token_info.token_program, TOKEN_2022);
    const p2 = (await rpc(node.urls.rpc, 'getAssetsByOwner', { ownerAddress: owner, page: 2, limit: 4 })).result;
    assert.deepEqual(p2.items.map((i) => i.id), items.slice(4, 8).map((i) => i.id));
    for (const bad of [{}, { ownerAddress: 'nope' }, { ownerAddress: owner, limit: 0 }, { ownerAddress: owner, page: 0 }, { ownerAddress: owner, limit: 1001 }]) {
      assert.equal((await rpc(node.urls.rpc, 'getAssetsByOwner', bad)).error.code, -32602, JSON.stringify(bad));
    }
  });

  await t.test('a path fault delays, fails or drops one document, then the document answers again', async () => {
    const url = gatewayUrl(node.urls.web, bySlug['ar-auk'].uri);
    const route = new URL(url).pathname;
    await admin(node.urls, 'POST', '/admin/fault', { path: route, httpStatus: 503, times: 1 });
    assert.equal((await fetch(url)).status, 503);
    assert.equal((await fetch(url)).status, 200);
    await admin(node.urls, 'POST', '/admin/fault', { path: route, drop: true, times: 1 });
    await assert.rejects(fetch(url));
    assert.equal((await fetch(url)).status, 200);
    // A path rule never touches JSON-RPC, and "*" rules never touch the web server.
    await admin(node.urls, 'POST', '/admin/fault', { method: '*', httpStatus: 503, times: 1 });
    assert.equal((await fetch(url)).status, 200);
    await admin(node.urls, 'POST', '/admin/faults/clear');
    assert.equal((await admin(node.urls, 'POST', '/admin/fault', { path: 'relative', drop: true })).status, 400);
  });
});

test('getAssetsByOwner lists compressed NFTs, and fungible holdings with showFungible', async (t) => {
  const node = await startNode(['--seed', '2']);
  t.after(() => node.stop());
  let col = (await admin(node.urls, 'GET', '/admin/collection')).body;
  const owner = col.demoOwner;
  const added = (await admin(node.urls, 'POST', '/admin/compressed', { owner, count: 3 })).body.compressed;
  assert.deepEqual(added.map((c) => c.name), ['Leaf Lark', 'Leaf Linnet', 'Leaf Lark (2)']);
  assert.equal((await admin(node.urls, 'POST', '/admin/compressed', { owner, count: 0 })).status, 400);
  const nfts = col.owners[owner];
  const plain = (await rpc(node.urls.rpc, 'getAssetsByOwner', { ownerAddress: owner })).result;
  assert.equal(plain.total, 5, 'two NFTs and three compressed, no fungible holding without the option');
  const leaves = plain.items.filter((i) => i.compression.compressed);
  assert.deepEqual(leaves.map((i) => i.id).sort(), added.map((c) => c.id).sort());
  for (const leaf of leaves) {
    const entry = added.find((c) => c.id === leaf.id);
    assert.equal(leaf.ownership.owner, owner);
    assert.equal(leaf.compression.tree, entry.tree);
    assert.equal(leaf.compression.leaf_id, entry.leafId);
    assert.equal(leaf.token_info, undefined, 'a leaf has no token account');
    assert.equal(leaf.content.metadata.name, entry.name);
    const doc = await (await fetch(leaf.content.json_uri)).json();
    assert.equal(leaf.content.links.image, doc.image);
    assert.equal((await fetch(doc.image)).status, 200);
    assert.equal((await rpc(node.urls.rpc, 'getAccountInfo', [leaf.id, { encoding: 'base64' }])).result.value, null, 'no account on chain');
  }
  const withFungible = (await rpc(node.urls.rpc, 'getAssetsByOwner', { ownerAddress: owner, options: { showFungible: true } })).result;
  const game = withFungible.items.find((i) => i.id === col.gameTokenMint);
  assert.equal(game.interface, 'FungibleAsset');
  assert.deepEqual([game.token_info.balance, game.token_info.decimals, game.token_info.token_program], [Number(col.gameTokenGift), col.gameTokenDecimals, TOKEN]);
  const gameAccounts = await tokenAccounts(node.urls.rpc, owner, TOKEN);
  assert.equal(game.token_info.associated_token_address, gameAccounts.find((a) => a.account.data.parsed.info.mint === col.gameTokenMint).pubkey);
  assert.ok(!withFungible.items.some((i) => i.id === col.emptyTokenMint), 'an empty holding is not listed');
  const withEmpty = (await rpc(node.urls.rpc, 'getAssetsByOwner', { ownerAddress: owner, options: { showFungible: true, showZeroBalance: true } })).result;
  assert.equal(withEmpty.items.find((i) => i.id === col.emptyTokenMint).token_info.balance, 0, 'unless asked for');
  assert.equal(withEmpty.total, withFungible.total + 1);
  for (const n of nfts) {
    const item = withFungible.items.find((i) => i.id === n.mint);
    assert.deepEqual([item.token_info.balance, item.token_info.associated_token_address], [1, n.tokenAccount]);
  }
  // The compressed list is part of the ledger's snapshot.
  const { id } = (await admin(node.urls, 'POST', '/admin/snapshot')).body;
  await admin(node.urls, 'POST', '/admin/compressed', { owner, count: 1 });
  await admin(node.urls, 'POST', '/admin/restore', { id });
  col = (await admin(node.urls, 'GET', '/admin/collection')).body;
  assert.equal(col.compressed[owner].length, 3);
});

test('--no-das answers getAssetsByOwner as a node without the method', async (t) => {
  const node = await startNode(['--no-das', '--seed', '1']);
  t.after(() => node.stop());
  const col = (await admin(node.urls, 'GET', '/admin/collection')).body;
  assert.equal((await rpc(node.urls.rpc, 'getAssetsByOwner', { ownerAddress: col.demoOwner })).error.code, -32601);
});

test('Burn (BurnV1) burns the programmable NFT with its token record and the Token-2022 NFT', async (t) => {
  const node = await startNode(['--shapes', '--seed', '0']);
  t.after(() => node.stop());
  const col = (await admin(node.urls, 'GET', '/admin/collection')).body;
  const bySlug = Object.fromEntries(col.owners[col.demoOwner].map((n) => [n.slug, n]));
  const { fixedKeypair } = require('../src/ids');
  const owner = fixedKeypair('demo/owner');
  const conn = new web3.Connection(node.urls.rpc, 'confirmed');
  const metadataId = new PublicKey(mpl.MPL_TOKEN_METADATA_PROGRAM_ID);
  const burnV1 = (n, { tokenRecord = n.tokenRecord, tokenProgram = n.tokenProgram, signer = owner } = {}) => {
    const data = Buffer.alloc(10); data[0] = 41; data[1] = 0; data.writeBigUInt64LE(1n, 2);
    const none = { pubkey: metadataId, isSigner: false, isWritable: false };
    const w = (k) => ({ pubkey: new PublicKey(k), isSigner: false, isWritable: true });
    const r = (k) => ({ pubkey: new PublicKey(k), isSigner: false, isWritable: false });
    return new web3.TransactionInstruction({
      programId: metadataId, data,
      keys: [{ pubkey: signer.publicKey, isSigner: true, isWritable: true }, none, w(n.metadata), w(n.masterEdition), w(n.mint), w(n.tokenAccount),
        none, none, none, none, tokenRecord ? w(tokenRecord) : none, r('11111111111111111111111111111111'), r('Sysvar1nstructions1111111111111111111111111'), r(tokenProgram)],
    });
  };
  const send = async (ix) => {
    const tx = new web3.Transaction().add(ix);
    tx.recentBlockhash = (await conn.getLatestBlockhash()).blockhash; tx.feePayer = owner.publicKey; tx.sign(owner);
    const sig = await conn.sendRawTransaction(tx.serialize(), { skipPreflight: true });
    const got = await until(() => conn.getTransaction(sig, { commitment: 'confirmed', maxSupportedTransactionVersion: 0 }), 10000);
    return got.meta.err;
  };
  await rpc(node.urls.rpc, 'requestAirdrop', [owner.publicKey.toBase58(), 1e9]);
  await until(async () => (await conn.getBalance(owner.publicKey)) > 0);
  const pnft = bySlug['prog-puffin'];
  assert.deepEqual(await send(burnV1(pnft, { tokenRecord: null })), { InstructionError: [0, { Custom: 159 }] }, 'no token record');
  assert.ok(await conn.getAccountInfo(new PublicKey(pnft.tokenAccount)), 'nothing burned');
  assert.equal(await send(burnV1(pnft)), null);
  for (const k of [pnft.tokenAccount, pnft.metadata, pnft.masterEdition, pnft.tokenRecord]) assert.equal(await conn.getAccountInfo(new PublicKey(k)), null, k);
  const t22 = bySlug['token22-tern'];
  assert.equal(t22.tokenProgram, TOKEN_2022);
  assert.deepEqual(await send(burnV1(t22, { tokenProgram: TOKEN })), { InstructionError: [0, 'InvalidAccountData'] }, 'wrong token program');
  assert.equal(await send(burnV1(t22)), null);
  assert.equal(await conn.getAccountInfo(new PublicKey(t22.tokenAccount)), null);
  const supply = await rpc(node.urls.rpc, 'getTokenSupply', [t22.mint]);
  assert.equal(supply.result.value.amount, '0');
});
