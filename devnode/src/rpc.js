'use strict';
// The JSON-RPC methods, answered in the shapes of a current Agave node.

const bs58 = require('bs58').default;
const { VersionedMessage, VersionedTransaction } = require('@solana/web3.js');
const { RejectedInput } = require('./chain');
const { RpcError, invalidParams, pubkeyParam, encodeAccount, parseTokenData, tokenAmount } = require('./encode');
const { feeOf, instructionsOf, LAMPORTS_PER_SIGNATURE } = require('./fees');
const { parseInstruction } = require('./parsed');
const { txErrorText } = require('./txerror');
const { ids, fixedKeypair } = require('./ids');
const { getAssetsByOwner } = require('./das');

const API_VERSION = '2.2.7';
const FEATURE_SET = 3294202862;
const MAX_TX_BYTES = 1232;
const SLOTS_PER_EPOCH = 432000;
const SHRED_VERSION = 4242;
// The one validator's stake, and the lamports in existence (mainnet's order of magnitude).
const TOTAL_STAKE = 1000000000000000;
const TOTAL_SUPPLY = 600000000000000000;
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

  /** Token accounts whose owner (offset 32) or delegate (offset 76, behind its option tag) is `key`. */
  function tokenAccountsBy(key, filter, c, offset = 32, delegate = false) {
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
      // By owner through the node's index (the same test as below); by delegate a scan.
      const candidates = offset === 32 ? chain.tokenAccountsOwnedBy(p, key.toBuffer()) : chain.programAccounts(p);
      for (const { pubkey, account: acc } of candidates) {
        if (acc.data.length < 165 || !acc.data.subarray(offset, offset + 32).equals(key.toBuffer())) continue;
        if (delegate && acc.data.readUInt32LE(72) !== 1) continue;
        if (mint && !acc.data.subarray(0, 32).equals(mint.toBuffer())) continue;
        out.push({ pubkey: pubkey.toBase58(), account: encodeAccount(acc, c, (k) => chain.getAccount(k)) });
      }
    }
    return wrap(out);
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
        replacement = chain.latestBlockhashAt(0);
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

  /** A landed record as getTransaction and getBlock show it, in `encoding` (json, jsonParsed, base64, base58). */
  function encodeRecord(rec, encoding, withVersion, details = 'full') {
    const parsedView = encoding === 'jsonParsed';
    const meta = {
      computeUnitsConsumed: rec.unitsConsumed, err: rec.err, fee: rec.fee, innerInstructions: [],
      logMessages: rec.logs, postBalances: rec.postBalances, postTokenBalances: rec.postTokenBalances ?? [],
      preBalances: rec.preBalances, preTokenBalances: rec.preTokenBalances ?? [], rewards: [],
      status: rec.err ? { Err: rec.err } : { Ok: null },
    };
    if (!parsedView) meta.loadedAddresses = rec.loaded ?? { readonly: [], writable: [] };
    const version = rec.version === 0 ? 0 : 'legacy';
    let transaction = null;
    const tx = VersionedTransaction.deserialize(rec.bytes);
    const m = tx.message;
    const lookups = (m.addressTableLookups || []).map((l) => ({ accountKey: l.accountKey.toBase58(), readonlyIndexes: [...l.readonlyIndexes], writableIndexes: [...l.writableIndexes] }));
    const keys = rec.keys ?? m.staticAccountKeys.map((k) => k.toBase58());
    const staticCount = m.staticAccountKeys.length;
    const loadedWritable = rec.loaded ? rec.loaded.writable.length : 0;
    const accountKeys = () => keys.map((pubkey, i) => ({
      pubkey, signer: i < m.header.numRequiredSignatures,
      source: i < staticCount ? 'transaction' : 'lookupTable',
      writable: i < staticCount ? m.isAccountWritable(i) : i < staticCount + loadedWritable,
    }));
    if (details === 'accounts') {
      transaction = { accountKeys: accountKeys(), signatures: tx.signatures.map((sg) => bs58.encode(sg)) };
      delete meta.logMessages; delete meta.innerInstructions; delete meta.loadedAddresses;
    } else if (encoding === 'base64') transaction = [rec.bytes.toString('base64'), 'base64'];
    else if (encoding === 'base58') transaction = [bs58.encode(rec.bytes), 'base58'];
    else if (parsedView) {
      const decimalsOf = (mint) => { const a = chain.getAccount(mint); return a && a.data.length >= 45 ? a.data[44] : 0; };
      const message = {
        accountKeys: accountKeys(),
        instructions: m.compiledInstructions.map((ix) => parseInstruction(keys[ix.programIdIndex], ix.accountKeyIndexes.map((i) => keys[i]), Buffer.from(ix.data), decimalsOf)),
        recentBlockhash: m.recentBlockhash,
      };
      if (version === 0) message.addressTableLookups = lookups;
      transaction = { message, signatures: tx.signatures.map((sg) => bs58.encode(sg)) };
    } else {
      const message = {
        accountKeys: m.staticAccountKeys.map((k) => k.toBase58()), header: m.header,
        instructions: m.compiledInstructions.map((ix) => ({ accounts: [...ix.accountKeyIndexes], data: bs58.encode(ix.data), programIdIndex: ix.programIdIndex, stackHeight: null })),
        recentBlockhash: m.recentBlockhash,
      };
      if (version === 0) message.addressTableLookups = lookups;
      transaction = { message, signatures: tx.signatures.map((sg) => bs58.encode(sg)) };
    }
    const out = { meta, transaction };
    if (withVersion) out.version = version;
    return out;
  }

  const TX_ENCODINGS = new Set(['json', 'jsonParsed', 'base64', 'base58', 'binary']);
  const checkTxEncoding = (enc) => {
    if (!TX_ENCODINGS.has(enc)) throw invalidParams(`Invalid params: unknown variant \`${enc}\`, expected one of \`binary\`, \`base64\`, \`base58\`, \`json\`, \`jsonParsed\`.`);
    return enc === 'binary' ? 'base58' : enc;
  };
  const atLeastConfirmed = (c) => {
    if (c.commitment && LEVEL[c.commitment] === 0) throw invalidParams('Method does not support commitment below `confirmed`');
    return LEVEL[c.commitment ?? 'finalized'];
  };
  const versionError = () => new RpcError(-32015, 'Transaction version (0) is not supported by the requesting client. Please try the request again with the following configuration parameter: "maxSupportedTransactionVersion": 0');

  function getTransaction(params) {
    const sig = params[0];
    const c = config(params, 1);
    if (typeof sig !== 'string') throw invalidParams('Invalid param: Invalid');
    const want = atLeastConfirmed(c);
    const encoding = checkTxEncoding(c.encoding ?? 'json');
    const rec = chain.history.get(sig);
    if (!rec || rec.hidden) return null;
    if (LEVEL[chain.commitmentOf(rec)] < want) return null;
    if (rec.version === 0 && c.maxSupportedTransactionVersion === undefined) throw versionError();
    const body = encodeRecord(rec, encoding, c.maxSupportedTransactionVersion !== undefined);
    return { blockTime: rec.blockTime, meta: body.meta, slot: rec.slot, transaction: body.transaction, ...(body.version !== undefined ? { version: body.version } : {}) };
  }

  /** A block the asked commitment has reached, or Agave's error for the slot. */
  function committedBlock(slot, level) {
    if (!Number.isSafeInteger(slot) || slot < 0) throw invalidParams('Invalid params: invalid type: expected u64.');
    const first = chain.blocks[0];
    if (slot < first.slot) throw new RpcError(-32001, `Block ${slot} cleaned up, does not exist on node. First available block: ${first.slot}`);
    const b = chain.blockBySlot.get(slot);
    if (!b && slot <= chain.slotAt(level)) throw new RpcError(-32007, `Slot ${slot} was skipped, or missing due to ledger jump to recent snapshot`);
    if (!b || slot > chain.slotAt(level)) throw new RpcError(-32004, `Block not available for slot ${slot}`);
    return b;
  }

  function getBlock(params) {
    const c = typeof params[1] === 'string' ? { encoding: params[1] } : config(params, 1);
    const level = atLeastConfirmed(c);
    const encoding = checkTxEncoding(c.encoding ?? 'json');
    const details = c.transactionDetails ?? 'full';
    if (!['full', 'signatures', 'none', 'accounts'].includes(details)) throw invalidParams(`Invalid params: unknown variant \`${details}\`, expected one of \`full\`, \`signatures\`, \`none\`, \`accounts\`.`);
    const b = committedBlock(params[0], level);
    const recs = b.signatures.map((sg) => chain.history.get(sg)).filter((r) => r && !r.hidden);
    const withVersion = c.maxSupportedTransactionVersion !== undefined;
    if (!withVersion && details !== 'signatures' && details !== 'none' && recs.some((r) => r.version === 0)) throw versionError();
    const out = { blockHeight: b.height, blockTime: b.blockTime, blockhash: b.blockhash, parentSlot: b.parentSlot, previousBlockhash: b.previousBlockhash };
    if (c.rewards !== false) out.rewards = [];
    if (details === 'signatures') out.signatures = recs.map((r) => r.signature);
    else if (details !== 'none') out.transactions = recs.map((r) => encodeRecord(r, encoding, withVersion, details));
    return out;
  }

  function slotRange(start, end, level) {
    if (!Number.isSafeInteger(start) || start < 0) throw invalidParams('Invalid params: invalid type: expected u64.');
    const top = Math.min(end, chain.slotAt(level));
    if (end - start > 500000) throw invalidParams(`Slot range too large; max 500000`);
    return chain.blocks.filter((b) => b.slot >= start && b.slot <= top).map((b) => b.slot);
  }

  function getSignaturesForAddress(params) {
    const address = pubkeyParam(params[0]).toBase58();
    const c = config(params, 1);
    checkMinSlot(c);
    const level = atLeastConfirmed(c);
    const limit = c.limit ?? 1000;
    if (!Number.isInteger(limit) || limit < 1 || limit > 1000) throw invalidParams('Invalid limit; max 1000');
    const recs = [...chain.history.values()].filter((r) => !r.hidden && LEVEL[chain.commitmentOf(r)] >= level);
    let i = recs.length - 1;
    if (c.before !== undefined) { const at = recs.findIndex((r) => r.signature === c.before); i = at < 0 ? -1 : at - 1; }
    const out = [];
    for (; i >= 0 && out.length < limit; i--) {
      const r = recs[i];
      if (c.until !== undefined && r.signature === c.until) break;
      if (!(r.keys ?? []).includes(address)) continue;
      out.push({ blockTime: r.blockTime, confirmationStatus: chain.commitmentOf(r), err: r.err, memo: memoOf(r), signature: r.signature, slot: r.slot });
    }
    return out;
  }

  /** Agave's memo column: "[length] text" of each Memo instruction, joined by "; ", or null. */
  function memoOf(rec) {
    if (!rec.keys) return null;
    const m = VersionedTransaction.deserialize(rec.bytes).message;
    const memos = m.compiledInstructions.filter((ix) => rec.keys[ix.programIdIndex] === ids.memo.toBase58())
      .map((ix) => { const t = Buffer.from(ix.data).toString('utf8'); return `[${Buffer.byteLength(t)}] ${t}`; });
    return memos.length ? memos.join('; ') : null;
  }

  function tokenAccountOf(key) {
    const acc = chain.getAccount(key);
    const parsed = acc && parseTokenData(acc, (k) => chain.getAccount(k));
    if (!parsed || parsed.parsed.type !== 'account') throw invalidParams('Invalid param: not a Token account');
    return parsed.parsed.info;
  }

  function tokenMintOf(key) {
    const acc = chain.getAccount(key);
    const parsed = acc && acc.data.length >= 82 && (acc.owner.equals(ids.token) || acc.owner.equals(ids.token2022))
      ? parseTokenData({ ...acc, data: acc.data.subarray(0, 82) }, (k) => chain.getAccount(k)) : null;
    if (!parsed || parsed.parsed.type !== 'mint') throw invalidParams('Invalid param: not a Token mint');
    return { acc, info: parsed.parsed.info };
  }

  function recentPrioritizationFees(params) {
    const list = params[0] ?? [];
    if (!Array.isArray(list)) throw invalidParams('Invalid params: expected an array of public keys');
    if (list.length > 128) throw invalidParams('Too many inputs provided; max 128');
    const wanted = list.map((k) => pubkeyParam(k).toBase58());
    return chain.blocks.slice(-150).map((b) => {
      const recs = b.signatures.map((sg) => chain.history.get(sg)).filter(Boolean);
      // Agave: the block's lowest price, raised to the lowest price paid by writers of any asked account.
      let fee = recs.length ? recs.reduce((mn, r) => (r.unitPrice < mn ? r.unitPrice : mn), recs[0].unitPrice ?? 0n) : 0n;
      for (const a of wanted) {
        const writers = recs.filter((r) => (r.writable ?? []).includes(a));
        if (!writers.length) continue;
        const low = writers.reduce((mn, r) => (r.unitPrice < mn ? r.unitPrice : mn), writers[0].unitPrice);
        if (low > fee) fee = low;
      }
      return { prioritizationFee: Number(fee), slot: b.slot };
    });
  }

  const identity = fixedKeypair('validator/identity').publicKey.toBase58();
  const voteAccount = fixedKeypair('validator/vote').publicKey.toBase58();
  const levelOf = (c) => LEVEL[c.commitment ?? 'finalized'];
  const txCount = (level) => [...chain.history.values()].filter((r) => !r.hidden && LEVEL[chain.commitmentOf(r)] >= level).length;

  const methods = {
    getHealth: () => 'ok',
    getVersion: () => ({ 'feature-set': FEATURE_SET, 'solana-core': API_VERSION }),
    getSlot: (p) => { const c = config(p, 0); checkMinSlot(c); return chain.slotAt(levelOf(c)); },
    getBlockHeight: (p) => { const c = config(p, 0); checkMinSlot(c); return chain.heightAt(levelOf(c)); },
    getEpochInfo: (p) => {
      const c = config(p, 0); checkMinSlot(c);
      const level = levelOf(c); const slot = chain.slotAt(level);
      return { absoluteSlot: slot, blockHeight: chain.heightAt(level), epoch: Math.floor(slot / SLOTS_PER_EPOCH), slotIndex: slot % SLOTS_PER_EPOCH, slotsInEpoch: SLOTS_PER_EPOCH, transactionCount: txCount(level) };
    },
    getEpochSchedule: () => ({ firstNormalEpoch: 0, firstNormalSlot: 0, leaderScheduleSlotOffset: SLOTS_PER_EPOCH, slotsPerEpoch: SLOTS_PER_EPOCH, warmup: false }),
    getTransactionCount: (p) => { const c = config(p, 0); checkMinSlot(c); return txCount(levelOf(c)); },
    getBlock,
    getBlockTime: (p) => committedBlock(p[0], 2).blockTime,
    getBlocks: (p) => { const c = typeof p[1] === 'object' ? config(p, 1) : config(p, 2); return slotRange(p[0], Number.isSafeInteger(p[1]) ? p[1] : chain.slotAt(atLeastConfirmed(c)), atLeastConfirmed(c)); },
    getBlocksWithLimit: (p) => {
      if (!Number.isSafeInteger(p[1]) || p[1] < 0 || p[1] > 500000) throw invalidParams('Invalid params: limit must be 0..500000');
      const c = config(p, 2);
      return slotRange(p[0], chain.slotAt(atLeastConfirmed(c)), atLeastConfirmed(c)).slice(0, p[1]);
    },
    getBlockCommitment: (p) => {
      const b = chain.blockBySlot.get(p[0]);
      const commitment = b && p[0] > chain.slotAt(2) ? Array.from({ length: 32 }, (_, i) => (i === 31 ? TOTAL_STAKE : 0)) : null;
      return { commitment, totalStake: TOTAL_STAKE };
    },
    getBlockProduction: (p) => {
      const c = config(p, 0);
      const first = chain.blocks[0].slot; const last = chain.slotAt(levelOf(c));
      const leaderSlots = last - first + 1; const produced = chain.blocks.filter((b) => b.slot <= last).length;
      return wrap({ byIdentity: { [identity]: [leaderSlots, produced] }, range: { firstSlot: first, lastSlot: last } });
    },
    getFirstAvailableBlock: () => chain.blocks[0].slot,
    minimumLedgerSlot: () => chain.blocks[0].slot,
    getMaxRetransmitSlot: () => chain.slot,
    getMaxShredInsertSlot: () => chain.slot,
    getHighestSnapshotSlot: () => { throw new RpcError(-32008, 'No snapshot'); },
    getIdentity: () => ({ identity }),
    getClusterNodes: () => [{
      featureSet: FEATURE_SET, gossip: '127.0.0.1:8001', pubkey: identity, pubsub: node.urls ? node.urls.ws.replace('ws://', '') : null,
      rpc: node.urls ? node.urls.rpc.replace('http://', '') : null, serveRepair: null, shredVersion: SHRED_VERSION, tpu: null, tpuForwards: null,
      tpuForwardsQuic: null, tpuQuic: null, tpuVote: null, tvu: null, version: API_VERSION,
    }],
    getVoteAccounts: () => ({
      current: [{
        activatedStake: TOTAL_STAKE, commission: 0, epochCredits: [], epochVoteAccount: true, lastVote: chain.slotAt(1),
        nodePubkey: identity, rootSlot: chain.slotAt(2), votePubkey: voteAccount,
      }],
      delinquent: [],
    }),
    getLeaderSchedule: (p) => {
      const slot = Number.isSafeInteger(p[0]) ? p[0] : chain.slot;
      const c = typeof p[0] === 'object' && p[0] !== null ? config(p, 0) : config(p, 1);
      if (c.identity !== undefined && c.identity !== identity) return {};
      if (Math.floor(slot / SLOTS_PER_EPOCH) > Math.floor(chain.slot / SLOTS_PER_EPOCH) + 1) return null;
      // One leader for the whole epoch; the list is the epoch's slot indexes (432000 of them on mainnet,
      // so only the ones up to now plus one epoch ahead would be useful: this node gives the first 1000).
      return { [identity]: Array.from({ length: 1000 }, (_, i) => i) };
    },
    getSlotLeader: () => identity,
    getSlotLeaders: (p) => {
      if (!Number.isSafeInteger(p[1]) || p[1] < 1 || p[1] > 5000) throw invalidParams('Invalid limit; max 5000');
      return Array.from({ length: p[1] }, () => identity);
    },
    getInflationGovernor: () => ({ foundation: 0.05, foundationTerm: 7, initial: 0.08, taper: 0.15, terminal: 0.015 }),
    getInflationRate: () => ({ epoch: Math.floor(chain.slot / SLOTS_PER_EPOCH), foundation: 0, total: 0.08, validator: 0.08 }),
    getInflationReward: (p) => {
      if (!Array.isArray(p[0])) throw invalidParams('Invalid params: expected an array of public keys');
      return p[0].map((k) => { pubkeyParam(k); return null; });
    },
    getRecentPerformanceSamples: (p) => {
      const limit = p[0] ?? 720;
      if (!Number.isInteger(limit) || limit < 0 || limit > 720) throw invalidParams('Invalid limit; max 720');
      const since = Date.now() - 60000;
      const recent = chain.blocks.filter((b) => b.producedAt >= since);
      const n = recent.reduce((t, b) => t + b.signatures.length, 0);
      return limit === 0 || !recent.length ? [] : [{ numNonVoteTransactions: n, numSlots: recent.length, numTransactions: n, samplePeriodSecs: 60, slot: chain.slot }];
    },
    getRecentPrioritizationFees: recentPrioritizationFees,
    getStakeMinimumDelegation: (p) => { config(p, 0); return wrap(1); },
    getSupply: (p) => {
      const c = config(p, 0);
      return wrap({ circulating: TOTAL_SUPPLY, nonCirculating: 0, nonCirculatingAccounts: c.excludeNonCirculatingAccountsList ? [] : [], total: TOTAL_SUPPLY });
    },
    getSignaturesForAddress,
    getTokenAccountBalance: (p) => { const k = pubkeyParam(p[0]); checkMinSlot(config(p, 1)); return wrap(tokenAccountOf(k).tokenAmount); },
    getTokenSupply: (p) => {
      const k = pubkeyParam(p[0]); checkMinSlot(config(p, 1));
      const { info } = tokenMintOf(k);
      return wrap(tokenAmount(BigInt(info.supply), info.decimals));
    },
    getTokenLargestAccounts: (p) => {
      const k = pubkeyParam(p[0]); checkMinSlot(config(p, 1));
      const { acc, info } = tokenMintOf(k);
      const holders = chain.programAccounts(acc.owner).filter(({ account: a }) => a.data.length >= 165 && a.data.subarray(0, 32).equals(k.toBuffer()))
        .map(({ pubkey, account: a }) => ({ address: pubkey.toBase58(), amount: a.data.readBigUInt64LE(64) }))
        .sort((x, y) => (y.amount > x.amount ? 1 : y.amount < x.amount ? -1 : 0)).slice(0, 20);
      return wrap(holders.map((h) => ({ address: h.address, ...tokenAmount(h.amount, info.decimals) })));
    },
    getTokenAccountsByDelegate: (p) => { const d = pubkeyParam(p[0]); const c = config(p, 2); checkMinSlot(c); return tokenAccountsBy(d, p[1], c, 76, true); },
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
    getLatestBlockhash: (p) => { const c = config(p, 0); checkMinSlot(c); return wrap(chain.latestBlockhashAt(levelOf(c))); },
    isBlockhashValid: (p) => { if (typeof p[0] !== 'string') throw invalidParams('Invalid param: Invalid'); checkMinSlot(config(p, 1)); return wrap(chain.blockhashValid(p[0])); },
    getFeeForMessage: (p) => {
      if (typeof p[0] !== 'string') throw invalidParams('Invalid params: invalid type: expected a string.');
      let msg;
      try { msg = VersionedMessage.deserialize(Buffer.from(p[0], 'base64')); } catch (e) { throw invalidParams('invalid transaction message: failed to deserialize'); }
      checkMinSlot(config(p, 1));
      return wrap(chain.blockhashValid(msg.recentBlockhash) ? feeOf(msg.header.numRequiredSignatures, instructionsOf(msg)) : null);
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
    getTokenAccountsByOwner: (p) => { const o = pubkeyParam(p[0]); const c = config(p, 2); checkMinSlot(c); return tokenAccountsBy(o, p[1], c); },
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
    methods.getRecentBlockhash = (p) => { const { blockhash } = chain.latestBlockhashAt(levelOf(config(p, 0))); return wrap({ blockhash, feeCalculator: { lamportsPerSignature: LAMPORTS_PER_SIGNATURE } }); };
    methods.getFees = (p) => {
      config(p, 0);
      const { blockhash, lastValidBlockHeight } = chain.latestBlockhashAt(levelOf(config(p, 0)));
      return wrap({ blockhash, feeCalculator: { lamportsPerSignature: LAMPORTS_PER_SIGNATURE }, lastValidSlot: chain.slot + chain.blockhashLife, lastValidBlockHeight });
    };
  }
  if (node.options.das !== false) methods.getAssetsByOwner = getAssetsByOwner(chain, (mint) => (node.demo ? node.demo.documentFor(mint) : null), (owner) => (node.demo ? node.demo.compressed.get(owner) || [] : []));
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
  if (!Array.isArray(params) && !(fn.namedParams && typeof params === 'object' && params !== null)) return { jsonrpc: '2.0', error: { code: -32602, message: 'Invalid params: expected an array' }, id };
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

module.exports = { createMethods, handleOne, matchesFilters, checkFilters, API_VERSION };
