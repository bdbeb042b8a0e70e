'use strict';
// The demo collection: NFT mints with real SPL token accounts and Metaplex metadata, the game token and
// an empty token account, seeded for an owner through real transactions. Every key is derived from a
// fixed label, so the same owner always gets the same mints.

const crypto = require('node:crypto');
const { PublicKey, Transaction, SystemProgram } = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const mpl = require('@metaplex-foundation/mpl-token-metadata');
const umi = require('@metaplex-foundation/umi');
const { ids, fixedKeypair } = require('./ids');
const { metadataAddress, editionAddress } = require('./emulated/burn');

const METADATA_LEN = 679; // the program's fixed metadata account size
const MASTER_EDITION_LEN = 282;
const GAME_TOKEN_DECIMALS = 6;
const GAME_TOKEN_GIFT = 1234500000n; // 1234.5 tokens
const DEFAULT_COUNT = 12;

// The twelve demo NFTs. `doc` and `image` say how the web server answers for them.
const TEMPLATES = [
  { slug: 'glimmet-1', name: 'Glimmet #1', symbol: 'GLIM', glimmet: true, kind: 'png', hue: 200, traits: ['RabbitKing', 'Beer', 'Sparkles'] },
  { slug: 'glimmet-2', name: 'Glimmet #2', symbol: 'GLIM', glimmet: true, kind: 'gif', hue: 140, traits: ['none'] },
  { slug: 'glimmet-3', name: 'Glimmet #3', symbol: 'GLIM', glimmet: true, kind: 'jpeg', hue: 20, traits: ['EvilOtter', 'BlueEyes', 'SunGlasses', 'Santahat'] },
  { slug: 'pixel-pilot', name: 'Pixel Pilot', symbol: 'VNTY', kind: 'png', hue: 260, traits: ['Goggles'] },
  { slug: 'sky-finch', name: 'Sky Finch', symbol: 'VNTY', kind: 'gif', hue: 50, imageFile: 'SKY-FINCH.GIF', traits: [] },
  { slug: 'night-owl', name: 'Night Owl', symbol: 'PXL', kind: 'jpeg', hue: 300, traits: ['Moon'] },
  { slug: 'broken-doc', name: 'Broken Document', symbol: 'ODD', kind: 'png', hue: 0, doc: 'malformed', traits: [] },
  { slug: 'lost-image', name: 'Lost Image', symbol: 'ODD', kind: 'png', hue: 90, image: 'missing', traits: [] },
  { slug: 'lost-doc', name: 'Lost Document', symbol: 'ODD', kind: 'png', hue: 180, doc: 'missing', traits: [] },
  { slug: 'cloud-hopper', name: 'Cloud Hopper', symbol: 'PXL', kind: 'png', hue: 220, traits: ['Chicken'] },
  { slug: 'storm-glider', name: 'Storm Glider', symbol: 'VNTY', kind: 'gif', hue: 330, traits: ['Suit'] },
  { slug: 'ember-wing', name: 'Ember Wing', symbol: 'GLIM', kind: 'jpeg', hue: 10, traits: ['Brezel'] }, // GLIM symbol, not Glimmet
];

// The shapes collection (start option --shapes): NFTs as other mints and hosts make them, seeded after the
// numbered ones. `program` is the token program of the mint; `host` says where document and image live
// (the web server's /ipfs/<cid>/ and /ar/<id> gateway routes, addressed as ipfs:// and ar://); `size` is
// the image side in pixels, `minBytes` the least size of the image file.
const SHAPES = [
  { slug: 'token22-tern', name: 'Token22 Tern', symbol: 'T22', kind: 'png', hue: 160, program: 'token2022', traits: ['Token-2022'] },
  { slug: 'prog-puffin', name: 'Prog Puffin', symbol: 'PNFT', kind: 'png', hue: 240, programmable: true, traits: ['Programmable'] },
  { slug: 'ipfs-ibis', name: 'Ipfs Ibis', symbol: 'IPFS', kind: 'png', hue: 100, host: 'ipfs', traits: [] },
  { slug: 'ar-auk', name: 'Ar Auk', symbol: 'AR', kind: 'jpeg', hue: 280, host: 'ar', traits: [] },
  { slug: 'webp-wren', name: 'Webp Wren', symbol: 'WEBP', kind: 'webp', hue: 30, traits: [] },
  { slug: 'svg-swift', name: 'Svg Swift', symbol: 'SVG', kind: 'svg', hue: 190, traits: [] },
  { slug: 'huge-heron', name: 'Huge Heron', symbol: 'HUGE', kind: 'png', hue: 120, size: 6000, traits: [] },
  { slug: 'big-gif-gull', name: 'Big Gif Gull', symbol: 'BIG', kind: 'gif', hue: 350, minBytes: 20 * 1000 * 1000, traits: [] },
  { slug: 'page-pipit', name: 'Page Pipit', symbol: 'PAGE', kind: 'html', hue: 60, traits: [] },
].map((t) => ({ ...t, shape: true }));

// Compressed NFTs (POST /admin/compressed): leaves of a Bubblegum tree, which have no mint, token or
// metadata account; only getAssetsByOwner lists them. Number i of an owner uses template i % length.
const COMPRESSED = [
  { slug: 'leaf-lark', name: 'Leaf Lark', symbol: 'CNFT', kind: 'png', hue: 70, traits: ['Compressed'] },
  { slug: 'leaf-linnet', name: 'Leaf Linnet', symbol: 'CNFT', kind: 'jpeg', hue: 130, traits: ['Compressed'] },
].map((t) => ({ ...t, compressed: true }));

const EXT = { png: 'png', jpeg: 'jpg', gif: 'gif', webp: 'webp', svg: 'svg', html: 'html' };
const MIME = { png: 'image/png', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp', svg: 'image/svg+xml', html: 'text/html' };

/** A fixed CIDv1-looking name (base32, "bafy" prefix) or Arweave id (43 base64url characters) for a label. */
function contentId(host, label) {
  const h = crypto.createHash('sha256').update(`vantry-devnode/${host}/${label}`).digest();
  if (host === 'ar') return h.toString('base64url');
  const b32 = 'abcdefghijklmnopqrstuvwxyz234567';
  let bits = 0; let acc = 0; let out = 'bafybei';
  for (const b of h) { acc = (acc << 8) | b; bits += 8; while (bits >= 5) { out += b32[(acc >>> (bits - 5)) & 31]; bits -= 5; } }
  return out;
}

/** Where a template's document and image are, as the metadata names them and as the web server serves them. */
function addressesOf(t, web) {
  if (t.host === 'ipfs') {
    const cid = contentId('ipfs', t.slug);
    return { uri: `ipfs://${cid}/${t.slug}.json`, image: `ipfs://${cid}/${imageFile(t)}`, docPath: `/ipfs/${cid}/${t.slug}.json`, imgPath: `/ipfs/${cid}/${imageFile(t)}` };
  }
  if (t.host === 'ar') {
    const doc = contentId('ar', `${t.slug}/doc`); const img = contentId('ar', `${t.slug}/img`);
    return { uri: `ar://${doc}`, image: `ar://${img}`, docPath: `/ar/${doc}`, imgPath: `/ar/${img}` };
  }
  return { uri: `${web}/doc/${t.slug}.json`, image: `${web}/img/${imageFile(t)}`, docPath: `/doc/${t.slug}.json`, imgPath: `/img/${imageFile(t)}` };
}

/** The template of demo NFT number i (beyond twelve they repeat with a number suffix). */
function template(i) {
  const t = TEMPLATES[i % TEMPLATES.length];
  if (i < TEMPLATES.length) return t;
  const n = Math.floor(i / TEMPLATES.length) + 1;
  return { ...t, slug: `${t.slug}-${n}`, name: `${t.name} (${n})`, doc: undefined, image: undefined, imageFile: undefined };
}

function imageFile(t) { return t.imageFile || `${t.slug}.${EXT[t.kind]}`; }

/** The JSON document of a template as the web server serves it (`web` = its base URL). */
function documentOf(t, web) {
  const authority = t.glimmet ? ids.glimmetAuthority.toBase58() : keys().authority.publicKey.toBase58();
  const { image } = addressesOf(t, web);
  return {
    name: t.name, symbol: t.symbol, description: `${t.name}, a bird of the Vantry demo collection.`,
    seller_fee_basis_points: 500, image, external_url: `${web}/`,
    attributes: t.traits.map((v, i) => ({ trait_type: ['Head', 'Eyes', 'Body', 'Hat'][i % 4], value: v })),
    properties: { files: [{ uri: image, type: MIME[t.kind] }], category: 'image', creators: [{ address: authority, share: 100 }] },
  };
}

const PKCS8_ED25519 = Buffer.from('302e020100300506032b657004220420', 'hex');
const keyObjects = new WeakMap();
function privateKeyOf(kp) {
  if (!keyObjects.has(kp)) {
    keyObjects.set(kp, crypto.createPrivateKey({ key: Buffer.concat([PKCS8_ED25519, Buffer.from(kp.secretKey.subarray(0, 32))]), format: 'der', type: 'pkcs8' }));
  }
  return keyObjects.get(kp);
}

let cachedKeys = null;
function keys() {
  cachedKeys ||= {
    seeder: fixedKeypair('seeder'), // pays for seeding and holds mint authority of the fungible mints
    authority: fixedKeypair('demo/update-authority'), // update authority of the non-Glimmet NFTs
    demoOwner: fixedKeypair('demo/owner'),
    gameToken: fixedKeypair('mint/game-token'),
    dust: fixedKeypair('mint/dust'), // a second fungible mint; owners get an empty account of it
  };
  return cachedKeys;
}

function nftMintKeypair(owner, i) { return fixedKeypair(`mint/${new PublicKey(owner).toBase58()}/${i}`); }

/** Pads a text with NULs to `len` bytes of UTF-8, as the metadata program stores it. */
function puff(text, len) { return text + '\0'.repeat(Math.max(0, len - Buffer.byteLength(text))); }

/** The 679-byte metadata account of an NFT, serialized by the Metaplex library (name/symbol/uri padded). */
function metadataAccount(t, mint, uri) {
  const programmable = !!t.programmable;
  const authority = t.glimmet ? ids.glimmetAuthority : keys().authority.publicKey;
  const [, editionBump] = PublicKey.findProgramAddressSync(
    [Buffer.from('metadata'), ids.metadata.toBuffer(), mint.toBuffer(), Buffer.from('edition')], ids.metadata);
  const bytes = mpl.getMetadataAccountDataSerializer().serialize({
    updateAuthority: umi.publicKey(authority.toBase58()), mint: umi.publicKey(mint.toBase58()),
    name: puff(t.name, 32), symbol: puff(t.symbol, 10), uri: puff(uri, 200),
    sellerFeeBasisPoints: 500,
    creators: umi.some([{ address: umi.publicKey(authority.toBase58()), verified: true, share: 100 }]),
    primarySaleHappened: false, isMutable: true, editionNonce: umi.some(editionBump),
    tokenStandard: umi.some(programmable ? mpl.TokenStandard.ProgrammableNonFungible : mpl.TokenStandard.NonFungible),
    collection: umi.none(), uses: umi.none(), collectionDetails: umi.none(),
    programmableConfig: programmable ? umi.some({ __kind: 'V1', ruleSet: umi.none() }) : umi.none(),
  });
  return Buffer.concat([Buffer.from(bytes), Buffer.alloc(METADATA_LEN - bytes.length)]);
}

/** The token record PDA of a programmable NFT's token account: ("metadata", program, mint, "token_record", token account). */
function tokenRecordAddress(mint, tokenAccount) {
  return PublicKey.findProgramAddressSync(
    [Buffer.from('metadata'), ids.metadata.toBuffer(), new PublicKey(mint).toBuffer(), Buffer.from('token_record'), new PublicKey(tokenAccount).toBuffer()], ids.metadata);
}

/** An unlocked token record without delegate or rule set revision, padded to the program's size. */
function tokenRecordAccount(bump) {
  const bytes = mpl.getTokenRecordAccountDataSerializer().serialize({
    bump, state: mpl.TokenState.Unlocked, ruleSetRevision: umi.none(), delegate: umi.none(), delegateRole: umi.none(), lockedTransfer: umi.none(),
  });
  return Buffer.concat([Buffer.from(bytes), Buffer.alloc(mpl.getTokenRecordSize() - bytes.length)]);
}

function masterEditionAccount() {
  const bytes = mpl.getMasterEditionAccountDataSerializer().serialize({ supply: 0n, maxSupply: umi.some(0n) });
  return Buffer.concat([Buffer.from(bytes), Buffer.alloc(MASTER_EDITION_LEN - bytes.length)]);
}

/** Seeds and tracks demo collections on a chain. `web()` gives the web server's base URL. */
class DemoCollection {
  constructor(chain, web) {
    this.chain = chain;
    this.web = web;
    this.owners = new Map(); // owner b58 -> [{mint, tokenAccount, slug, name, symbol, ...}]
    this.templates = new Map(); // mint b58 -> its template (fixed per mint, so kept across restores)
    this.compressed = new Map(); // owner b58 -> [{id, tree, leafId, slug, name, ...}]
  }

  /**
   * Adds `count` compressed demo NFTs to `owner`'s asset listing (numbered on from the ones it has); they
   * exist only there. Returns the owner's compressed list.
   */
  addCompressed(owner, count) {
    const key = new PublicKey(owner).toBase58();
    const list = this.compressed.get(key) || [];
    const tree = fixedKeypair('compressed/tree').publicKey.toBase58();
    for (let i = list.length, end = list.length + count; i < end; i++) {
      const t = COMPRESSED[i % COMPRESSED.length];
      const id = fixedKeypair(`compressed/${key}/${i}`).publicKey.toBase58();
      this.templates.set(id, t);
      const where = addressesOf(t, this.web());
      list.push({ id, tree, leafId: i, slug: t.slug, name: i < COMPRESSED.length ? t.name : `${t.name} (${Math.floor(i / COMPRESSED.length) + 1})`,
        symbol: t.symbol, uri: where.uri, imageUrl: where.image, compressed: true });
    }
    this.compressed.set(key, list);
    return list;
  }

  /** The JSON document served for a demo mint, or null (none, or the template's document is broken). */
  documentFor(mint) {
    const t = this.templates.get(mint);
    return t && !t.doc ? documentOf(t, this.web()) : null;
  }

  /** Creates the fungible mints and funds the seeder; call once after start. */
  init() {
    const k = keys();
    this.chain.putAccount(k.seeder.publicKey, { lamports: 10n ** 15n });
    const tx = new Transaction();
    for (const [mint, decimals] of [[k.gameToken, GAME_TOKEN_DECIMALS], [k.dust, 0]]) {
      tx.add(SystemProgram.createAccount({ fromPubkey: k.seeder.publicKey, newAccountPubkey: mint.publicKey, lamports: this.chain.minimumBalance(spl.MINT_SIZE), space: spl.MINT_SIZE, programId: ids.token }));
      tx.add(spl.createInitializeMint2Instruction(mint.publicKey, decimals, k.seeder.publicKey, null));
    }
    this.send(tx, [k.seeder, k.gameToken, k.dust]);
  }

  send(tx, signers) {
    tx.recentBlockhash = this.chain.latestBlockhash();
    tx.feePayer = signers[0].publicKey;
    // Node's ed25519 signs far faster than the pure-JS one web3.js uses; seeding signs thousands.
    const msg = tx.serializeMessage();
    tx.signatures = signers.map((k) => ({ publicKey: k.publicKey, signature: null }));
    for (const k of signers) tx.addSignature(k.publicKey, crypto.sign(null, msg, privateKeyOf(k)));
    const r = this.chain.execute(tx.serialize({ verifySignatures: false }));
    if (r.err) throw new Error(`seeding failed: ${JSON.stringify(r.err)} ${r.logs.join(' | ')}`);
    return r.signature;
  }

  /**
   * Mints demo NFTs number `from`..`from+count-1` to `owner`, plus the game token balance and the empty
   * token account on the first call for that owner. Returns the owner's list.
   */
  seed(owner, count = DEFAULT_COUNT, shapes = false) {
    const k = keys();
    const ownerKey = new PublicKey(owner);
    const list = this.owners.get(ownerKey.toBase58()) || [];
    if (!this.owners.has(ownerKey.toBase58())) {
      const tx = new Transaction();
      const gameAta = spl.getAssociatedTokenAddressSync(k.gameToken.publicKey, ownerKey, true);
      const dustAta = spl.getAssociatedTokenAddressSync(k.dust.publicKey, ownerKey, true);
      tx.add(spl.createAssociatedTokenAccountIdempotentInstruction(k.seeder.publicKey, gameAta, ownerKey, k.gameToken.publicKey));
      tx.add(spl.createMintToInstruction(k.gameToken.publicKey, gameAta, k.seeder.publicKey, GAME_TOKEN_GIFT));
      tx.add(spl.createAssociatedTokenAccountIdempotentInstruction(k.seeder.publicKey, dustAta, ownerKey, k.dust.publicKey));
      this.send(tx, [k.seeder]);
    }
    this.owners.set(ownerKey.toBase58(), list);
    const start = list.filter((n) => !n.shape).length;
    for (let i = start; i < start + count; i++) list.push(this.mintNft(ownerKey, i));
    if (shapes && !list.some((n) => n.shape)) for (const t of SHAPES) list.push(this.mintNft(ownerKey, t.slug, t));
    this.chain.changed();
    return list;
  }

  /** Mints demo NFT number `i` (or, with `shape`, the shapes template of that slug) to `owner`. */
  mintNft(owner, i, shape = null) {
    const k = keys();
    const t = shape || template(i);
    const mint = nftMintKeypair(owner, shape ? `shape/${shape.slug}` : i);
    const programId = t.program === 'token2022' ? ids.token2022 : ids.token;
    const ata = spl.getAssociatedTokenAddressSync(mint.publicKey, owner, true, programId);
    const edition = editionAddress(mint.publicKey);
    const tx = new Transaction().add(
      SystemProgram.createAccount({ fromPubkey: k.seeder.publicKey, newAccountPubkey: mint.publicKey, lamports: this.chain.minimumBalance(spl.MINT_SIZE), space: spl.MINT_SIZE, programId }),
      spl.createInitializeMint2Instruction(mint.publicKey, 0, k.seeder.publicKey, k.seeder.publicKey, programId),
      spl.createAssociatedTokenAccountIdempotentInstruction(k.seeder.publicKey, ata, owner, mint.publicKey, programId),
      spl.createMintToInstruction(mint.publicKey, ata, k.seeder.publicKey, 1, [], programId),
      // As Metaplex does for a master edition: the edition PDA becomes mint and freeze authority.
      spl.createSetAuthorityInstruction(mint.publicKey, k.seeder.publicKey, spl.AuthorityType.MintTokens, edition, [], programId),
      spl.createSetAuthorityInstruction(mint.publicKey, k.seeder.publicKey, spl.AuthorityType.FreezeAccount, edition, [], programId),
    );
    this.send(tx, [k.seeder, mint]);
    this.templates.set(mint.publicKey.toBase58(), t);
    const where = addressesOf(t, this.web());
    const uri = t.doc === 'missing' ? `${this.web()}/doc/${t.slug}-gone.json` : where.uri;
    const metadata = metadataAddress(mint.publicKey);
    this.chain.putAccount(metadata, { lamports: this.chain.minimumBalance(METADATA_LEN), data: metadataAccount(t, mint.publicKey, uri), owner: ids.metadata });
    this.chain.putAccount(edition, { lamports: this.chain.minimumBalance(MASTER_EDITION_LEN), data: masterEditionAccount(), owner: ids.metadata });
    let tokenRecord;
    if (t.programmable) {
      // The token account stays unfrozen here (Metaplex freezes it and thaws it inside its own
      // instructions); the record says it is unlocked.
      const [record, bump] = tokenRecordAddress(mint.publicKey, ata);
      this.chain.putAccount(record, { lamports: this.chain.minimumBalance(mpl.getTokenRecordSize()), data: tokenRecordAccount(bump), owner: ids.metadata });
      tokenRecord = record.toBase58();
    }
    return {
      mint: mint.publicKey.toBase58(), tokenAccount: ata.toBase58(), metadata: metadata.toBase58(), masterEdition: edition.toBase58(),
      slug: t.slug, name: t.name, symbol: t.symbol, glimmet: !!t.glimmet, image: t.kind,
      uri, imageUrl: t.host ? `${this.web()}${where.imgPath}` : `${this.web()}/img/${imageFile(t)}`,
      ...(shape ? { shape: true, tokenProgram: programId.toBase58(), imageUri: where.image } : {}),
      ...(tokenRecord ? { tokenStandard: 'ProgrammableNonFungible', tokenRecord } : {}),
      fault: t.doc === 'malformed' ? 'document is malformed JSON' : t.doc === 'missing' ? 'document URL answers 404' : t.image === 'missing' ? 'image URL answers 404' : null,
    };
  }

  /**
   * Rewrites an NFT's metadata account with a new name, symbol or uri (for tests of odd metadata, such
   * as a uri that is not http). Limits are the program's: 32, 10 and 200 bytes.
   */
  updateMetadata(mint, { name, symbol, uri }) {
    const key = new PublicKey(mint).toBase58();
    const nft = [...this.owners.values()].flat().find((n) => n.mint === key);
    if (!nft) throw new Error(`no demo NFT with mint ${key}`);
    const next = { name: name ?? nft.name, symbol: symbol ?? nft.symbol, uri: uri ?? nft.uri };
    for (const [field, max] of [['name', 32], ['symbol', 10], ['uri', 200]]) {
      if (typeof next[field] !== 'string' || Buffer.byteLength(next[field]) > max) throw new Error(`${field} must be a text of at most ${max} bytes`);
    }
    const data = metadataAccount({ name: next.name, symbol: next.symbol, glimmet: nft.glimmet, programmable: !!nft.tokenRecord }, new PublicKey(key), next.uri);
    this.chain.setAccount(nft.metadata, { lamports: this.chain.minimumBalance(METADATA_LEN), data, owner: ids.metadata });
    Object.assign(nft, next);
    return nft;
  }

  /** What GET /admin/collection shows. */
  describe() {
    const k = keys();
    const owners = {};
    for (const [o, list] of this.owners) owners[o] = list;
    return {
      demoOwner: k.demoOwner.publicKey.toBase58(),
      gameTokenMint: k.gameToken.publicKey.toBase58(), gameTokenDecimals: GAME_TOKEN_DECIMALS,
      gameTokenGift: GAME_TOKEN_GIFT.toString(),
      emptyTokenMint: k.dust.publicKey.toBase58(),
      glimmetAuthority: ids.glimmetAuthority.toBase58(), updateAuthority: k.authority.publicKey.toBase58(),
      owners,
      compressed: Object.fromEntries(this.compressed),
    };
  }

  snapshot() { return structuredClone({ owners: [...this.owners], compressed: [...this.compressed] }); }
  restore(s) { this.owners = new Map(structuredClone(s.owners)); this.compressed = new Map(structuredClone(s.compressed)); }
}

/** Finds the template a web path names: {t, what: 'doc'|'img'} or null. */
function lookupPath(pathname) {
  if (/^\/(ipfs|ar)\//.test(pathname) || /^\/(doc|img)\/[a-z0-9-]+\.[a-z]+$/.test(pathname)) {
    for (const t of [...SHAPES, ...COMPRESSED]) {
      const a = addressesOf(t, '');
      if (a.docPath === pathname) return { t, what: 'doc' };
      if (a.imgPath === pathname) return { t, what: 'img' };
    }
  }
  const m = /^\/(doc|img)\/([A-Za-z0-9.-]+)$/.exec(pathname);
  if (!m) return null;
  const what = m[1];
  const name = what === 'doc' ? m[2].replace(/\.json$/, '') : m[2];
  const fileOf = (t) => (what === 'doc' ? t.slug : imageFile(t));
  for (const [i, t] of TEMPLATES.entries()) if (fileOf(t) === name) return { t, what, index: i };
  const rep = /^(.+)-(\d+)(\.[a-z]+)?$/.exec(name);
  if (!rep) return null;
  const base = TEMPLATES.findIndex((t) => t.slug === rep[1]);
  const n = Number(rep[2]);
  if (base < 0 || n < 2 || n > 10000) return null;
  const t = template((n - 1) * TEMPLATES.length + base);
  return fileOf(t) === name ? { t, what, index: (n - 1) * TEMPLATES.length + base } : null;
}

module.exports = { DemoCollection, TEMPLATES, SHAPES, COMPRESSED, template, tokenRecordAddress, documentOf, lookupPath, keys, DEFAULT_COUNT, GAME_TOKEN_DECIMALS, GAME_TOKEN_GIFT, METADATA_LEN };
