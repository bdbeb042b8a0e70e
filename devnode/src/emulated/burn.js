'use strict';
// Token Metadata's legacy BurnNft (data = the single byte 29), played by the node.
//   accounts = [metadata (w), owner (w, s), mint (w), token account (w), master edition (w), SPL Token,
//               collection metadata (optional)]
// The token part runs for real (Burn 1 + CloseAccount to the owner), so the token program enforces who
// may burn; then the metadata and edition accounts are closed and their lamports go to the owner.

const { PublicKey } = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const { ids } = require('../ids');
const { ProgramFailure } = require('../chain');

const BURN_NFT = 29;

function metadataAddress(mint) {
  return PublicKey.findProgramAddressSync([Buffer.from('metadata'), ids.metadata.toBuffer(), new PublicKey(mint).toBuffer()], ids.metadata)[0];
}

function editionAddress(mint) {
  return PublicKey.findProgramAddressSync(
    [Buffer.from('metadata'), ids.metadata.toBuffer(), new PublicKey(mint).toBuffer(), Buffer.from('edition')], ids.metadata)[0];
}

function plan(ix, chain) {
  if (ix.data.length !== 1 || ix.data[0] !== BURN_NFT) {
    // Only BurnNft is played here; every other instruction of the program is refused.
    throw new ProgramFailure('InvalidInstructionData', `instruction ${ix.data[0]} is not supported by this node`);
  }
  if (ix.accounts.length < 6) throw new ProgramFailure('NotEnoughAccountKeys');
  const [metadata, owner, mint, tokenAccount, edition, tokenProgram] = ix.accounts;
  if (!owner.isSigner) throw new ProgramFailure('MissingRequiredSignature', 'owner must sign');
  if (!tokenProgram.pubkey.equals(ids.token)) throw new ProgramFailure('IncorrectProgramId', 'account 6 must be SPL Token');
  if (!metadata.pubkey.equals(metadataAddress(mint.pubkey))) throw new ProgramFailure('InvalidSeeds', 'metadata is not the PDA of the mint');
  if (!edition.pubkey.equals(editionAddress(mint.pubkey))) throw new ProgramFailure('InvalidSeeds', 'master edition is not the PDA of the mint');
  const meta = chain.getAccount(metadata.pubkey);
  if (!meta || !meta.owner.equals(ids.metadata)) throw new ProgramFailure('UninitializedAccount', 'no metadata account');
  const ed = chain.getAccount(edition.pubkey);
  if (!ed || !ed.owner.equals(ids.metadata)) throw new ProgramFailure('UninitializedAccount', 'no master edition account');
  const ta = chain.getAccount(tokenAccount.pubkey);
  if (!ta || !ta.owner.equals(ids.token) || ta.data.length !== spl.ACCOUNT_SIZE) throw new ProgramFailure('InvalidAccountData', 'not a token account');
  const parsed = spl.AccountLayout.decode(ta.data);
  if (!parsed.mint.equals(mint.pubkey) || parsed.amount !== 1n) throw new ProgramFailure('InvalidAccountData', 'token account does not hold 1 of the mint');
  if (!metadata.isWritable || !edition.isWritable || !tokenAccount.isWritable || !mint.isWritable) throw new ProgramFailure('InvalidArgument', 'accounts must be writable');

  return {
    shell: [
      spl.createBurnInstruction(tokenAccount.pubkey, mint.pubkey, owner.pubkey, 1),
      spl.createCloseAccountInstruction(tokenAccount.pubkey, owner.pubkey, owner.pubkey),
    ],
    logs: ['Instruction: Burn NFT'],
    apply() {
      const o = chain.getAccount(owner.pubkey);
      const credit = meta.lamports + ed.lamports;
      chain.putAccount(owner.pubkey, { ...o, lamports: o.lamports + credit });
      chain.putAccount(metadata.pubkey, { lamports: 0 });
      chain.putAccount(edition.pubkey, { lamports: 0 });
    },
  };
}

module.exports = { name: 'token-metadata', programId: ids.metadata, plan, metadataAddress, editionAddress };
