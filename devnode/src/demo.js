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

const EXT = { png: 'png', jpeg: 'jpg', gif: 'gif' };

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
  const image = `${web}/img/${imageFile(t)}`;
  return {
    name: t.name, symbol: t.symbol, description: `${t.name}, a bird of the Vantry demo collection.`,
    seller_fee_basis_points: 500, image, external_url: `${web}/`,
    attributes: t.traits.map((v, i) => ({ trait_type: ['Head', 'Eyes', 'Body', 'Hat'][i % 4], value: v })),
    properties: { files: [{ uri: image, type: { png: 'image/png', jpeg: 'image/jpeg', gif: 'image/gif' }[t.kind] }], category: 'image', creators: [{ address: authority, share: 100 }] },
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
  const authority = t.glimmet ? ids.glimmetAuthority : keys().authority.publicKey;
  const [, editionBump] = PublicKey.findProgramAddressSync(
    [Buffer.from('metadata'), ids.metadata.toBuffer(), mint.toBuffer(), Buffer.from('edition')], ids.metadata);
  const bytes = mpl.getMetadataAccountDataSerializer().serialize({
    updateAuthority: umi.publicKey(authority.toBase58()), mint: umi.publicKey(mint.toBase58()),
    name: puff(t.name, 32), symbol: puff(t.symbol, 10), uri: puff(uri, 200),
    sellerFeeBasisPoints: 500,
    creators: umi.some([{ address: umi.publicKey(authority.toBase58()), verified: true, share: 100 }]),
    primarySaleHappened: false, isMutable: true, editionNonce: umi.some(editionBump),
    tokenStandard: umi.some(mpl.TokenStandard.NonFungible), collection: umi.none(), uses: umi.none(),
    collectionDetails: umi.none(), programmableConfig: umi.none(),
  });
  return Buffer.concat([Buffer.from(bytes), Buffer.alloc(METADATA_LEN - bytes.length)]);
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
  seed(owner, count = DEFAULT_COUNT) {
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
    const start = list.length;
    for (let i = start; i < start + count; i++) list.push(this.mintNft(ownerKey, i));
    this.chain.changed();
    return list;
  }

  mintNft(owner, i) {
    const k = keys();
    const t = template(i);
    const mint = nftMintKeypair(owner, i);
    const ata = spl.getAssociatedTokenAddressSync(mint.publicKey, owner, true);
    const edition = editionAddress(mint.publicKey);
    const tx = new Transaction().add(
      SystemProgram.createAccount({ fromPubkey: k.seeder.publicKey, newAccountPubkey: mint.publicKey, lamports: this.chain.minimumBalance(spl.MINT_SIZE), space: spl.MINT_SIZE, programId: ids.token }),
      spl.createInitializeMint2Instruction(mint.publicKey, 0, k.seeder.publicKey, k.seeder.publicKey),
      spl.createAssociatedTokenAccountIdempotentInstruction(k.seeder.publicKey, ata, owner, mint.publicKey),
      spl.createMintToInstruction(mint.publicKey, ata, k.seeder.publicKey, 1),
      // As Metaplex does for a master edition: the edition PDA becomes mint and freeze authority.
      spl.createSetAuthorityInstruction(mint.publicKey, k.seeder.publicKey, spl.AuthorityType.MintTokens, edition),
      spl.createSetAuthorityInstruction(mint.publicKey, k.seeder.publicKey, spl.AuthorityType.FreezeAccount, edition),
    );
    this.send(tx, [k.seeder, mint]);
    const uri = t.doc === 'missing' ? `${this.web()}/doc/${t.slug}-gone.json` : `${this.web()}/doc/${t.slug}.json`;
    const metadata = metadataAddress(mint.publicKey);
    this.chain.putAccount(metadata, { lamports: this.chain.minimumBalance(METADATA_LEN), data: metadataAccount(t, mint.publicKey, uri), owner: ids.metadata });
    this.chain.putAccount(edition, { lamports: this.chain.minimumBalance(MASTER_EDITION_LEN), data: masterEditionAccount(), owner: ids.metadata });
    return {
      mint: mint.publicKey.toBase58(), tokenAccount: ata.toBase58(), metadata: metadata.toBase58(), masterEdition: edition.toBase58(),
      slug: t.slug, name: t.name, symbol: t.symbol, glimmet: !!t.glimmet, image: t.kind,
      uri, imageUrl: `${this.web()}/img/${imageFile(t)}`,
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
    const data = metadataAccount({ name: next.name, symbol: next.symbol, glimmet: nft.glimmet }, new PublicKey(key), next.uri);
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
    };
  }

  snapshot() { return structuredClone([...this.owners]); }
  restore(s) { this.owners = new Map(structuredClone(s)); }
}

/** Finds the template a web path names: {t, what: 'doc'|'img'} or null. */
function lookupPath(pathname) {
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

module.exports = { DemoCollection, TEMPLATES, template, documentOf, lookupPath, keys, DEFAULT_COUNT, GAME_TOKEN_DECIMALS, GAME_TOKEN_GIFT, METADATA_LEN };
