'use strict';
// Token Metadata's legacy BurnNft (data = the single byte 29), played by the node.
//   accounts = [metadata (w), owner (w, s), mint (w), token account (w), master edition (w), SPL Token,
//               collection metadata (optional)]
// The token part runs for real (Burn 1 + CloseAccount to the owner), so the token program enforces who
// may burn; then the metadata and edition accounts are closed and their lamports go to the owner.
//
// Burn (BurnV1: data = [41, 0, amount u64 LE], amount 1) for non-fungible and programmable NFTs, as the
// current client sends it: accounts = [authority (w, s), collection metadata?, metadata (w), edition (w),
// mint (w), token (w), master edition?, master edition mint?, master edition token?, edition marker?,
// token record? (w), System, Sysvar Instructions, SPL Token or Token-2022]; an absent optional account is
// the program's own address. A programmable NFT must pass its token record, which is closed too.

const { PublicKey } = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const { ids } = require('../ids');
const { ProgramFailure } = require('../chain');

const BURN_NFT = 29;
const BURN = 41;
const SYSVAR_INSTRUCTIONS = new PublicKey('Sysvar1nstructions1111111111111111111111111');
const PROGRAMMABLE = 4; // token_standard ProgrammableNonFungible

function metadataAddress(mint) {
  return PublicKey.findProgramAddressSync([Buffer.from('metadata'), ids.metadata.toBuffer(), new PublicKey(mint).toBuffer()], ids.metadata)[0];
}

function editionAddress(mint) {
  return PublicKey.findProgramAddressSync(
    [Buffer.from('metadata'), ids.metadata.toBuffer(), new PublicKey(mint).toBuffer(), Buffer.from('edition')], ids.metadata)[0];
}

/** ("metadata", program, mint, "token_record", token account). */
function tokenRecordAddress(mint, tokenAccount) {
  return PublicKey.findProgramAddressSync(
    [Buffer.from('metadata'), ids.metadata.toBuffer(), new PublicKey(mint).toBuffer(), Buffer.from('token_record'), new PublicKey(tokenAccount).toBuffer()], ids.metadata)[0];
}

/** token_standard of a metadata account (Option<u8> after the creators and three small fields), or null. */
function tokenStandardOf(data) {
  try {
    const mpl = require('@metaplex-foundation/mpl-token-metadata');
    const [md] = mpl.getMetadataAccountDataSerializer().deserialize(new Uint8Array(data));
    return md.tokenStandard.__option === 'Some' ? md.tokenStandard.value : null;
  } catch (e) { return null; }
}

function planBurnV1(ix, chain) {
  if (ix.data.length !== 10 || ix.data[1] !== 0) throw new ProgramFailure('InvalidInstructionData', 'not BurnArgs::V1');
  if (ix.data.readBigUInt64LE(2) !== 1n) throw new ProgramFailure('InvalidInstructionData', 'an NFT burns an amount of 1');
  if (ix.accounts.length < 14) throw new ProgramFailure('NotEnoughAccountKeys');
  const [authority, , metadata, edition, mint, tokenAccount, , , , , tokenRecord, system, sysvar, tokenProgram] = ix.accounts;
  if (!authority.isSigner) throw new ProgramFailure('MissingRequiredSignature', 'authority must sign');
  if (!system.pubkey.equals(ids.system) || !sysvar.pubkey.equals(SYSVAR_INSTRUCTIONS)) throw new ProgramFailure('IncorrectProgramId', 'System and Sysvar Instructions expected');
  const program = tokenProgram.pubkey;
  if (!program.equals(ids.token) && !program.equals(ids.token2022)) throw new ProgramFailure('IncorrectProgramId', 'account 14 must be SPL Token or Token-2022');
  const checked = checkNft({ metadata, mint, tokenAccount, edition }, chain, program);
  const standard = tokenStandardOf(checked.meta.data);
  const records = [];
  if (standard === PROGRAMMABLE) {
    if (tokenRecord.pubkey.equals(ids.metadata)) throw new ProgramFailure(0x9f, 'MissingTokenRecord: a programmable NFT burns with its token record'); // the program's own error 159
    if (!tokenRecord.pubkey.equals(tokenRecordAddress(mint.pubkey, tokenAccount.pubkey))) throw new ProgramFailure('InvalidSeeds', 'token record is not the PDA of the mint and token account');
    const rec = chain.getAccount(tokenRecord.pubkey);
    if (!rec || !rec.owner.equals(ids.metadata)) throw new ProgramFailure('UninitializedAccount', 'no token record');
    if (!tokenRecord.isWritable) throw new ProgramFailure('InvalidArgument', 'token record must be writable');
    records.push({ key: tokenRecord.pubkey, account: rec });
  }
  return burnPlan(chain, authority.pubkey, { metadata, mint, tokenAccount, edition }, checked, program, records, 'Instruction: Burn');
}

/** The checks BurnNft and Burn share: both PDAs, both accounts, a token account of `program` holding 1. */
function checkNft({ metadata, mint, tokenAccount, edition }, chain, program) {
  if (!metadata.pubkey.equals(metadataAddress(mint.pubkey))) throw new ProgramFailure('InvalidSeeds', 'metadata is not the PDA of the mint');
  if (!edition.pubkey.equals(editionAddress(mint.pubkey))) throw new ProgramFailure('InvalidSeeds', 'master edition is not the PDA of the mint');
  const meta = chain.getAccount(metadata.pubkey);
  if (!meta || !meta.owner.equals(ids.metadata)) throw new ProgramFailure('UninitializedAccount', 'no metadata account');
  const ed = chain.getAccount(edition.pubkey);
  if (!ed || !ed.owner.equals(ids.metadata)) throw new ProgramFailure('UninitializedAccount', 'no master edition account');
  const ta = chain.getAccount(tokenAccount.pubkey);
  if (!ta || !ta.owner.equals(program) || ta.data.length < spl.ACCOUNT_SIZE) throw new ProgramFailure('InvalidAccountData', 'not a token account');
  const parsed = spl.AccountLayout.decode(ta.data.subarray(0, spl.ACCOUNT_SIZE));
  if (!parsed.mint.equals(mint.pubkey) || parsed.amount !== 1n) throw new ProgramFailure('InvalidAccountData', 'token account does not hold 1 of the mint');
  if (!metadata.isWritable || !edition.isWritable || !tokenAccount.isWritable || !mint.isWritable) throw new ProgramFailure('InvalidArgument', 'accounts must be writable');
  return { meta, ed };
}

/** Burn 1 and close the token account for real, then close the program's accounts to `owner`. */
function burnPlan(chain, owner, { metadata, mint, tokenAccount, edition }, { meta, ed }, program, records, log) {
  return {
    shell: [
      spl.createBurnInstruction(tokenAccount.pubkey, mint.pubkey, owner, 1, [], program),
      spl.createCloseAccountInstruction(tokenAccount.pubkey, owner, owner, [], program),
    ],
    logs: [log],
    apply() {
      const o = chain.getAccount(owner);
      const credit = meta.lamports + ed.lamports + records.reduce((n, r) => n + r.account.lamports, 0n);
      chain.putAccount(owner, { ...o, lamports: o.lamports + credit });
      chain.putAccount(metadata.pubkey, { lamports: 0 });
      chain.putAccount(edition.pubkey, { lamports: 0 });
      for (const r of records) chain.putAccount(r.key, { lamports: 0 });
    },
  };
}

function plan(ix, chain) {
  if (ix.data.length >= 1 && ix.data[0] === BURN) return planBurnV1(ix, chain);
  if (ix.data.length !== 1 || ix.data[0] !== BURN_NFT) {
    // Only BurnNft is played here; every other instruction of the program is refused.
    throw new ProgramFailure('InvalidInstructionData', `instruction ${ix.data[0]} is not supported by this node`);
  }
  if (ix.accounts.length < 6) throw new ProgramFailure('NotEnoughAccountKeys');
  const [metadata, owner, mint, tokenAccount, edition, tokenProgram] = ix.accounts;
  if (!owner.isSigner) throw new ProgramFailure('MissingRequiredSignature', 'owner must sign');
  if (!tokenProgram.pubkey.equals(ids.token)) throw new ProgramFailure('IncorrectProgramId', 'account 6 must be SPL Token');
  const checked = checkNft({ metadata, mint, tokenAccount, edition }, chain, ids.token);
  return burnPlan(chain, owner.pubkey, { metadata, mint, tokenAccount, edition }, checked, ids.token, [], 'Instruction: Burn NFT');
}

module.exports = { name: 'token-metadata', programId: ids.metadata, plan, metadataAddress, editionAddress, tokenRecordAddress };
