'use strict';
// The highscore program, played by the node. One instruction, tag 2:
//   data   = [2, score u32 LE, bump, create]           (7 bytes)
//   accounts = [score PDA (w), player (w, s), fee receiver (w), System program, NFT mint]
// The score account is the PDA of ("score", mint) and holds the score as 4 bytes little-endian.
// Our rules: the player must sign; the PDA must match the given bump; create=1 needs a missing account,
// create=0 an existing one; the player pays the account's rent and a fixed fee to the fee receiver.

const { PublicKey, SystemProgram } = require('@solana/web3.js');
const { ids } = require('../ids');
const { ProgramFailure } = require('../chain');

const FEE_LAMPORTS = 1000000; // 0.001 SOL per submission
const ACCOUNT_SIZE = 4;

/** The score account of `mint` and its bump (the standard search from 255 down). */
function scoreAddress(mint) {
  return PublicKey.findProgramAddressSync([Buffer.from('score'), new PublicKey(mint).toBuffer()], ids.highscore);
}

function plan(ix, chain) {
  const d = ix.data;
  if (d.length !== 7 || d[0] !== 2 || d[6] > 1) throw new ProgramFailure('InvalidInstructionData', 'expected [2, score u32, bump, create 0|1]');
  if (ix.accounts.length < 5) throw new ProgramFailure('NotEnoughAccountKeys');
  const [scoreAcc, player, feeReceiver, system, mint] = ix.accounts;
  if (!player.isSigner) throw new ProgramFailure('MissingRequiredSignature', 'the player must sign');
  if (!scoreAcc.isWritable || !player.isWritable || !feeReceiver.isWritable) throw new ProgramFailure('InvalidArgument', 'score, player and fee receiver must be writable');
  if (!system.pubkey.equals(ids.system)) throw new ProgramFailure('IncorrectProgramId', 'account 4 must be the System program');
  const score = d.readUInt32LE(1);
  const bump = d[5];
  const create = d[6] === 1;
  let expected;
  try {
    expected = PublicKey.createProgramAddressSync([Buffer.from('score'), mint.pubkey.toBuffer(), Buffer.from([bump])], ids.highscore);
  } catch (e) {
    throw new ProgramFailure('InvalidSeeds', 'bump gives no address');
  }
  if (!expected.equals(scoreAcc.pubkey)) throw new ProgramFailure('InvalidSeeds', 'account 1 is not the score address of the mint');
  const existing = chain.getAccount(scoreAcc.pubkey);
  if (create && existing) throw new ProgramFailure('AccountAlreadyInitialized', 'score account exists');
  if (!create && !existing) throw new ProgramFailure('UninitializedAccount', 'score account does not exist; send create=1');
  if (existing && !existing.owner.equals(ids.highscore)) throw new ProgramFailure('IllegalOwner', 'score account not owned by the program');

  const shell = [];
  if (create) {
    shell.push(SystemProgram.transfer({ fromPubkey: player.pubkey, toPubkey: scoreAcc.pubkey, lamports: chain.minimumBalance(ACCOUNT_SIZE) }));
  }
  shell.push(SystemProgram.transfer({ fromPubkey: player.pubkey, toPubkey: feeReceiver.pubkey, lamports: FEE_LAMPORTS }));
  return {
    shell,
    logs: [`score ${score} for mint ${mint.pubkey.toBase58()}${create ? ' (new account)' : ''}`],
    apply() {
      const now = chain.getAccount(scoreAcc.pubkey);
      const data = Buffer.alloc(ACCOUNT_SIZE);
      data.writeUInt32LE(score, 0);
      chain.putAccount(scoreAcc.pubkey, { lamports: now.lamports, data, owner: ids.highscore });
    },
  };
}

module.exports = { name: 'highscore', programId: ids.highscore, plan, scoreAddress, FEE_LAMPORTS };
