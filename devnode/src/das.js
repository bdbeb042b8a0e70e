'use strict';
// getAssetsByOwner of the Digital Asset Standard API, as indexing providers answer it, over the node's own
// state: every token account of the owner (SPL Token and Token-2022) holding 1 of a 0-decimal mint that
// has a Metaplex metadata account. Named params {ownerAddress, page (from 1), limit (1..1000)}; answer
// {total, limit, page, items}, items ordered by asset id. Off-chain content (links, attributes) comes from
// the demo collection's own documents, as an indexer would have fetched them.

const crypto = require('node:crypto');
const { PublicKey } = require('@solana/web3.js');
const mpl = require('@metaplex-foundation/mpl-token-metadata');
const { RpcError, invalidParams } = require('./encode');
const { ids } = require('./ids');
const { metadataAddress } = require('./emulated/burn');
const { keys: keysOfDemo } = require('./demo');

const MAX_LIMIT = 1000;
const INTERFACE = { 0: 'V1_NFT', 3: 'V1_NFT', 4: 'ProgrammableNFT', 5: 'ProgrammableNFT' };
const STANDARD = { 0: 'NonFungible', 1: 'FungibleAsset', 2: 'Fungible', 3: 'NonFungibleEdition', 4: 'ProgrammableNonFungible', 5: 'ProgrammableNonFungibleEdition' };

const trim = (s) => s.replace(/\0+$/, '');
const optionValue = (o) => (o && o.__option === 'Some' ? o.value : null);

// A mint's metadata address never changes, and deriving one (a pure-JS curve check per bump) costs about a
// millisecond: kept per mint, so a listing of many NFTs answers in a few milliseconds.
const metadataAddresses = new Map();
function metadataAddressOf(mint) {
  const key = mint.toBase58();
  let address = metadataAddresses.get(key);
  if (!address) metadataAddresses.set(key, (address = metadataAddress(mint)));
  return address;
}

function decodeMetadata(data) {
  try { return mpl.getMetadataAccountDataSerializer().deserialize(new Uint8Array(data))[0]; } catch (e) { return null; }
}

/** The asset record of one NFT: `owner` b58, `ta` the token account, `meta` the decoded metadata. */
function assetOf(mint, program, owner, ta, meta, doc) {
  const standard = optionValue(meta.tokenStandard) ?? 0;
  const creators = optionValue(meta.creators) || [];
  const frozen = ta.data[108] === 2;
  const delegated = ta.data.readUInt32LE(72) === 1;
  const uri = trim(meta.uri);
  return {
    interface: INTERFACE[standard] || 'Custom',
    id: mint.toBase58(),
    content: {
      $schema: 'https://schema.metaplex.com/nft1.0.json',
      json_uri: uri,
      files: doc && doc.properties && Array.isArray(doc.properties.files) ? doc.properties.files.map((f) => ({ uri: f.uri, mime: f.type })) : [],
      metadata: {
        name: trim(meta.name), symbol: trim(meta.symbol), token_standard: STANDARD[standard] || 'NonFungible',
        ...(doc ? { description: doc.description, attributes: doc.attributes } : {}),
      },
      links: doc ? { image: doc.image, external_url: doc.external_url } : {},
    },
    authorities: [{ address: String(meta.updateAuthority), scopes: ['full'] }],
    compression: { eligible: false, compressed: false, data_hash: '', creator_hash: '', asset_hash: '', tree: '', seq: 0, leaf_id: 0 },
    grouping: [],
    royalty: { royalty_model: 'creators', target: null, percent: meta.sellerFeeBasisPoints / 10000, basis_points: meta.sellerFeeBasisPoints, primary_sale_happened: meta.primarySaleHappened, locked: false },
    creators: creators.map((c) => ({ address: String(c.address), share: c.share, verified: c.verified })),
    ownership: { frozen, delegated, delegate: delegated ? new PublicKey(ta.data.subarray(76, 108)).toBase58() : null, ownership_model: 'single', owner },
    supply: { print_max_supply: 0, print_current_supply: 0, edition_nonce: optionValue(meta.editionNonce) },
    mutable: meta.isMutable,
    burnt: false,
    token_info: { supply: 1, decimals: 0, token_program: program.toBase58() },
  };
}

/** The asset record of a compressed NFT (`c` an entry of the demo's compressed list). */
function compressedAssetOf(c, owner, doc) {
  const authority = keysOfDemo().authority.publicKey.toBase58();
  const hash = (what) => new PublicKey(crypto.createHash('sha256').update(`${what}/${c.id}`).digest()).toBase58();
  return {
    interface: 'V1_NFT',
    id: c.id,
    content: {
      $schema: 'https://schema.metaplex.com/nft1.0.json',
      json_uri: c.uri,
      files: doc && doc.properties && Array.isArray(doc.properties.files) ? doc.properties.files.map((f) => ({ uri: f.uri, mime: f.type })) : [],
      metadata: { name: c.name, symbol: c.symbol, token_standard: 'NonFungible', ...(doc ? { description: doc.description, attributes: doc.attributes } : {}) },
      links: doc ? { image: doc.image, external_url: doc.external_url } : {},
    },
    authorities: [{ address: authority, scopes: ['full'] }],
    compression: { eligible: false, compressed: true, data_hash: hash('data'), creator_hash: hash('creator'), asset_hash: hash('asset'), tree: c.tree, seq: c.leafId + 1, leaf_id: c.leafId },
    grouping: [],
    royalty: { royalty_model: 'creators', target: null, percent: 0.05, basis_points: 500, primary_sale_happened: false, locked: false },
    creators: [{ address: authority, share: 100, verified: false }],
    ownership: { frozen: false, delegated: false, delegate: null, ownership_model: 'single', owner },
    supply: { print_max_supply: 0, print_current_supply: 0, edition_nonce: null },
    mutable: true,
    burnt: false,
  };
}

/** A fungible holding as listed with showFungible: `ta` the token account, `m` its mint account. */
function fungibleAssetOf(mint, program, owner, address, ta, m, meta) {
  const decimals = m.data[44];
  return {
    interface: meta ? 'FungibleToken' : 'FungibleAsset',
    id: mint.toBase58(),
    content: { $schema: '', json_uri: meta ? trim(meta.uri) : '', files: [], metadata: meta ? { name: trim(meta.name), symbol: trim(meta.symbol) } : {}, links: {} },
    authorities: meta ? [{ address: String(meta.updateAuthority), scopes: ['full'] }] : [],
    compression: { eligible: false, compressed: false, data_hash: '', creator_hash: '', asset_hash: '', tree: '', seq: 0, leaf_id: 0 },
    grouping: [],
    royalty: { royalty_model: 'creators', target: null, percent: 0, basis_points: 0, primary_sale_happened: false, locked: false },
    creators: [],
    ownership: { frozen: ta.data[108] === 2, delegated: false, delegate: null, ownership_model: 'token', owner },
    supply: null,
    mutable: meta ? meta.isMutable : false,
    burnt: false,
    token_info: { balance: Number(ta.data.readBigUInt64LE(64)), supply: Number(m.data.readBigUInt64LE(36)), decimals, token_program: program.toBase58(), associated_token_address: address.toBase58() },
  };
}

/**
 * The method over a chain; `documentOf(id b58)` gives the demo document of an asset or null,
 * `compressedOf(owner b58)` the owner's compressed NFTs. With `options.showFungible` (or
 * `displayOptions.showFungible`) fungible holdings with a balance are listed too (with `showZeroBalance`
 * also empty ones), and every token holding carries token_info with its balance and token account, as
 * indexing providers answer.
 */
function getAssetsByOwner(chain, documentOf, compressedOf = () => []) {
  const records = new Map(); // token account hex/showFungible -> {ta, mint, meta (bytes as read), asset}
  // owner hex/showFungible/showZeroBalance -> {writes, assets}: the owner's token holdings as listed when
  // the ledger had seen `writes` writes; they hold until it sees another (the documents are the demo's,
  // which change only with the accounts).
  const listings = new Map();
  const fn = (params) => {
    const p = Array.isArray(params) ? params[0] : params;
    if (!p || typeof p !== 'object' || typeof p.ownerAddress !== 'string') throw invalidParams('Invalid params: ownerAddress is required');
    let owner;
    try { owner = new PublicKey(p.ownerAddress); } catch (e) { throw invalidParams('Invalid params: ownerAddress is not a valid address'); }
    const page = p.page ?? 1;
    const limit = p.limit ?? MAX_LIMIT;
    if (!Number.isInteger(page) || page < 1) throw invalidParams('Invalid params: page must be a whole number from 1');
    if (!Number.isInteger(limit) || limit < 1 || limit > MAX_LIMIT) throw new RpcError(-32602, `Invalid params: limit must be 1..${MAX_LIMIT}`);
    const options = (p.options && typeof p.options === 'object' ? p.options : null) || (p.displayOptions && typeof p.displayOptions === 'object' ? p.displayOptions : {});
    const fungible = options.showFungible === true;
    const zeroBalance = fungible && options.showZeroBalance === true;
    const listingKey = `${owner.toBuffer().toString('hex')}/${fungible}/${zeroBalance}`;
    let listing = listings.get(listingKey);
    if (!listing || listing.writes !== chain.tokenOwners.writes) {
      listing = { writes: chain.tokenOwners.writes, assets: listTokenHoldings(owner, fungible, zeroBalance) };
      listings.set(listingKey, listing);
    }
    const all = [...listing.assets];
    for (const c of compressedOf(owner.toBase58())) all.push(compressedAssetOf(c, owner.toBase58(), documentOf(c.id)));
    all.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    return { total: all.length, limit, page, items: all.slice((page - 1) * limit, page * limit) };
  };

  function listTokenHoldings(owner, fungible, zeroBalance) {
    const all = [];
    for (const program of [ids.token, ids.token2022]) {
      for (const { pubkey, account: ta } of chain.tokenAccountsOwnedBy(program, owner.toBuffer())) {
        if (ta.data.length < 165 || !ta.data.subarray(32, 64).equals(owner.toBuffer())) continue;
        const amount = ta.data.readBigUInt64LE(64);
        if (amount === 0n && !zeroBalance) continue;
        const mint = new PublicKey(ta.data.subarray(0, 32));
        const m = chain.getAccount(mint);
        if (!m || !m.owner.equals(program) || m.data.length < 82) continue;
        const metaAcc = chain.getAccount(metadataAddressOf(mint));
        const metaData = metaAcc && metaAcc.owner.equals(ids.metadata) ? metaAcc.data : null;
        // The record of a holding is made again only when its token account, mint or metadata changed.
        const key = `${pubkey.toBuffer().toString('hex')}/${fungible}`;
        const kept = records.get(key);
        if (kept && kept.ta.equals(ta.data) && kept.mint.equals(m.data) && (kept.meta ? metaData && kept.meta.equals(metaData) : !metaData)) {
          if (kept.asset) all.push(kept.asset);
          continue;
        }
        const meta = metaData ? decodeMetadata(metaData) : null;
        let asset = null;
        if (amount === 1n && m.data[44] === 0 && meta) {
          asset = assetOf(mint, program, owner.toBase58(), ta, meta, documentOf(mint.toBase58()));
          if (fungible) Object.assign(asset.token_info, { balance: 1, associated_token_address: new PublicKey(pubkey).toBase58() });
        } else if (fungible) {
          asset = fungibleAssetOf(mint, program, owner.toBase58(), new PublicKey(pubkey), ta, m, meta);
        }
        records.set(key, { ta: Buffer.from(ta.data), mint: Buffer.from(m.data), meta: metaData ? Buffer.from(metaData) : null, asset });
        if (asset) all.push(asset);
      }
    }
    return all;
  }
  fn.namedParams = true;
  return fn;
}

module.exports = { getAssetsByOwner };
