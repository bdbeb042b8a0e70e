'use strict';
// --program: compiled programs run in the node's runtime at the address given on the start line.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const web3 = require('@solana/web3.js');
const { startNode, admin, until, closeConnection } = require('../testkit/helpers');

/**
 * The smallest SBF program the runtime package carries inside its native library: a memo program that
 * logs "Signed by:", the key of every signer and the memo. Written to a temporary .so; null when it cannot be found.
 */
function bundledMemoProgram() {
  let lib;
  try { lib = fs.readFileSync(require.resolve(`litesvm-${process.platform}-${process.arch}-gnu/litesvm.${process.platform}-${process.arch}-gnu.node`)); } catch (e) { return null; }
  for (let at = lib.indexOf('\x7fELF', 1, 'latin1'); at >= 0; at = lib.indexOf('\x7fELF', at + 4, 'latin1')) {
    const machine = lib.readUInt16LE(at + 18);
    if (machine !== 247 && machine !== 263) continue; // BPF, SBF
    const end = at + Number(lib.readBigUInt64LE(at + 0x28)) + lib.readUInt16LE(at + 0x3a) * lib.readUInt16LE(at + 0x3c);
    const elf = lib.subarray(at, end);
    if (elf.length < 8192 && elf.includes('Signed by') && elf.includes('sol_log_pubkey')) {
      const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'devnode-program-')), 'memo.so');
      fs.writeFileSync(file, elf);
      return file;
    }
  }
  return null;
}

async function send(conn, ixs, signers) {
  const tx = new web3.Transaction().add(...ixs);
  return web3.sendAndConfirmTransaction(conn, tx, signers);
}

test('--program loads a compiled program at the given address', async (t) => {
  const file = bundledMemoProgram();
  if (!file) return t.skip('no SBF program found inside the runtime package');
  const programId = web3.Keypair.generate().publicKey;
  const node = await startNode(['--seed', '0', '--program', `${programId.toBase58()}=${file}`]);
  const conn = new web3.Connection(node.urls.rpc, 'confirmed');
  t.after(async () => { closeConnection(conn); await node.stop(); });
  const payer = web3.Keypair.generate();
  await conn.confirmTransaction(await conn.requestAirdrop(payer.publicKey, 1e9), 'confirmed');

  assert.equal((await conn.getAccountInfo(programId)).executable, true);
  const ix = new web3.TransactionInstruction({ programId, keys: [{ pubkey: payer.publicKey, isSigner: true, isWritable: false }], data: Buffer.from('hello') });
  const sig = await send(conn, [ix], [payer]);
  const tx = await until(() => conn.getTransaction(sig, { commitment: 'confirmed' }));
  const logs = tx.meta.logMessages;
  const at = logs.indexOf('Program log: Signed by:');
  assert.deepEqual(logs.slice(at, at + 4), ['Program log: Signed by:', `Program log: ${payer.publicKey.toBase58()}`, 'Program log: Memo (len 5)', 'Program log: hello']);
  assert.ok(logs.some((l) => /^Program \w+ consumed \d+ of \d+ compute units$/.test(l)), 'the code ran in the SBF VM');
  // Invalid UTF-8 is refused by the program itself.
  const bad = new web3.TransactionInstruction({ programId, keys: [], data: Buffer.from([0xff, 0xfe]) });
  await assert.rejects(send(conn, [bad], [payer]), /Error processing Instruction 0: ProgramFailedToComplete/);
});

test('--program with a file that is not a program refuses to start', async () => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'devnode-program-')), 'bad.so');
  fs.writeFileSync(file, 'not an ELF file');
  await assert.rejects(startNode(['--seed', '0', '--program', `${web3.Keypair.generate().publicKey.toBase58()}=${file}`]), /cannot load .* as the program/);
});

test('a compiled Token Metadata program burns a seeded NFT', async (t) => {
  const file = process.env.VANTRY_TOKEN_METADATA_SO;
  if (!file || !fs.existsSync(file)) {
    return t.skip('set VANTRY_TOKEN_METADATA_SO to a compiled Token Metadata program (mpl_token_metadata.so) to run this test');
  }
  const METADATA = new web3.PublicKey('metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s');
  const node = await startNode(['--seed', '0', '--program', `${METADATA.toBase58()}=${file}`]);
  const conn = new web3.Connection(node.urls.rpc, 'confirmed');
  t.after(async () => { closeConnection(conn); await node.stop(); });
  const owner = web3.Keypair.generate();
  await conn.confirmTransaction(await conn.requestAirdrop(owner.publicKey, 1e9), 'confirmed');
  const [nft] = (await admin(node.urls, 'POST', '/admin/seed', { owner: owner.publicKey.toBase58(), count: 1 })).body.nfts;
  const key = (k, w) => ({ pubkey: new web3.PublicKey(k), isSigner: false, isWritable: w });
  const burn = new web3.TransactionInstruction({
    programId: METADATA, data: Buffer.from([29]),
    keys: [key(nft.metadata, true), { pubkey: owner.publicKey, isSigner: true, isWritable: true }, key(nft.mint, true),
      key(nft.tokenAccount, true), key(nft.masterEdition, true), key('TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA', false)],
  });
  const sig = await send(conn, [burn], [owner]);
  const tx = await until(() => conn.getTransaction(sig, { commitment: 'confirmed' }));
  assert.ok(tx.meta.logMessages.some((l) => /consumed \d+ of/.test(l)), 'the compiled program ran');
  for (const gone of [nft.metadata, nft.masterEdition, nft.tokenAccount]) assert.equal(await conn.getAccountInfo(new web3.PublicKey(gone)), null, gone);
});
