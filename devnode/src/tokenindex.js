'use strict';
// Token accounts by owner, as a validator keeps them with `--account-index spl-token-owner`: a listing by
// owner reads the few accounts the index names instead of every account of both token programs.
//
// The chain tells the index about every address the runtime may have written (a transaction's account
// keys, putAccount, an airdrop) and rebuilds it after a restore. Entries are keyed by the 32 bytes at
// offset 32 of any account of SPL Token or Token-2022 that has lamports and at least 165 bytes: the same
// test the listings apply, so a mint with extensions is indexed under whatever its bytes there say, as the
// scan would have matched it. A listing reads every named account again and keeps only the ones that
// still pass the test, so a missed removal can never show a stale account.

const { ids } = require('./ids');

const ACCOUNT_SIZE = 165;
const OWNER_OFFSET = 32;
const TOKEN_PROGRAMS = [ids.token.toBuffer(), ids.token2022.toBuffer()];

/** The owner bytes (hex) under which `acc` is indexed, or null. `acc` is a LiteSVM account or null. */
function ownerKeyOf(acc) {
  if (!acc || acc.lamports() === 0n) return null;
  const program = Buffer.from(acc.owner());
  if (!TOKEN_PROGRAMS.some((p) => p.equals(program))) return null;
  const data = acc.data();
  if (data.length < ACCOUNT_SIZE) return null;
  return Buffer.from(data.buffer, data.byteOffset + OWNER_OFFSET, 32).toString('hex');
}

class TokenOwnerIndex {
  constructor() {
    this.byOwner = new Map(); // owner hex -> Set of account address hex
    this.ownerOf = new Map(); // account address hex -> owner hex
    this.writes = 0; // how many writes (refreshes and rebuilds) it was told of: what was listed holds until this moves
  }

  /** Forgets everything and indexes every account of both token programs in `svm`. */
  rebuild(svm) {
    this.writes++;
    this.byOwner.clear();
    this.ownerOf.clear();
    for (const p of TOKEN_PROGRAMS) {
      for (const a of svm.getProgramAccounts(p)) this.set(Buffer.from(a.address).toString('hex'), ownerKeyOf(a.account()));
    }
  }

  /** Looks at the accounts at `addresses` (byte arrays) again after a write. */
  refresh(svm, addresses) {
    this.writes++;
    for (const address of addresses) this.set(Buffer.from(address).toString('hex'), ownerKeyOf(svm.getAccount(address)));
  }

  set(address, owner) {
    const old = this.ownerOf.get(address);
    if (old === owner) return;
    if (old !== undefined) {
      const s = this.byOwner.get(old);
      s.delete(address);
      if (!s.size) this.byOwner.delete(old);
      this.ownerOf.delete(address);
    }
    if (owner === null) return;
    this.ownerOf.set(address, owner);
    let s = this.byOwner.get(owner);
    if (!s) this.byOwner.set(owner, (s = new Set()));
    s.add(address);
  }

  /** Addresses (byte Buffers) indexed under the 32 `ownerBytes`, in no particular order. */
  addressesOf(ownerBytes) {
    const s = this.byOwner.get(Buffer.from(ownerBytes).toString('hex'));
    return s ? [...s].map((h) => Buffer.from(h, 'hex')) : [];
  }
}

module.exports = { TokenOwnerIndex, ACCOUNT_SIZE, OWNER_OFFSET };
