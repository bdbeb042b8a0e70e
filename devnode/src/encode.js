'use strict';
// Account and value encodings in the shapes Agave's RPC uses.

const bs58 = require('bs58').default;
const spl = require('@solana/spl-token');
const { PublicKey } = require('@solana/web3.js');
const { ids } = require('./ids');

/** An error answered to the client as a JSON-RPC error object. */
class RpcError extends Error {
  constructor(code, message, data) { super(message); this.code = code; this.data = data; }
}

const invalidParams = (msg) => new RpcError(-32602, msg);

/** Parses a base58 public key parameter or throws Agave's invalid-param error. */
function pubkeyParam(v) {
  if (typeof v !== 'string') throw invalidParams('Invalid param: Invalid');
  let bytes;
  try { bytes = bs58.decode(v); } catch (e) { throw invalidParams('Invalid param: Invalid'); }
  if (bytes.length !== 32) throw invalidParams('Invalid param: WrongSize');
  return new PublicKey(bytes);
}

/** Token amount text with trailing zeros trimmed: 1234500000 at 6 decimals -> "1234.5". */
function uiAmountString(amount, decimals) {
  const s = amount.toString().padStart(decimals + 1, '0');
  if (decimals === 0) return s;
  const whole = s.slice(0, s.length - decimals);
  const frac = s.slice(s.length - decimals).replace(/0+$/, '');
  return frac ? `${whole}.${frac}` : whole;
}

function tokenAmount(amount, decimals) {
  const text = uiAmountString(amount, decimals);
  return { amount: amount.toString(), decimals, uiAmount: Number(text), uiAmountString: text };
}

function isTokenProgram(owner) { return owner.equals(ids.token) || owner.equals(ids.token2022); }

/** jsonParsed data for SPL token accounts and mints, or null when the node has no parser for it. */
function parseTokenData(acc, getAccount) {
  if (!isTokenProgram(acc.owner)) return null;
  const program = acc.owner.equals(ids.token) ? 'spl-token' : 'spl-token-2022';
  try {
    if (acc.data.length === spl.ACCOUNT_SIZE || (program === 'spl-token-2022' && acc.data.length > spl.ACCOUNT_SIZE && acc.data[spl.ACCOUNT_SIZE] === 2)) {
      const t = spl.AccountLayout.decode(acc.data.subarray(0, spl.ACCOUNT_SIZE));
      if (t.state === 0) return null;
      const mintAcc = getAccount(t.mint);
      const decimals = mintAcc && mintAcc.data.length >= spl.MINT_SIZE ? spl.MintLayout.decode(mintAcc.data.subarray(0, spl.MINT_SIZE)).decimals : 0;
      const info = {
        isNative: t.isNativeOption === 1, mint: t.mint.toBase58(), owner: t.owner.toBase58(),
        state: t.state === 2 ? 'frozen' : 'initialized', tokenAmount: tokenAmount(t.amount, decimals),
      };
      if (t.delegateOption) { info.delegate = t.delegate.toBase58(); info.delegatedAmount = tokenAmount(t.delegatedAmount, decimals); }
      if (t.isNativeOption) info.rentExemptReserve = tokenAmount(t.isNative, 9);
      if (t.closeAuthorityOption) info.closeAuthority = t.closeAuthority.toBase58();
      return { program, parsed: { type: 'account', info }, space: acc.data.length };
    }
    if (acc.data.length === spl.MINT_SIZE) {
      const m = spl.MintLayout.decode(acc.data);
      if (!m.isInitialized) return null;
      return {
        program,
        parsed: {
          type: 'mint',
          info: {
            decimals: m.decimals, freezeAuthority: m.freezeAuthorityOption ? m.freezeAuthority.toBase58() : null,
            isInitialized: true, mintAuthority: m.mintAuthorityOption ? m.mintAuthority.toBase58() : null, supply: m.supply.toString(),
          },
        },
        space: acc.data.length,
      };
    }
  } catch (e) {
    return null;
  }
  return null;
}

/**
 * An account as getAccountInfo shows it. encoding: base58 | base64 | base64+zstd (answered as base64
 * would be refused by clients, so it is refused) | jsonParsed | undefined (legacy binary: a bare base58 text).
 */
const ENCODINGS = new Set(['binary', 'base58', 'base64', 'jsonParsed']);

function encodeAccount(acc, { encoding, dataSlice } = {}, getAccount) {
  if (encoding === 'base64+zstd') throw invalidParams('Invalid params: base64+zstd is not supported by this dev node; use base64');
  if (!ENCODINGS.has(encoding ?? 'binary')) {
    throw invalidParams(`Invalid params: unknown variant \`${encoding}\`, expected one of \`binary\`, \`base58\`, \`base64\`, \`jsonParsed\`, \`base64+zstd\`.`);
  }
  if (!acc) return null;
  let data = acc.data;
  if (dataSlice) {
    if (encoding === 'jsonParsed') throw invalidParams('Invalid params: dataSlice is not supported with jsonParsed');
    const off = Number(dataSlice.offset) || 0; const len = Number(dataSlice.length) || 0;
    data = data.subarray(off, off + len);
  }
  let out;
  switch (encoding ?? 'binary') {
    case 'binary':
    case 'base58':
      if (data.length > 128) throw new RpcError(-32600, 'Encoded binary (base 58) data should be less than 128 bytes, please use Base64 encoding.');
      out = encoding === 'base58' ? [bs58.encode(data), 'base58'] : bs58.encode(data);
      break;
    case 'base64':
      out = [data.toString('base64'), 'base64'];
      break;
    case 'jsonParsed':
      out = parseTokenData(acc, getAccount) || [data.toString('base64'), 'base64'];
      break;
    default:
      throw invalidParams(`Invalid params: unknown variant \`${encoding}\`, expected one of \`binary\`, \`base58\`, \`base64\`, \`jsonParsed\`, \`base64+zstd\`.`);
  }
  return {
    data: out, executable: acc.executable, lamports: acc.lamports, owner: acc.owner.toBase58(),
    rentEpoch: acc.rentEpoch, space: acc.data.length,
  };
}

/** JSON text in which bigints are written as plain numbers (u64 values such as rentEpoch). */
function stringify(value) {
  return JSON.stringify(value, (k, v) => (typeof v === 'bigint' ? `\u0000big:${v}` : v)).replace(/"\\u0000big:(\d+)"/g, '$1');
}

module.exports = { RpcError, invalidParams, pubkeyParam, encodeAccount, parseTokenData, tokenAmount, uiAmountString, stringify };
