'use strict';
// The ledger: a real Solana runtime (LiteSVM) plus what a node keeps around it: signature history with
// commitment progression, the slot, and the outside programs the node plays itself (see emulated/).
//
// All state changes go through this class, and each one ends with a 'changed' event so that websocket
// subscribers can be told. Everything runs on Node's one thread; nothing here blocks for long.

const { EventEmitter } = require('node:events');
const crypto = require('node:crypto');
const nacl = require('tweetnacl');
const bs58 = require('bs58').default;
const native = require('litesvm/dist/internal');
const {
  PublicKey, VersionedTransaction, Message, SystemProgram, Transaction, ComputeBudgetProgram, AddressLookupTableAccount,
} = require('@solana/web3.js');
const { ids, fixedKeypair } = require('./ids');
const { txErrorJson } = require('./txerror');
const { parseTokenData } = require('./encode');
const { TokenOwnerIndex } = require('./tokenindex');
const { feeOf, computeBudgetOf, instructionsOf, LAMPORTS_PER_SIGNATURE, COMPUTE_BUDGET } = require('./fees');

const MAX_U64 = 18446744073709551615n;
const FAUCET = fixedKeypair('faucet').publicKey;
const SLOT_HASHES_MAX = 512;
const BLOCKS_KEPT = 100000;
// Every eighth slot has no block (a skipped leader slot), so block height and slot drift apart.
const isSkipped = (slot) => slot % 8 === 1;

/** Input the node refuses before it reaches the runtime; rpc.js answers it with the given code. */
class RejectedInput extends Error {
  constructor(code, message) { super(message); this.code = code; }
}

/** Raised by an emulated program: `kind` is an instruction-error name ("InvalidSeeds") or a custom code. */
class ProgramFailure extends Error {
  constructor(kind, log) { super(String(kind)); this.kind = kind; this.log = log; }
}

function shortvec(n) {
  const out = [];
  for (;;) {
    let b = n & 0x7f; n >>= 7;
    if (n === 0) { out.push(b); return Buffer.from(out); }
    out.push(b | 0x80);
  }
}

/** A runtime account at `address` (bytes) as programAccounts lists it. */
function listed(address, acc) {
  return {
    pubkey: new PublicKey(address),
    account: { lamports: acc.lamports(), data: Buffer.from(acc.data()), owner: new PublicKey(acc.owner()), executable: acc.executable(), rentEpoch: acc.rentEpoch() },
  };
}

class Chain extends EventEmitter {
  /**
   * @param {object} opts
   * @param {number} [opts.confirmDelayMs] time from landing to "confirmed" (milliseconds)
   * @param {number} [opts.finalizeDelayMs] time from landing to "finalized" (milliseconds)
   * @param {number} [opts.slotMs] length of a slot on the node's clock (milliseconds); 0 = a block per
   *   landed transaction instead of a clock
   * @param {number} [opts.blockhashLife] blocks a blockhash stays valid after its own (Agave: 150)
   */
  constructor(opts = {}) {
    super();
    this.confirmDelayMs = opts.confirmDelayMs ?? 200;
    this.finalizeDelayMs = opts.finalizeDelayMs ?? 800;
    this.slotMs = opts.slotMs ?? 400;
    this.blockhashLife = opts.blockhashLife ?? 150;
    this.blocks = []; // produced blocks, oldest first: {slot, height, blockhash, parentSlot, previousBlockhash, blockTime, producedAt, signatures}
    this.blockBySlot = new Map();
    this.hashHeight = new Map(); // blockhash -> height of the block that made it
    this.validFromHeight = 0; // blockhashes of lower blocks were expired through the admin interface
    this.current = { slot: 0, height: 0, signatures: [] }; // the block being filled
    this.clockTimer = null;
    this.clockOffsetSec = 0; // the node's Unix time runs this far ahead of the wall clock (admin: /admin/clock)
    this.emulators = new Map(); // program id (base58) -> emulator
    this.virtual = new Map(); // address (base58) -> account shown over the runtime's (program accounts)
    this.history = new Map(); // signature (base58) -> record
    this.svm = new native.LiteSvm();
    this.configureRuntime();
    this.tokenOwners = new TokenOwnerIndex(); // kept in step with every write below (see tokenindex.js)
    this.tokenOwners.rebuild(this.svm);
    // A short back-dated history, so that every commitment has blocks from the start.
    const step = Math.max(this.slotMs, 10);
    for (let i = 32; i > 0; i--) this.produceBlock(Date.now() - this.finalizeDelayMs - i * step);
  }

  configureRuntime() {
    // Mainnet rent: 3480 lamports per byte-year, exempt at two years (165 bytes -> 2039280).
    this.svm.setRent(new native.Rent(3480n, 2.0, 50));
    this.svm.setTransactionHistory(1000000n);
    // The node keeps the blockhash queue itself (several valid at once, each for blockhashLife blocks).
    this.svm.setBlockhashCheck(false);
    const clock = this.svm.getClock();
    clock.unixTimestamp = BigInt(Math.floor(Date.now() / 1000));
    this.svm.setClock(clock);
  }

  /**
   * Loads a compiled (SBF) program at `programId` from `file`. It replaces the node's stand-in for that
   * address, whose name is returned (or null when there was none).
   */
  loadProgram(programId, file) {
    const key = new PublicKey(programId).toBase58();
    try {
      this.svm.addProgramFromFile(new PublicKey(programId).toBytes(), file);
    } catch (e) {
      throw new Error(`cannot load ${file} as the program ${key}: ${e.message}`);
    }
    this.tokenOwners.refresh(this.svm, [new PublicKey(programId).toBytes()]);
    const emulator = this.emulators.get(key);
    this.emulators.delete(key);
    this.virtual.delete(key);
    return emulator ? emulator.name : null;
  }

  /** Registers the stand-in for an outside program (see emulated/*.js). */
  addEmulator(emulator) {
    this.emulators.set(emulator.programId.toBase58(), emulator);
    this.virtual.set(emulator.programId.toBase58(), {
      lamports: 1141440n, data: Buffer.from(emulator.name), owner: ids.nativeLoader, executable: true, rentEpoch: MAX_U64,
    });
  }

  /** The slot being filled (the processed bank's). */
  get slot() { return this.current.slot; }
  get blockHeight() { return this.current.height; }
  get blockTime() { return Number(this.svm.getClock().unixTimestamp); }

  /** The node's Unix time in seconds (the wall clock plus the admin's advance). */
  unixNow() { return Math.floor(Date.now() / 1000) + this.clockOffsetSec; }

  /** Moves the node's Unix time forward (for cooldowns and reward accrual in tests). */
  advanceClock(seconds) {
    this.clockOffsetSec += seconds;
    this.syncRuntimeClock();
    this.changed();
  }

  /** Starts the slot clock; without it (slotMs 0) every landed transaction ends its block. */
  startClock() {
    if (this.slotMs > 0 && !this.clockTimer) {
      this.clockTimer = setInterval(() => this.produceBlock(), this.slotMs);
      this.clockTimer.unref();
    }
  }

  stopClock() { clearInterval(this.clockTimer); this.clockTimer = null; }

  /**
   * Ends the current slot: its block gets a fresh blockhash, goes into SlotHashes, and the next slot
   * (skipping every eighth) begins. Emits 'slot'.
   */
  produceBlock(at = Date.now()) {
    const prev = this.blocks[this.blocks.length - 1];
    const cur = this.current;
    const blockhash = bs58.encode(crypto.createHash('sha256')
      .update(prev ? prev.blockhash : 'vantry-devnode/genesis').update(String(cur.slot)).update(crypto.randomBytes(16)).digest());
    const block = {
      slot: cur.slot, height: cur.height, blockhash, parentSlot: prev ? prev.slot : cur.slot,
      previousBlockhash: prev ? prev.blockhash : blockhash, blockTime: Math.floor(at / 1000) + (this.clockOffsetSec ?? 0), producedAt: at,
      signatures: cur.signatures,
    };
    // A transaction's blockTime is its block's, fixed when the block is produced; the record only had the
    // slot's start time, which is a second off when the slot spans a second boundary.
    for (const sg of cur.signatures) {
      const rec = this.history.get(sg);
      if (rec) rec.blockTime = block.blockTime;
    }
    this.blocks.push(block);
    this.blockBySlot.set(block.slot, block);
    this.hashHeight.set(blockhash, block.height);
    if (this.blocks.length > BLOCKS_KEPT) {
      const old = this.blocks.shift();
      this.blockBySlot.delete(old.slot);
      this.hashHeight.delete(old.blockhash);
    }
    let next = cur.slot + 1;
    while (isSkipped(next)) next++;
    this.current = { slot: next, height: cur.height + 1, signatures: [] };
    // The runtime's own blockhash is only used for airdrops; a new one keeps their signatures apart.
    this.svm.expireBlockhash();
    this.syncRuntimeClock();
    this.emit('slot', block);
    return block;
  }

  /** Clock and SlotHashes sysvars of the runtime, matching the current slot and the produced blocks. */
  syncRuntimeClock() {
    const c = this.svm.getClock();
    if (c.slot !== BigInt(this.current.slot)) {
      this.svm.warpToSlot(BigInt(this.current.slot));
    }
    const clock = this.svm.getClock();
    clock.unixTimestamp = BigInt(this.unixNow());
    this.svm.setClock(clock);
    const recent = this.blocks.slice(-SLOT_HASHES_MAX).reverse().map((b) => ({ slot: BigInt(b.slot), hash: b.blockhash }));
    this.svm.setSlotHashes(recent);
  }

  /** The newest block that has reached `level` (0 processed, 1 confirmed, 2 finalized) by now. */
  blockAt(level = 0) {
    const delay = level === 0 ? 0 : level === 1 ? this.confirmDelayMs : this.finalizeDelayMs;
    const cutoff = Date.now() - delay;
    // A view never goes below an admin expiry: that block counts as finalized at once.
    for (let i = this.blocks.length - 1; i >= 0; i--) {
      const b = this.blocks[i];
      if (b.producedAt <= cutoff || b.height <= this.validFromHeight) return b;
    }
    return this.blocks[0];
  }

  /** Slot of the view at `level`: processed is the slot being filled, the others the newest block that far back. */
  slotAt(level = 0) { return level === 0 ? this.current.slot : this.blockAt(level).slot; }
  heightAt(level = 0) { return level === 0 ? this.current.height : this.blockAt(level).height; }

  /** The blockhash a client gets at `level`, with the last block height at which it is accepted. */
  latestBlockhashAt(level = 0) {
    const b = this.blockAt(level);
    return { blockhash: b.blockhash, lastValidBlockHeight: b.height + this.blockhashLife };
  }

  latestBlockhash() { return this.blocks[this.blocks.length - 1].blockhash; }

  /** Whether a transaction naming `blockhash` may land in the current block. */
  blockhashValid(blockhash) {
    const h = this.hashHeight.get(blockhash);
    return h !== undefined && h >= this.validFromHeight && this.current.height <= h + this.blockhashLife;
  }

  /** Ends the current block early; only its fresh blockhash is accepted from now on. */
  expireBlockhash() {
    const b = this.produceBlock();
    this.validFromHeight = b.height;
    this.changed();
  }

  minimumBalance(len) { return Number(this.svm.minimumBalanceForRentExemption(BigInt(len))); }

  // ---- accounts -------------------------------------------------------------------------------------

  /** The account at `address` (PublicKey or base58), or null. lamports is a bigint, data a Buffer. */
  getAccount(address) {
    const key = new PublicKey(address);
    const v = this.virtual.get(key.toBase58());
    if (v) return { ...v, data: Buffer.from(v.data) };
    const a = this.svm.getAccount(key.toBytes());
    if (!a || a.lamports() === 0n) return null;
    return {
      lamports: a.lamports(), data: Buffer.from(a.data()), owner: new PublicKey(a.owner()),
      executable: a.executable(), rentEpoch: a.rentEpoch(),
    };
  }

  /** Writes an account; lamports 0 deletes it. Does not emit 'changed' (callers batch). */
  putAccount(address, { lamports, data = Buffer.alloc(0), owner = ids.system, executable = false }) {
    const key = new PublicKey(address);
    this.svm.setAccount(key.toBytes(), new native.Account(BigInt(lamports), Buffer.from(data), new PublicKey(owner).toBytes(), executable, MAX_U64));
    this.tokenOwners.refresh(this.svm, [key.toBytes()]);
  }

  setAccount(address, account) { this.putAccount(address, account); this.changed(); }

  /** Every account owned by `programId`, as [{pubkey, account}]. */
  programAccounts(programId) {
    const out = [];
    for (const a of this.svm.getProgramAccounts(new PublicKey(programId).toBytes())) {
      const acc = a.account();
      if (acc.lamports() === 0n) continue;
      out.push(listed(a.address, acc));
    }
    out.sort((x, y) => Buffer.compare(x.pubkey.toBuffer(), y.pubkey.toBuffer()));
    return out;
  }

  /**
   * What programAccounts(programId) holds with `ownerBytes` (32) at offset 32 and at least 165 bytes, in
   * the same shape and order, read through the owner index instead of a scan.
   */
  tokenAccountsOwnedBy(programId, ownerBytes) {
    const program = new PublicKey(programId).toBuffer();
    const owner = Buffer.from(ownerBytes);
    const out = [];
    for (const address of this.tokenOwners.addressesOf(owner)) {
      const acc = this.svm.getAccount(address);
      if (!acc || acc.lamports() === 0n || !program.equals(Buffer.from(acc.owner()))) continue;
      const entry = listed(address, acc);
      if (entry.account.data.length < 165 || !entry.account.data.subarray(32, 64).equals(owner)) continue;
      out.push(entry);
    }
    out.sort((x, y) => Buffer.compare(x.pubkey.toBuffer(), y.pubkey.toBuffer()));
    return out;
  }

  changed() { this.emit('changed'); }

  // ---- transactions ---------------------------------------------------------------------------------

  /**
   * Parses wire bytes into a transaction, or throws RejectedInput. The runtime aborts the whole process
   * on some malformed inputs, so nothing reaches it that web3.js cannot parse and re-serialize to the
   * identical bytes, and whose account offsets are not in range.
   */
  parse(bytes) {
    let tx;
    try {
      tx = VersionedTransaction.deserialize(bytes);
    } catch (e) {
      throw new RejectedInput(-32602, `invalid transaction: failed to deserialize: ${e.message}`);
    }
    let again;
    try { again = Buffer.from(tx.serialize()); } catch (e) { again = null; }
    if (!again || !again.equals(Buffer.from(bytes))) {
      throw new RejectedInput(-32602, 'invalid transaction: failed to deserialize (trailing or non-canonical bytes)');
    }
    const m = tx.message;
    const h = m.header;
    const staticKeys = m.staticAccountKeys;
    const lookups = m.addressTableLookups || [];
    const total = staticKeys.length + lookups.reduce((n, l) => n + l.writableIndexes.length + l.readonlyIndexes.length, 0);
    const sane = h.numRequiredSignatures >= 1 && tx.signatures.length === h.numRequiredSignatures &&
      h.numRequiredSignatures <= staticKeys.length && h.numReadonlySignedAccounts < h.numRequiredSignatures &&
      h.numReadonlyUnsignedAccounts <= staticKeys.length - h.numRequiredSignatures &&
      new Set(staticKeys.map((k) => k.toBase58())).size === staticKeys.length &&
      m.compiledInstructions.every((ix) => ix.programIdIndex > 0 && ix.programIdIndex < staticKeys.length &&
        ix.accountKeyIndexes.every((i) => i < total));
    if (!sane) throw new RejectedInput(-32602, 'invalid transaction: Transaction failed to sanitize accounts offsets correctly');
    return tx;
  }

  /** Whether every signature of a parsed transaction is valid. */
  static verifySignatures(tx) {
    const msg = tx.message.serialize();
    return tx.signatures.every((sig, i) => nacl.sign.detached.verify(msg, sig, tx.message.staticAccountKeys[i].toBytes()));
  }

  /**
   * Runs (or, with simulate, tries) a transaction. Returns
   * {signature, err, logs, unitsConsumed, landed, fee}; err is Agave's TransactionError JSON or null.
   * Input that cannot be a transaction throws RejectedInput.
   */
  execute(bytes, { simulate = false, sigVerify = true } = {}) {
    const tx = this.parse(bytes);
    const signature = bs58.encode(tx.signatures[0]);
    const keys = tx.message.staticAccountKeys;
    const emulated = tx.message.compiledInstructions.some((ix) => this.emulators.has(keys[ix.programIdIndex].toBase58()));
    // The runtime checks signatures itself, except for shell transactions (see runEmulated).
    if (emulated && sigVerify && !Chain.verifySignatures(tx)) {
      return { signature, err: 'SignatureFailure', logs: [], unitsConsumed: 0, landed: false };
    }
    if (this.history.has(signature)) {
      return { signature, err: 'AlreadyProcessed', logs: [], unitsConsumed: 0, landed: false };
    }
    if (!this.blockhashValid(tx.message.recentBlockhash) && !Chain.usesNonce(tx)) {
      return { signature, err: 'BlockhashNotFound', logs: [], unitsConsumed: 0, landed: false };
    }
    const loaded = this.loadedAddresses(tx);
    if (!loaded) return { signature, err: 'AddressLookupTableNotFound', logs: [], unitsConsumed: 0, landed: false };
    const allKeys = [...keys, ...loaded.writable, ...loaded.readonly];
    const before = { lamports: this.balances(allKeys), tokens: this.tokenBalances(allKeys) };
    const outcome = emulated ? this.runEmulated(tx, bytes, simulate) : this.runNative(tx, bytes, simulate, sigVerify);
    // Every account a transaction can write is among its keys (an emulated one's shell refreshes its own).
    if (!simulate) this.tokenOwners.refresh(this.svm, allKeys.map((k) => k.toBytes()));
    outcome.signature = signature;
    outcome.fee = feeOf(tx.signatures.length, instructionsOf(tx.message));
    if (!simulate && outcome.landed) this.record(tx, bytes, outcome, before, allKeys, loaded);
    return outcome;
  }

  /** Whether the transaction starts with a durable-nonce advance (its blockhash is then the nonce). */
  static usesNonce(tx) {
    const ix = tx.message.compiledInstructions[0];
    return !!ix && tx.message.staticAccountKeys[ix.programIdIndex].equals(ids.system) && ix.data.length === 4 && Buffer.from(ix.data).readUInt32LE(0) === 4;
  }

  /** The addresses a v0 transaction loads from lookup tables ({writable, readonly}), or null when a table is missing. */
  loadedAddresses(tx) {
    const out = { writable: [], readonly: [] };
    for (const l of tx.message.addressTableLookups || []) {
      const acc = this.getAccount(l.accountKey);
      if (!acc || !acc.owner.equals(ids.addressLookupTable)) return null;
      let state;
      try { state = AddressLookupTableAccount.deserialize(acc.data); } catch (e) { return null; }
      const pick = (i) => state.addresses[i];
      if ([...l.writableIndexes, ...l.readonlyIndexes].some((i) => i >= state.addresses.length)) return out; // the runtime refuses it
      out.writable.push(...l.writableIndexes.map(pick));
      out.readonly.push(...l.readonlyIndexes.map(pick));
    }
    return out;
  }

  /** Token balances of the token accounts among `keys`, in getTransaction's pre/postTokenBalances shape. */
  tokenBalances(keys) {
    const out = [];
    keys.forEach((k, accountIndex) => {
      const acc = this.getAccount(k);
      const parsed = acc && parseTokenData(acc, (m) => this.getAccount(m));
      if (!parsed || parsed.parsed.type !== 'account') return;
      const { info } = parsed.parsed;
      out.push({ accountIndex, mint: info.mint, owner: info.owner, programId: acc.owner.toBase58(), uiTokenAmount: info.tokenAmount });
    });
    return out;
  }

  runNative(tx, bytes, simulate, sigVerify) {
    const legacy = tx.version === 'legacy';
    if (!sigVerify) this.svm.setSigverify(false);
    try {
      const r = simulate
        ? (legacy ? this.svm.simulateLegacyTransaction(bytes) : this.svm.simulateVersionedTransaction(bytes))
        : (legacy ? this.svm.sendLegacyTransaction(bytes) : this.svm.sendVersionedTransaction(bytes));
      return this.outcomeOf(r, tx, simulate);
    } finally {
      if (!sigVerify) this.svm.setSigverify(true);
    }
  }

  outcomeOf(r, tx, simulate) {
    const failed = r instanceof native.FailedTransactionMetadata;
    const meta = failed || simulate ? r.meta() : r;
    const err = failed ? txErrorJson(r.err()) : null;
    // A transaction whose fee could be charged lands even when an instruction fails.
    const landed = !simulate && (!failed || this.svm.getTransaction(tx.signatures[0]) !== null);
    return { err, logs: meta.logs(), unitsConsumed: Number(meta.computeUnitsConsumed()), landed };
  }

  /**
   * A transaction that calls a program the node plays: every emulated instruction is checked against the
   * current state and replaced by the real System/SPL instructions it stands for; the resulting shell
   * transaction keeps the blockhash, fee payer, signers and first signature, so the runtime applies fee,
   * blockhash and duplicate rules to it. The signatures were verified above; the runtime's own check is
   * off for the shell only. After the shell lands, the emulated programs write their accounts.
   */
  runEmulated(tx, bytes, simulate) {
    if (tx.version !== 'legacy' && (tx.message.addressTableLookups || []).length) {
      return { err: 'UnsupportedVersion', logs: [], unitsConsumed: 0, landed: false };
    }
    const m = tx.message;
    const keys = m.staticAccountKeys;
    const plans = [];
    const shell = [];
    const shellToOrig = [];
    const logs = [];
    let failure = null;
    for (const [index, cix] of m.compiledInstructions.entries()) {
      const programId = keys[cix.programIdIndex];
      const ix = {
        index, programId, data: Buffer.from(cix.data), feePayer: keys[0],
        accounts: cix.accountKeyIndexes.map((i) => ({ pubkey: keys[i], isSigner: m.isAccountSigner(i), isWritable: m.isAccountWritable(i) })),
      };
      const emu = this.emulators.get(programId.toBase58());
      if (!emu) {
        shell.push({ programId, keys: ix.accounts, data: ix.data });
        shellToOrig.push(index);
        continue;
      }
      logs.push(`Program ${programId.toBase58()} invoke [1]`);
      try {
        const plan = emu.plan(ix, this);
        for (const line of plan.logs || []) logs.push(`Program log: ${line}`);
        for (const s of plan.shell || []) { shell.push(s); shellToOrig.push(index); }
        plans.push(plan);
        logs.push(`Program ${programId.toBase58()} success`);
      } catch (e) {
        if (!(e instanceof ProgramFailure)) throw e;
        if (e.log) logs.push(`Program log: ${e.log}`);
        logs.push(`Program ${programId.toBase58()} failed: ${e.message}`);
        failure = { InstructionError: [index, typeof e.kind === 'number' ? { Custom: e.kind } : e.kind] };
        break;
      }
    }
    // On a failed check only the fee is charged: the shell then holds a no-op transfer. The shell charges
    // the same priority fee as the original: its compute-unit limit is the original's.
    const payer = keys[0];
    const budget = computeBudgetOf(instructionsOf(m));
    const limit = budget.unitPrice > 0n && budget.explicitLimit === null
      ? [ComputeBudgetProgram.setComputeUnitLimit({ units: budget.unitLimit })] : [];
    const budgetIxs = shell.filter((ix) => ix.programId.equals(COMPUTE_BUDGET));
    const body = failure
      ? [...limit, ...budgetIxs, SystemProgram.transfer({ fromPubkey: payer, toPubkey: payer, lamports: 0 })]
      : [...limit, ...shell];
    const shift = limit.length;
    const shellBytes = this.compileShell(tx, body);
    this.svm.setSigverify(false);
    let r;
    try {
      r = simulate ? this.svm.simulateLegacyTransaction(shellBytes) : this.svm.sendLegacyTransaction(shellBytes);
    } finally {
      this.svm.setSigverify(true);
    }
    if (!simulate) this.tokenOwners.refresh(this.svm, body.flatMap((ix) => ix.keys.map((k) => k.pubkey.toBytes())));
    const out = this.outcomeOf(r, tx, simulate);
    out.logs = logs.concat(out.logs);
    if (out.err && out.err.InstructionError && !failure) {
      const at = out.err.InstructionError[0] - shift;
      out.err = { InstructionError: [at < 0 ? 0 : shellToOrig[at], out.err.InstructionError[1]] };
    }
    if (!out.err && failure) out.err = failure;
    if (!out.err && !simulate) for (const p of plans) if (p.apply) p.apply();
    return out;
  }

  /** Builds the wire bytes of the shell transaction (legacy message) for `instructions`. */
  compileShell(tx, instructions) {
    const m = tx.message;
    const h = m.header;
    const keys = m.staticAccountKeys;
    const metas = new Map();
    const add = (pubkey, isSigner, isWritable) => {
      const k = pubkey.toBase58();
      const cur = metas.get(k) || { pubkey, isSigner: false, isWritable: false };
      cur.isSigner ||= isSigner; cur.isWritable ||= isWritable;
      metas.set(k, cur);
    };
    for (let i = 0; i < h.numRequiredSignatures; i++) add(keys[i], true, m.isAccountWritable(i));
    const signerCount = metas.size;
    for (const ix of instructions) {
      for (const a of ix.keys) add(a.pubkey, a.isSigner, a.isWritable);
      add(ix.programId, false, false);
    }
    const all = [...metas.values()];
    if (all.filter((a) => a.isSigner).length !== signerCount) throw new Error('shell instruction needs a signer the transaction lacks');
    const rank = (a) => (a.isSigner ? 0 : 2) + (a.isWritable ? 0 : 1);
    const payer = keys[0].toBase58();
    all.sort((x, y) => (x.pubkey.toBase58() === payer ? -1 : y.pubkey.toBase58() === payer ? 1 : rank(x) - rank(y)));
    const index = new Map(all.map((a, i) => [a.pubkey.toBase58(), i]));
    const message = new Message({
      header: {
        numRequiredSignatures: signerCount,
        numReadonlySignedAccounts: all.filter((a) => a.isSigner && !a.isWritable).length,
        numReadonlyUnsignedAccounts: all.filter((a) => !a.isSigner && !a.isWritable).length,
      },
      accountKeys: all.map((a) => a.pubkey),
      recentBlockhash: m.recentBlockhash,
      instructions: instructions.map((ix) => ({
        programIdIndex: index.get(ix.programId.toBase58()),
        accounts: ix.keys.map((a) => index.get(a.pubkey.toBase58())),
        data: bs58.encode(ix.data),
      })),
    });
    const sigOf = new Map(keys.slice(0, h.numRequiredSignatures).map((k, i) => [k.toBase58(), tx.signatures[i]]));
    const sigs = all.slice(0, signerCount).map((a) => Buffer.from(sigOf.get(a.pubkey.toBase58())));
    return Buffer.concat([shortvec(signerCount), ...sigs, message.serialize()]);
  }

  balances(keys) { return keys.map((k) => { const a = this.getAccount(k); return a ? Number(a.lamports) : 0; }); }

  /** Files a landed transaction in the history, in the block being filled. */
  record(tx, bytes, outcome, before, allKeys, loaded) {
    const m = tx.message;
    this.fileRecord({
      signature: outcome.signature, err: outcome.err, logs: outcome.logs, unitsConsumed: outcome.unitsConsumed,
      fee: outcome.fee, bytes: Buffer.from(bytes), version: tx.version,
      keys: allKeys.map((k) => k.toBase58()),
      writable: allKeys.filter((k, i) => (i < m.staticAccountKeys.length ? m.isAccountWritable(i) : i < m.staticAccountKeys.length + loaded.writable.length)).map((k) => k.toBase58()),
      loaded: { writable: loaded.writable.map((k) => k.toBase58()), readonly: loaded.readonly.map((k) => k.toBase58()) },
      unitPrice: computeBudgetOf(instructionsOf(m)).unitPrice,
      preBalances: before.lamports, postBalances: this.balances(allKeys),
      preTokenBalances: before.tokens, postTokenBalances: this.tokenBalances(allKeys),
    });
  }

  fileRecord(rec) {
    const block = this.current;
    Object.assign(rec, { slot: block.slot, blockTime: this.blockTime, landedAt: Date.now(), hidden: this.hideNewSignatures === true });
    this.history.set(rec.signature, rec);
    block.signatures.push(rec.signature);
    this.emit('transaction', rec);
    if (this.slotMs === 0) this.produceBlock();
    this.changed();
  }

  /**
   * Credits `lamports` to `address` from the runtime's faucet and returns the signature. The runtime
   * refuses a second airdrop of the same amount under one blockhash as a duplicate; that one is credited
   * directly and filed under a fresh signature.
   */
  airdrop(address, lamports) {
    const key = new PublicKey(address);
    const before = this.getAccount(key);
    const r = this.svm.airdrop(key.toBytes(), BigInt(lamports));
    this.tokenOwners.refresh(this.svm, [key.toBytes()]);
    let signature;
    if (r instanceof native.TransactionMetadata) {
      signature = bs58.encode(r.signature());
    } else {
      const cur = this.getAccount(key);
      this.putAccount(key, cur ? { ...cur, lamports: cur.lamports + BigInt(lamports) } : { lamports });
      signature = bs58.encode(crypto.randomBytes(64));
    }
    // The runtime does not hand out the airdrop's transaction; getTransaction shows this stand-in for it
    // (a faucet transfer under the current blockhash, carrying the airdrop's signature).
    const message = new Transaction({ feePayer: FAUCET, recentBlockhash: this.latestBlockhash() })
      .add(SystemProgram.transfer({ fromPubkey: FAUCET, toPubkey: key, lamports })).compileMessage().serialize();
    const bytes = Buffer.concat([shortvec(1), Buffer.from(bs58.decode(signature)), message]);
    this.fileRecord({
      signature, err: null,
      logs: ['Program 11111111111111111111111111111111 invoke [1]', 'Program 11111111111111111111111111111111 success'],
      unitsConsumed: 150, fee: LAMPORTS_PER_SIGNATURE, bytes, version: 'legacy',
      keys: [FAUCET.toBase58(), key.toBase58(), ids.system.toBase58()], writable: [FAUCET.toBase58(), key.toBase58()],
      loaded: { writable: [], readonly: [] }, unitPrice: 0n,
      preBalances: [0, before ? Number(before.lamports) : 0, 1], postBalances: [0, Number(this.getAccount(key).lamports), 1],
      preTokenBalances: [], postTokenBalances: [],
    });
    return signature;
  }

  // ---- signatures -----------------------------------------------------------------------------------

  /** The commitment a landed record has reached by now. */
  commitmentOf(rec, now = Date.now()) {
    const age = now - rec.landedAt;
    if (age >= this.finalizeDelayMs) return 'finalized';
    if (age >= this.confirmDelayMs) return 'confirmed';
    return 'processed';
  }

  /** getSignatureStatuses' entry for one signature, or null. */
  signatureStatus(signature) {
    const rec = this.history.get(signature);
    if (!rec || rec.hidden) return null;
    const level = this.commitmentOf(rec);
    let confirmations = null;
    if (level !== 'finalized') {
      // Blocks voted on top of the transaction's block: 0 while processed, then rising towards 31.
      const span = Math.max(1, this.finalizeDelayMs - this.confirmDelayMs);
      const age = Date.now() - rec.landedAt;
      confirmations = level === 'processed' ? 0 : Math.min(31, 1 + Math.floor(((age - this.confirmDelayMs) * 30) / span));
    }
    return {
      slot: rec.slot, confirmations, err: rec.err, status: rec.err ? { Err: rec.err } : { Ok: null },
      confirmationStatus: level,
    };
  }

  // ---- snapshots ------------------------------------------------------------------------------------

  snapshot() {
    return { svm: this.svm.toBytes(), history: new Map([...this.history].map(([k, v]) => [k, { ...v }])) };
  }

  restore(snap) {
    this.svm = native.LiteSvm.fromBytes(snap.svm);
    this.svm.setSigverify(true);
    this.svm.setBlockhashCheck(false);
    this.svm.expireBlockhash();
    this.syncRuntimeClock();
    this.tokenOwners.rebuild(this.svm);
    this.history = new Map([...snap.history].map(([k, v]) => [k, { ...v }]));
    this.changed();
  }
}

module.exports = { Chain, RejectedInput, ProgramFailure, LAMPORTS_PER_SIGNATURE };
