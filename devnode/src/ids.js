'use strict';
// Program ids and fixed addresses the node knows, and deterministic keypairs.

const crypto = require('node:crypto');
const { PublicKey, Keypair } = require('@solana/web3.js');

const ids = {
  system: new PublicKey('11111111111111111111111111111111'),
  token: new PublicKey('TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA'),
  token2022: new PublicKey('TokenzQdBNbLqP5VEhdkAS6EPFLC1PHnBqCXEpPxuEb'),
  ata: new PublicKey('ATokenGPvbdGVxr1b2hvZbsiqW5xWH25efTNsLJA8knL'),
  metadata: new PublicKey('metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s'),
  highscore: new PublicKey('F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo'),
  gemFarm: new PublicKey('farmL4xeBFVXJqtfxCzU9b28QACM7E2W2ctT6epAjvE'),
  gemBank: new PublicKey('bankHHdqMuaaST4qQk6mkzxGeKPHWmqdgor6Gs8r88m'),
  farm: new PublicKey('HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac'),
  glimmetAuthority: new PublicKey('GsfNSuZFrT2r4xzSndnCSs9tTXwt47etPqU8yFVnDcXd'),
  nativeLoader: new PublicKey('NativeLoader1111111111111111111111111111111'),
  addressLookupTable: new PublicKey('AddressLookupTab1e1111111111111111111111111'),
  computeBudget: new PublicKey('ComputeBudget111111111111111111111111111111'),
  memo: new PublicKey('MemoSq4gqABAXKb96qnH8TysNcWxMyWCqXgDLGmfcHr'),
};

const PKCS8_ED25519 = Buffer.from('302e020100300506032b657004220420', 'hex');

/** A keypair that is the same on every start: ed25519 seed = SHA-256 of a fixed label. */
function fixedKeypair(label) {
  const seed = crypto.createHash('sha256').update(`vantry-devnode/${label}`).digest();
  // Node's ed25519 gives the public key much faster than web3.js's pure-JS Keypair.fromSeed.
  const priv = crypto.createPrivateKey({ key: Buffer.concat([PKCS8_ED25519, seed]), format: 'der', type: 'pkcs8' });
  const pub = crypto.createPublicKey(priv).export({ format: 'der', type: 'spki' }).subarray(-32);
  return Keypair.fromSecretKey(Buffer.concat([seed, pub]), { skipValidation: true });
}

module.exports = { ids, fixedKeypair };
