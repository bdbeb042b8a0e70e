'use strict';
// jsonParsed instructions as Agave shows them in getTransaction and getBlock: System, SPL Token,
// Token-2022 (its base instructions), Associated Token Account and Memo are parsed; any other
// instruction, or one these parsers do not know, keeps the partially decoded shape
// {accounts, data, programId, stackHeight}.

const bs58 = require('bs58').default;
const { PublicKey } = require('@solana/web3.js');
const { ids } = require('./ids');
const { tokenAmount } = require('./encode');

const b58 = (buf) => new PublicKey(buf).toBase58();
const u64 = (d, o) => d.readBigUInt64LE(o);

function parseSystem(d, a) {
  if (d.length < 4) return null;
  const t = d.readUInt32LE(0);
  const seedAt = (o) => { const n = Number(u64(d, o)); return { seed: d.subarray(o + 8, o + 8 + n).toString('utf8'), end: o + 8 + n }; };
  switch (t) {
    case 0: return { type: 'createAccount', info: { lamports: Number(u64(d, 4)), newAccount: a[1], owner: b58(d.subarray(20, 52)), source: a[0], space: Number(u64(d, 12)) } };
    case 1: return { type: 'assign', info: { account: a[0], owner: b58(d.subarray(4, 36)) } };
    case 2: return { type: 'transfer', info: { destination: a[1], lamports: Number(u64(d, 4)), source: a[0] } };
    case 3: {
      const { seed, end } = seedAt(36);
      return { type: 'createAccountWithSeed', info: { base: b58(d.subarray(4, 36)), lamports: Number(u64(d, end)), newAccount: a[1], owner: b58(d.subarray(end + 16, end + 48)), seed, source: a[0], space: Number(u64(d, end + 8)) } };
    }
    case 4: return { type: 'advanceNonce', info: { nonceAccount: a[0], nonceAuthority: a[2], recentBlockhashesSysvar: a[1] } };
    case 8: return { type: 'allocate', info: { account: a[0], space: Number(u64(d, 4)) } };
    case 9: {
      const { seed, end } = seedAt(36);
      return { type: 'allocateWithSeed', info: { account: a[0], base: b58(d.subarray(4, 36)), owner: b58(d.subarray(end + 8, end + 40)), seed, space: Number(u64(d, end)) } };
    }
    case 10: {
      const { seed, end } = seedAt(36);
      return { type: 'assignWithSeed', info: { account: a[0], base: b58(d.subarray(4, 36)), owner: b58(d.subarray(end, end + 32)), seed } };
    }
    case 11: {
      const lamports = Number(u64(d, 4));
      const { seed, end } = seedAt(12);
      return { type: 'transferWithSeed', info: { destination: a[2], lamports, source: a[0], sourceBase: a[1], sourceOwner: b58(d.subarray(end, end + 32)), sourceSeed: seed } };
    }
    default: return null;
  }
}

const AUTHORITY_TYPES = ['mintTokens', 'freezeAccount', 'accountOwner', 'closeAccount'];

function parseToken(d, a, decimalsOf) {
  if (d.length < 1) return null;
  const amount = () => u64(d, 1).toString();
  const checked = (mint) => tokenAmount(u64(d, 1), d[9] ?? decimalsOf(mint));
  const coption = (o) => (d[o] === 1 ? b58(d.subarray(o + 1, o + 33)) : null);
  switch (d[0]) {
    case 0: case 20: {
      const info = { decimals: d[1], mint: a[0], mintAuthority: b58(d.subarray(2, 34)) };
      const freeze = coption(34);
      if (freeze) info.freezeAuthority = freeze;
      if (d[0] === 0) info.rentSysvar = a[1];
      return { type: d[0] === 0 ? 'initializeMint' : 'initializeMint2', info };
    }
    case 1: return { type: 'initializeAccount', info: { account: a[0], mint: a[1], owner: a[2], rentSysvar: a[3] } };
    case 16: return { type: 'initializeAccount2', info: { account: a[0], mint: a[1], owner: b58(d.subarray(1, 33)), rentSysvar: a[2] } };
    case 18: return { type: 'initializeAccount3', info: { account: a[0], mint: a[1], owner: b58(d.subarray(1, 33)) } };
    case 3: return { type: 'transfer', info: { amount: amount(), authority: a[2], destination: a[1], source: a[0] } };
    case 4: return { type: 'approve', info: { amount: amount(), delegate: a[1], owner: a[2], source: a[0] } };
    case 5: return { type: 'revoke', info: { owner: a[1], source: a[0] } };
    case 6: {
      const kind = AUTHORITY_TYPES[d[1]] ?? 'unknown';
      const info = { authority: a[1], authorityType: kind, newAuthority: coption(2) };
      info[kind === 'mintTokens' || kind === 'freezeAccount' ? 'mint' : 'account'] = a[0];
      return { type: 'setAuthority', info };
    }
    case 7: return { type: 'mintTo', info: { account: a[1], amount: amount(), mint: a[0], mintAuthority: a[2] } };
    case 8: return { type: 'burn', info: { account: a[0], amount: amount(), authority: a[2], mint: a[1] } };
    case 9: return { type: 'closeAccount', info: { account: a[0], destination: a[1], owner: a[2] } };
    case 10: return { type: 'freezeAccount', info: { account: a[0], freezeAuthority: a[2], mint: a[1] } };
    case 11: return { type: 'thawAccount', info: { account: a[0], freezeAuthority: a[2], mint: a[1] } };
    case 12: return { type: 'transferChecked', info: { authority: a[3], destination: a[2], mint: a[1], source: a[0], tokenAmount: checked(a[1]) } };
    case 13: return { type: 'approveChecked', info: { delegate: a[2], mint: a[1], owner: a[3], source: a[0], tokenAmount: checked(a[1]) } };
    case 14: return { type: 'mintToChecked', info: { account: a[1], mint: a[0], mintAuthority: a[2], tokenAmount: checked(a[0]) } };
    case 15: return { type: 'burnChecked', info: { account: a[0], authority: a[2], mint: a[1], tokenAmount: checked(a[1]) } };
    case 17: return { type: 'syncNative', info: { account: a[0] } };
    case 21: return { type: 'getAccountDataSize', info: { mint: a[0] } };
    case 22: return { type: 'initializeImmutableOwner', info: { account: a[0] } };
    default: return null;
  }
}

function parseAta(d, a) {
  const kind = d.length === 0 ? 0 : d[0];
  if (kind > 1) return null;
  return {
    type: kind === 0 ? 'create' : 'createIdempotent',
    info: { account: a[1], mint: a[3], source: a[0], systemProgram: a[4], tokenProgram: a[5], wallet: a[2] },
  };
}

const PARSERS = {
  [ids.system.toBase58()]: ['system', parseSystem],
  [ids.token.toBase58()]: ['spl-token', parseToken],
  [ids.token2022.toBase58()]: ['spl-token-2022', parseToken],
  [ids.ata.toBase58()]: ['spl-associated-token-account', parseAta],
};

/**
 * One instruction in the jsonParsed shape. programId: base58; accounts: base58 texts in order;
 * decimalsOf(mint) answers a mint's decimals for the unchecked token amounts.
 */
function parseInstruction(programId, accounts, data, decimalsOf) {
  if (programId === ids.memo.toBase58()) return { parsed: data.toString('utf8'), program: 'spl-memo', programId, stackHeight: null };
  const p = PARSERS[programId];
  let parsed = null;
  if (p) { try { parsed = p[1](data, accounts, decimalsOf); } catch (e) { parsed = null; } }
  if (parsed && Object.values(parsed.info).every((v) => v !== undefined)) return { parsed, program: p[0], programId, stackHeight: null };
  return { accounts, data: bs58.encode(data), programId, stackHeight: null };
}

module.exports = { parseInstruction };
