// A plain JavaScript NFT loader, one await after another as the game once loaded: the owner's token
// accounts, then per mint its metadata account, its document and its image, shrunk to the thumbnail size
// and written as PNG beside the record. The yardstick that scripts/bench runs beside the game.
//
//   node load.js --rpc URL --owner KEY --cache DIR [--cold] [--size 75]
// Prints one JSON line: {"ms": wall time of the load, "nfts", "maxRssKb": peak resident memory}.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { Connection, PublicKey } = require('@solana/web3.js');
const { getMetadataAccountDataSerializer } = require('@metaplex-foundation/mpl-token-metadata');
const sharp = require('sharp');

const TOKEN_PROGRAM = new PublicKey('TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA');
const METADATA_PROGRAM = new PublicKey('metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s');

function options(argv) {
  const o = { size: 75, cold: false };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--cold') o.cold = true;
    else if (a === '--rpc' || a === '--owner' || a === '--cache' || a === '--size') o[a.slice(2)] = argv[++i];
    else throw new Error(`unknown option ${a}`);
  }
  if (!o.rpc || !o.owner || !o.cache) throw new Error('--rpc, --owner and --cache are needed');
  o.size = Number(o.size);
  return o;
}

async function fromCache(cache, mint) {
  try {
    const record = JSON.parse(fs.readFileSync(path.join(cache, `${mint}.json`), 'utf8'));
    const pixels = await sharp(path.join(cache, `${mint}.png`)).raw().toBuffer();
    return { record, pixels };
  } catch {
    return null;
  }
}

async function fromChain(connection, cache, mint, size) {
  const [address] = PublicKey.findProgramAddressSync(
    [Buffer.from('metadata'), METADATA_PROGRAM.toBuffer(), new PublicKey(mint).toBuffer()], METADATA_PROGRAM);
  const account = await connection.getAccountInfo(address);
  if (!account) return null;
  let metadata;
  try {
    [metadata] = getMetadataAccountDataSerializer().deserialize(account.data);
  } catch {
    return null;
  }
  const uri = metadata.uri.replace(/\0+$/, '');
  const record = { mint, name: metadata.name, symbol: metadata.symbol, uri, json: null };
  try {
    const document = await fetch(uri);
    if (!document.ok) return null;
    record.json = JSON.parse(await document.text());
    const image = await fetch(record.json.image);
    const bytes = Buffer.from(await image.arrayBuffer());
    const png = await sharp(bytes).resize(size, size, { fit: 'fill' }).png().toBuffer();
    fs.writeFileSync(path.join(cache, `${mint}.png`), png);
  } catch {
    // a document that is not JSON or an image that does not decode: the record without its image
  }
  fs.writeFileSync(path.join(cache, `${mint}.json`), JSON.stringify(record));
  return record;
}

async function main() {
  const o = options(process.argv.slice(2));
  if (o.cold) fs.rmSync(o.cache, { recursive: true, force: true });
  fs.mkdirSync(o.cache, { recursive: true });
  const connection = new Connection(o.rpc, 'finalized');
  const start = performance.now();
  const accounts = await connection.getParsedTokenAccountsByOwner(new PublicKey(o.owner), { programId: TOKEN_PROGRAM });
  let nfts = 0;
  for (const { account } of accounts.value) {
    const info = account.data.parsed.info;
    if (!(Number(info.tokenAmount.amount) > 0)) continue;
    const found = (!o.cold && (await fromCache(o.cache, info.mint))) || (await fromChain(connection, o.cache, info.mint, o.size));
    if (found) ++nfts;
  }
  const ms = performance.now() - start;
  console.log(JSON.stringify({ ms, nfts, maxRssKb: process.resourceUsage().maxRSS }));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
