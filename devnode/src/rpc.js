'use strict';
// The JSON-RPC methods, answered in the shapes of a current Agave node.

const bs58 = require('bs58').default;
const { VersionedMessage, VersionedTransaction } = require('@solana/web3.js');
const { RejectedInput, LAMPORTS_PER_SIGNATURE } = require('./chain');
const { RpcError, invalidParams, pubkeyParam, encodeAccount } = require('./encode');
const { txErrorText } = require('./txerror');
const { ids } = require('./ids');

const API_VERSION = '2.2.7';
const FEATURE_SET = 3294202862;
const MAX_TX_BYTES = 1232;
// This node's own cluster identity (no public cluster has it).
const GENESIS_HASH = bs58.encode(require('node:crypto').createHash('sha256').update('vantry-devnode/genesis').digest());
const COMMITMENTS = new Set(['processed', 'confirmed', 'finalized', 'recent', 'single', 'singleGossip', 'root', 'max']);
const LEVEL = { processed: 0, recent: 0, confirmed: 1, single: 1, singleGossip: 1, finalized: 2, root: 2, max: 2 };

function config(params, i) {
  const c = params[i];
  if (c === undefined || c === null) return {};
  if (typeof c !== 'object' || Array.isArray(c)) throw invalidParams('Invalid params: invalid type: expected a map.');
  for (const k of ['commitment', 'preflightCommitment']) {
    if (c[k] !== undefined && !COMMITMENTS.has(c[k])) {
      throw invalidParams(`Invalid params: unknown variant \`${c[k]}\`, expected one of \`processed\`, \`confirmed\`, \`finalized\`.`);
    }
  }
  return c;
}

/** Decodes an encoded transaction parameter (base58 by default, as Agave does). */
function decodeWire(text, encoding = 'base58') {
  if (typeof text !== 'string') throw invalidParams('Invalid params: invalid type: expected a string.');
  if (encoding !== 'base58' && encoding !== 'base64') throw invalidParams(`Invalid params: unsupported encoding: ${encoding}. Supported encodings: base58, base64`);
  let bytes;
  if (encoding === 'base58') {
    if (text.length > 1683) throw invalidParams(`base58 encoded solana_transaction::versioned::VersionedTransaction too large: ${text.length} bytes (max: encoded/raw 1683/${MAX_TX_BYTES})`);
    try { bytes = Buffer.from(bs58.decode(text)); } catch (e) { throw invalidParams('invalid base58 encoding: InvalidCharacter'); }
  } else {
    if (text.length > 1644) throw invalidParams(`base64 encoded solana_transaction::versioned::VersionedTransaction too large: ${text.length} bytes (max: encoded/raw 1644/${MAX_TX_BYTES})`);
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text)) throw invalidParams('invalid base64 encoding: InvalidByte');
    bytes = Buffer.from(text, 'base64');
  }
  if (bytes.length > MAX_TX_BYTES) throw invalidParams(`${encoding} encoded solana_transaction::versioned::VersionedTransaction too large: ${bytes.length} bytes (max: encoded/raw 1644/${MAX_TX_BYTES})`);
  return bytes;
}

function simulationData(r) {
  return {
    accounts: null, err: r.err, innerInstructions: null, loadedAccountsDataSize: 0, logs: r.logs,
    replacementBlockhash: null, returnData: null, unitsConsumed: r.unitsConsumed,
  };
}

/** Builds the method table over a node (chain, demo, options). */
function createMethods(node) {
  const { chain } = node;
  const ctx = () => ({ apiVersion: API_VERSION, slot: chain.slot });
  const wrap = (value) => ({ context: ctx(), value });
  const account = (key, c) => encodeAccount(chain.getAccount(key), c, (k) => chain.getAccount(k));
  const checkMinSlot = (c) => {
    if (c.minContextSlot !== undefined && c.minContextSlot > chain.slot) {
      throw new RpcError(-32016, 'Minimum context slot has not been reached', { contextSlot: chain.slot });
    }
  };

  function tokenAccountsByOwner(owner, filter, c) {
    let programs;
    let mint = null;
    if (filter && typeof filter.mint === 'string') {
      mint = pubkeyParam(filter.mint);
      const m = chain.getAccount(mint);
      if (!m) throw invalidParams('Invalid param: could not find mint');
      programs = [m.owner];
    } else if (filter && typeof filter.programId === 'string') {
      const p = pubkeyParam(filter.programId);
      if (!p.equals(ids.token) && !p.equals(ids.token2022)) throw invalidParams('Invalid param: unrecognized Token program id');
      programs = [p];
    } else {
      throw invalidParams('Invalid params: expected a map with "mint" or "programId".');
    }
    const out = [];
    for (const p of programs) {
      for (const { pubkey, account: acc } of chain.programAccounts(p)) {
        if (acc.data.length < 165 || !acc.data.subarray(32, 64).equals(owner.toBuffer())) continue;
        if (mint && !acc.data.subarray(0, 32).equals(mint.toBuffer())) continue;
        out.push({ pubkey: pubkey.toBase58(), account: encodeAccount(acc, c, (k) => chain.getAccount(k)) });
      }
    }
    return wrap(out);
  }

  function matchesFilters(acc, filters) {
    return filters.every((f) => {
      if (f.dataSize !== undefined) return acc.data.length === f.dataSize;
      const m = f.memcmp;
      const want = m.encoding === 'base64' ? Buffer.from(m.bytes, 'base64') : Buffer.from(bs58.decode(m.bytes));
      return acc.data.subarray(m.offset, m.offset + want.length).equals(want);
    });
  }

  function checkFilters(filters) {
    if (!Array.isArray(filters)) throw invalidParams('Invalid params: filters must be an array');
    if (filters.length > 4) throw invalidParams('Too many filters provided; max 4');
    for (const f of filters) {
      if (f && Number.isInteger(f.dataSize)) continue;
      const m = f && f.memcmp;
      if (!m || !Number.isInteger(m.offset) || typeof m.bytes !== 'string') throw invalidParams('Invalid param: invalid filter');
      if (m.encoding === 'base64') { if (m.bytes.length > 172) throw invalidParams('Encoded memcmp data exceeds max length'); continue; }
      if (m.bytes.length > 175) throw invalidParams('base58 encoded memcmp data exceeds max length 175');
      try { bs58.decode(m.bytes); } catch (e) { throw invalidParams('Invalid param: invalid base58 memcmp bytes'); }
    }
  }

  function sendTransaction(params) {
    const c = config(params, 1);
    const bytes = decodeWire(params[0], c.encoding);
    checkMinSlot(c);
    try {
      if (!c.skipPreflight) {
        const sim = chain.execute(bytes, { simulate: true });
        if (sim.err === 'SignatureFailure') throw new RpcError(-32003, 'Transaction signature verification failure');
        if (sim.err) {
          throw new RpcError(-32002, `Transaction simulation failed: ${txErrorText(sim.err)}`, simulationData(sim));
        }
      }
      // Without preflight a transaction the bank drops (bad signature, old blockhash) still gets its
      // signature answered; its status then never appears, as on a real cluster.
      const r = chain.execute(bytes);
      return r.signature;
    } catch (e) {
      if (e instanceof RejectedInput) throw new RpcError(e.code, e.message);
      throw e;
    }
  }

  function simulateTransaction(params) {
    const c = config(params, 1);
    let bytes = decodeWire(params[0], c.encoding ?? 'base58');
    if (c.sigVerify && c.replaceRecentBlockhash) throw invalidParams('sigVerify may not be used with replaceRecentBlockhash');
    let replacement = null;
    try {
      if (c.replaceRecentBlockhash) {
        const tx = chain.parse(bytes);
        tx.message.recentBlockhash = chain.latestBlockhash();
        bytes = Buffer.from(tx.serialize());
        replacement = { blockhash: chain.latestBlockhash(), lastValidBlockHeight: chain.blockHeight + 150 };
      }
      const r = chain.execute(bytes, { simulate: true, sigVerify: !!c.sigVerify });
      const accounts = Array.isArray(c.accounts?.addresses)
        ? c.accounts.addresses.map((a) => account(pubkeyParam(a), { encoding: c.accounts.encoding || 'base64' })) : null;
      return wrap({ ...simulationData(r), accounts, replacementBlockhash: replacement });
    } catch (e) {
      if (e instanceof RejectedInput) throw new RpcError(e.code, e.message);
      throw e;
    }
  }

  function getTransaction(params) {
    const sig = params[0];
    const c = config(params, 1);
    if (typeof sig !== 'string') throw invalidParams('Invalid param: Invalid');
    if (c.commitment && LEVEL[c.commitment] === 0) throw invalidParams('Method does not support commitment below `confirmed`');
    const rec = chain.history.get(sig);
    if (!rec || rec.hidden) return null;
    const want = LEVEL[c.commitment ?? 'finalized'];
    if (LEVEL[chain.commitmentOf(rec)] < want) return null;
    const version = rec.version === 0 ? 0 : 'legacy';
    if (version === 0 && c.maxSupportedTransactionVersion === undefined) {
      throw new RpcError(-32015, 'Transaction version (0) is not supported by the requesting client. Please try the request again with the following configuration parameter: "maxSupportedTransactionVersion": 0');
    }
    const meta = {
      computeUnitsConsumed: rec.unitsConsumed, err: rec.err, fee: rec.fee, innerInstructions: [],
      loadedAddresses: { readonly: [], writable: [] }, logMessages: rec.logs, postBalances: rec.postBalances,
      postTokenBalances: [], preBalances: rec.preBalances, preTokenBalances: [], rewards: [],
      status: rec.err ? { Err: rec.err } : { Ok: null },
    };
    let transaction = null;
    if (rec.bytes) {
      const enc = c.encoding ?? 'json';
      if (enc === 'base64') transaction = [rec.bytes.toString('base64'), 'base64'];
      else if (enc === 'base58') transaction = [bs58.encode(rec.bytes), 'base58'];
      else {
        const tx = VersionedTransaction.deserialize(rec.bytes);
        const m = tx.message;
        transaction = {
          message: {
            accountKeys: m.staticAccountKeys.map((k) => k.toBase58()), header: m.header,
            instructions: m.compiledInstructions.map((ix) => ({ accounts: [...ix.accountKeyIndexes], data: bs58.encode(ix.data), programIdIndex: ix.programIdIndex, stackHeight: null })),
            recentBlockhash: m.recentBlockhash,
          },
          signatures: tx.signatures.map((s) => bs58.encode(s)),
        };
      }
    }
    const out = { blockTime: rec.blockTime, meta, slot: rec.slot, transaction };
    if (c.maxSupportedTransactionVersion !== undefined) out.version = version;
    return out;
  }

  const methods = {
    getHealth: () => 'ok',
    getVersion: () => ({ 'feature-set': FEATURE_SET, 'solana-core': API_VERSION }),
    getSlot: (p) => { checkMinSlot(config(p, 0)); return chain.slot; },
    getBlockHeight: (p) => { checkMinSlot(config(p, 0)); return chain.blockHeight; },
    getEpochInfo: () => ({ absoluteSlot: chain.slot, blockHeight: chain.blockHeight, epoch: Math.floor(chain.slot / 432000), slotIndex: chain.slot % 432000, slotsInEpoch: 432000, transactionCount: chain.history.size }),
    getGenesisHash: () => GENESIS_HASH,
    getAccountInfo: (p) => { const k = pubkeyParam(p[0]); const c = config(p, 1); checkMinSlot(c); return wrap(account(k, c)); },
    getMultipleAccounts: (p) => {
      if (!Array.isArray(p[0])) throw invalidParams('Invalid params: expected an array of public keys');
      if (p[0].length > 100) throw invalidParams('Too many inputs provided; max 100');
      const c = config(p, 1); checkMinSlot(c);
      return wrap(p[0].map((k) => account(pubkeyParam(k), c)));
    },
    getBalance: (p) => { const k = pubkeyParam(p[0]); checkMinSlot(config(p, 1)); const a = chain.getAccount(k); return wrap(a ? a.lamports : 0); },
    requestAirdrop: (p) => {
      const k = pubkeyParam(p[0]);
      if (!Number.isSafeInteger(p[1]) || p[1] < 0) throw invalidParams('Invalid params: invalid type: expected u64.');
      return node.airdrop(k, p[1]);
    },
    getLatestBlockhash: (p) => { checkMinSlot(config(p, 0)); return wrap({ blockhash: chain.latestBlockhash(), lastValidBlockHeight: chain.blockHeight + 150 }); },
    isBlockhashValid: (p) => { if (typeof p[0] !== 'string') throw invalidParams('Invalid param: Invalid'); config(p, 1); return wrap(p[0] === chain.latestBlockhash()); },
    getFeeForMessage: (p) => {
      if (typeof p[0] !== 'string') throw invalidParams('Invalid params: invalid type: expected a string.');
      let msg;
      try { msg = VersionedMessage.deserialize(Buffer.from(p[0], 'base64')); } catch (e) { throw invalidParams('invalid transaction message: failed to deserialize'); }
      config(p, 1);
      return wrap(msg.recentBlockhash === chain.latestBlockhash() ? LAMPORTS_PER_SIGNATURE * msg.header.numRequiredSignatures : null);
    },
    getSignatureStatuses: (p) => {
      if (!Array.isArray(p[0])) throw invalidParams('Invalid params: expected an array of signatures');
      if (p[0].length > 256) throw invalidParams('Too many inputs provided; max 256');
      config(p, 1);
      return wrap(p[0].map((s) => (typeof s === 'string' ? chain.signatureStatus(s) : null)));
    },
    getTransaction,
    sendTransaction,
    simulateTransaction,
    getTokenAccountsByOwner: (p) => { const o = pubkeyParam(p[0]); const c = config(p, 2); checkMinSlot(c); return tokenAccountsByOwner(o, p[1], c); },
    getProgramAccounts: (p) => {
      const prog = pubkeyParam(p[0]);
      const c = config(p, 1); checkMinSlot(c);
      const filters = c.filters ?? [];
      checkFilters(filters);
      const list = chain.programAccounts(prog).filter(({ account: a }) => matchesFilters(a, filters))
        .map(({ pubkey, account: a }) => ({ account: encodeAccount(a, c, (k) => chain.getAccount(k)), pubkey: pubkey.toBase58() }));
      return c.withContext ? wrap(list) : list;
    },
    getMinimumBalanceForRentExemption: (p) => {
      if (!Number.isSafeInteger(p[0]) || p[0] < 0) throw invalidParams('Invalid params: invalid type: expected usize.');
      config(p, 1);
      return chain.minimumBalance(p[0]);
    },
  };
  if (node.options.legacyRpc) {
    // The shapes of the methods that Agave 2.0 removed.
    methods.getRecentBlockhash = (p) => { config(p, 0); return wrap({ blockhash: chain.latestBlockhash(), feeCalculator: { lamportsPerSignature: LAMPORTS_PER_SIGNATURE } }); };
    methods.getFees = (p) => {
      config(p, 0);
      return wrap({ blockhash: chain.latestBlockhash(), feeCalculator: { lamportsPerSignature: LAMPORTS_PER_SIGNATURE }, lastValidSlot: chain.slot + 150, lastValidBlockHeight: chain.blockHeight + 150 });
    };
  }
  return methods;
}

/** Runs one JSON-RPC request object; returns the response object (never throws). */
function handleOne(methods, req) {
  const id = req && (typeof req.id === 'number' || typeof req.id === 'string' || req.id === null) ? req.id : null;
  if (!req || typeof req !== 'object' || req.jsonrpc !== '2.0' || typeof req.method !== 'string') {
    return { jsonrpc: '2.0', error: { code: -32600, message: 'Invalid request' }, id };
  }
  const fn = Object.prototype.hasOwnProperty.call(methods, req.method) ? methods[req.method] : null;
  if (!fn) return { jsonrpc: '2.0', error: { code: -32601, message: 'Method not found' }, id };
  const params = req.params === undefined ? [] : req.params;
  if (!Array.isArray(params)) return { jsonrpc: '2.0', error: { code: -32602, message: 'Invalid params: expected an array' }, id };
  try {
    return { jsonrpc: '2.0', result: fn(params), id };
  } catch (e) {
    if (e instanceof RpcError) {
      const error = { code: e.code, message: e.message };
      if (e.data !== undefined) error.data = e.data;
      return { jsonrpc: '2.0', error, id };
    }
    log(`internal error in ${req.method}: ${e.stack}`);
    return { jsonrpc: '2.0', error: { code: -32603, message: 'Internal error' }, id };
  }
}

function log(s) { process.stderr.write(`devnode: ${s}\n`); }

module.exports = { createMethods, handleOne, API_VERSION };
